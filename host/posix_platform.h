// PosixPlatform: the platform on Linux. The door reaches it through the
// Platform interface (platform/platform.h) alone; these calls are for main()
// and the platform's own tests.
#pragma once

#include "platform/platform.h"

// Starts the platform: signal handlers, exit-time restore. Installs itself
// with setPlatform. When standard input/output surely is not the caller's
// link (setup mode, a local login, the help screen, /H with another
// descriptor), it is the sysop's terminal at once (raw mode, the view drawn,
// or the plain-text copy on standard output); otherwise where the view goes
// is decided when the link opens, so nothing of it ever reaches a descriptor
// that becomes the caller's.
void startPosixPlatform(bool stdioIsNotLink = false);
// Closes the link, redraws the sysop's view a last time and restores the
// terminal modes (also at exit()).
void stopPosixPlatform();

// Standard input/output become the caller's link (the link calls this when
// it opens them): the sysop's view moves to the controlling terminal when
// that is another terminal, else it is kept in memory only.
void releaseStdioForLink();
