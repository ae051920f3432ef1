// The door configuration file.
#pragma once

#include "support/path_text.h"
#include "support/short_string.h"

// The start-up sequence's copies of the configuration lines: 1 the drop-file
// kind, 2 the drop-file directory, 3 the sysop's name, 4 the board's name.
// Index 0 is unused so the lines keep their numbers. The command line may
// put its own drop-file directory in line 2. Each keeps its line whole up to
// the 255 bytes of the door's file names; a folder that does not fit with
// the drop file's name is an error naming it where the drop file is read.
using StartLine = PathText;
extern StartLine startLines[5];

// Gives a drop-file directory its trailing backslash (an empty one becomes the
// root); a directory that has no room left stays as it is.
void endInBackslash(StartLine& directory);

void loadDoorConfig();
