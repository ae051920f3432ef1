// The program driver: start-up, setup dispatch, the main screen, Quit.
#pragma once

// Runs the program from the command line already set with setCommandLine.
// Never returns: every end goes through haltProgram.
[[noreturn]] void runProgram();

// The caller's last screen: cleared, "Bye bye!" on the status bar and
// "Returning to the board.." with no line end (at Quit, and when the store
// cannot be had).
void showFarewell();
