// Terminal modes and signals on Linux: the flags the signal handlers set, the
// sysop terminal's raw mode and its restore (also from the crash handler,
// async-signal-safe). The platform and the link both read the flags.
#pragma once

#include <csignal>
#include <cstddef>

// Set by the signal handlers; read by the waits and the link.
extern volatile std::sig_atomic_t hangupSignalled;
extern volatile std::sig_atomic_t terminateSignal;  // signal number, 0 when none
extern volatile std::sig_atomic_t terminalResized;  // SIGWINCH came: the sysop's terminal has a new size

// SIGPIPE ignored; SIGTERM, SIGINT, SIGHUP and SIGWINCH set the flags (no SA_RESTART:
// poll() and read() wake up); a crash leaves the view and restores the modes
// first, then takes its default action.
void installSignalHandlers();

// Puts a terminal into raw mode (reads never block), keeping its modes for
// the restore. False when fd is no terminal or refuses.
bool enterRawMode(int fd);
// Puts back the modes enterRawMode changed, once (async-signal-safe).
void restoreModesNow();

// The sysop's terminal the crash handler leaves cleanly (attributes reset,
// cursor shown, at the bottom); -1 when there is none.
void setViewForSignals(int fd);

// Writes all n bytes, going on after EINTR; gives up on another error.
void writeAll(int fd, const char* p, std::size_t n);
