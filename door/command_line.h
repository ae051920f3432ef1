// The door's command-line switches and help screen.
#pragma once

void parseCommandLine();
// Whether this run can have no caller link at all: setup mode (INIT), a local
// login (/L) or the help screen (/?). Read before anything else, so the
// sysop's view can go on standard input/output from the start; otherwise it
// waits until the link is known.
bool runsWithoutCallerLink();
[[noreturn]] void showCommandHelp();
