// Terminal handling on Linux, shared by the door and the watcher
// (`orvo --attach`): the flags the signal handlers set, the raw modes of the
// sysop's terminal and of a caller's terminal line and their restore on every
// way out (also from the signal handlers, async-signal-safe), the sequence
// that leaves the sysop's terminal usable, and the writes to that terminal
// that a terminal which stopped taking bytes cannot hold for ever. The
// platform, the link and the watcher read the flags.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

// Set by the signal handlers; read by the waits and the link.
extern volatile std::sig_atomic_t hangupSignalled;
extern volatile std::sig_atomic_t terminateSignal;  // signal number, 0 when none
extern volatile std::sig_atomic_t terminalResized;  // SIGWINCH came: the sysop's terminal has a new size

// SIGPIPE ignored. Every other signal whose default action ends a program
// sets terminateSignal (SIGHUP its own flag), so the program ends through
// its exit path with the terminals' modes put back; no SA_RESTART, so
// poll() and read() wake up; SIGXFSZ only when another program sends it
// (the system's, for a write past the file-size limit, leaves the failed
// write to say so). A crash signal leaves the view and restores the
// modes first, then takes its default action. SIGTSTP puts the modes back
// and stops the program; SIGCONT takes the raw modes again and asks for a
// redraw (continuedSignalled). SIGWINCH sets terminalResized.
void installSignalHandlers();
// SIGHUP ends the program as SIGTERM does (terminateSignal = SIGHUP): for a
// program without a caller, whose hang-up is that of its own terminal.
void hangupEndsProgram();

// Set by SIGCONT: the terminals may show something else now.
extern volatile std::sig_atomic_t continuedSignalled;

// The read end of a pipe each handled signal writes a byte to: every wait
// polls it, so a signal that comes just before the wait sleeps still ends it.
// -1 before installSignalHandlers.
int signalWakeDescriptor();
// Empties that pipe (the flags say what came).
void drainSignalWakes();

// Puts a terminal into raw mode (reads never block), keeping its modes for
// the restore. False when fd is no terminal or refuses.
bool enterRawMode(int fd);
// Puts back the modes enterRawMode changed, once (async-signal-safe).
void restoreModesNow();
// The terminal's size in rows and columns; false when fd is no terminal or
// tells no size.
bool terminalSize(int fd, int& rows, int& columns);

// The caller's terminal line: its modes before the link made it raw, and
// the raw ones, for the signal handlers (a stop gives the board its modes,
// a crash puts them back). Forgotten when the link gives the line back.
void rememberLinkModes(int fd, const termios& saved, const termios& raw);
void forgetLinkModes();

// The sysop's terminal the crash handler leaves cleanly (attributes reset,
// cursor shown, at the bottom); -1 when there is none.
void setViewForSignals(int fd);

// Writes all n bytes, going on after EINTR; gives up on another error.
void writeAll(int fd, const char* p, std::size_t n);

// The same for the sysop's terminal, which may stop taking bytes (a hung
// terminal program, a stalled remote login): once a signal has come that
// ends the program, each write waits at most about a second for room and,
// once one has given up, the terminal is written no more. A signal that
// comes while a write blocks interrupts it. False when bytes were left out.
bool writeToTerminal(int fd, const char* p, std::size_t n);
