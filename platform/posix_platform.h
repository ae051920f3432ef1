// PosixPlatform: the platform on Linux.
#pragma once

#include <csignal>

#include "platform/platform.h"

// Set by the signal handlers; read by the waits and the link driver.
extern volatile std::sig_atomic_t hangupSignalled;
extern volatile std::sig_atomic_t terminateSignal;  // signal number, 0 when none

// Called by the link driver when the door's standard input/output becomes the
// caller's link: the sysop's view moves to the controlling terminal when that
// is another terminal, else it is kept in memory only.
void releaseStdioForLink();
// Called by the link driver when a caller link has opened: the plain-text
// copy of the console on standard output stops (the session's screen is the
// caller's, and nobody reads it as text).
void callerLinkOpened();

// Starts the platform: sysop terminal in raw mode, signal handlers, exit-time
// restore. Installs itself with setPlatform.
void startPosixPlatform();
// Final redraw and restore of the terminal modes (also run from the crash
// handler, async-signal-safe part only).
void stopPosixPlatform();

// True when a run-time error report should also go to standard error: the
// sysop has no terminal view and standard error is not the caller's link.
bool runtimeReportToStderr();
// Writes out what the plain-text copy of the console still holds.
void flushConsoleEcho();
