// The two GNU-style questions a sysop asks of the installed program:
// "--version" and "--help", answered on standard output before any door
// start-up.
#pragma once

// When an argument is "--version" or "--help", prints the answer on
// standard output, sets exitCode (0) and returns true; otherwise false.
bool answerProgramInfo(int argc, char** argv, int& exitCode);
