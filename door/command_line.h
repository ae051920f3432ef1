// The door's command-line switches and help screen.
#pragma once

void parseCommandLine();
// Whether standard input/output surely is not the caller's link in this run:
// setup mode (INIT), a local login (/L) or the help screen (/?) have no link,
// /H<n> names another descriptor, or (without /H) the environment's link
// settings keep off it, as `environmentOffStdio` says. Read before anything
// else, so the sysop's view can go on standard input/output from the start;
// otherwise it waits until the link is known.
bool stdioIsNotCallerLink(bool environmentOffStdio = false);
// Whether a "/?" or "-?" is among the switches: the help screen, which needs
// no door folder, comes before the configuration is read.
bool helpRequested();
[[noreturn]] void showCommandHelp();
