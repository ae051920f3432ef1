// The door configuration file.
#pragma once

#include "support/short_string.h"

// The start-up sequence's copies of the configuration lines: 1 the drop-file
// kind, 2 the drop-file directory, 3 the sysop's name, 4 the board's name.
// Index 0 is unused so the lines keep their numbers. The command line may
// put its own drop-file directory in line 2.
extern ShortString<60> startLines[5];

// Gives a drop-file directory its trailing backslash (an empty one becomes the
// root); a directory already 60 characters long has no room and stays as it is.
void endInBackslash(ShortString<60>& directory);

void loadDoorConfig();
