// The board's log: when standard error is not a terminal (a board's log file
// or a pipe), each start-up and run-time error also goes there as one plain
// line, `orvo: node 1: unable to find ...`, without colour codes or control
// bytes, CP437 text as UTF-8. Never when standard error is the caller's link
// (a socket).
//
// When standard error is a terminal (the door typed by hand, or a board that
// gives the caller's pty as all three), the same lines are held and written
// there at the end, once the door has let go of its terminals and their
// modes are back (`writeHeldTerminalLines`): one plain line per error, as
// any program that fails prints it.
#pragma once

#include <cstddef>

#include "support/short_string.h"

// Whether standard error is a board's log (checked on each line: the link may
// have taken a descriptor since).
bool stderrIsBoardLog();

// Writes one line of a pipe-coded local message (pipe codes, CR, LF and other
// control bytes left out; nothing when no text is left).
void logToBoard(const Text& pipeCodedMessage);
// The same for plain text.
void logToBoard(const char* text);
// How a session ended other than by the caller's Quit (carrier lost, a
// kick, time up, a signal ...): one plain line in a board's log only.
void logEndingToBoard(const char* text);

// Writes the lines held for a terminal on standard error (see above); from
// main() after the platform is stopped.
void writeHeldTerminalLines();

// The node the lines name, once the door knows it (0: not yet; until then a
// line names the node the command line's /N switch gives, node 1 without one).
void setBoardLogNode(int node);
// The program the lines name ("orvo" unless a door on the kit says).
void setBoardLogProgram(const char* name);
const char* boardLogProgram();

// The line as it is written, without the end of line; returns its length.
// (For tests; `node` 0 takes the node as above.)
std::size_t boardLogLine(const char* text, std::size_t n, bool pipeCoded, int node, char* out, std::size_t room);

// A descriptor that is the caller's link: standard error is no log when it
// is the same open file. -1 when there is none.
void setBoardLogLinkDescriptor(int fd);
