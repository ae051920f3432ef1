// PosixPlatform: the platform on Linux.
#pragma once

#include "platform/platform.h"

// Starts the platform: sysop terminal in raw mode, signal handlers, exit-time
// restore. Installs itself with setPlatform.
void startPosixPlatform();
// Closes the link, redraws the sysop's view a last time and restores the
// terminal modes (also at exit()).
void stopPosixPlatform();

// Standard input/output become the caller's link (the link calls this when
// it opens them): the sysop's view moves to the controlling terminal when
// that is another terminal, else it is kept in memory only.
void releaseStdioForLink();
