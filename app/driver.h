// The program driver: start-up, setup dispatch, the main screen, Quit.
#pragma once

// Runs the program from the command line already set with setCommandLine.
// Never returns: every end goes through haltProgram.
[[noreturn]] void runProgram();
