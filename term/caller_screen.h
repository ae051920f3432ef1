// What the output knows of the caller's side: set by the door as it learns
// it (the drop file, the command line, the local login, its configuration),
// read and kept by term/.
#pragma once

#include "support/short_string.h"

struct CallerScreen {
    // No caller link: everything stays on the local console.
    bool localMode = false;
    // The caller's terminal holds console.textAttr: set by the first colour
    // sequence the door sends (until then it is in its own defaults).
    bool coloursKnown = false;
    // The More prompt of the screen files, with pipe codes.
    ShortString<40> morePrompt;
};

extern CallerScreen callerScreen;
