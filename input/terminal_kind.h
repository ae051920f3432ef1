// Which kind of terminal a terminal type names, as far as the caller's keys
// go: a VT terminal (xterm and the terminals built like it, the terminal
// multiplexers, PuTTY, the Linux console, real VT terminals) sends 127 for
// Backspace and ESC [ 3 ~ for Delete; an ANSI-BBS terminal sends 8 for
// Backspace and 127 for Delete. A name neither list knows is taken as
// ANSI-BBS, the door's own kind of caller.
#pragma once

// Whether the terminal type (as TERM or a telnet client gives it, in any
// letter case) names a VT terminal.
bool vtTerminalType(const char* name);
