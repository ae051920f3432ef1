// The door's command-line switches and help screen.
#pragma once

void parseCommandLine();
[[noreturn]] void showCommandHelp();
