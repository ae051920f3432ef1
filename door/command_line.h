// The door's command-line switches and help screen.
#pragma once

void parseCommandLine();
// Whether standard input/output surely is not the caller's link in this run:
// setup mode (INIT), a local login (/L) or the help screen (/?) have no link,
// and /H<n> names another descriptor. Read before anything else, so the
// sysop's view can go on standard input/output from the start; otherwise it
// waits until the link is known.
bool stdioIsNotCallerLink();
[[noreturn]] void showCommandHelp();
