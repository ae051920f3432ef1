// The two GNU-style questions a sysop asks of the installed program:
// "--version" and "--help", answered on standard output before any door
// start-up.
#pragma once

// The exit code of a usage error.
constexpr int usageErrorCode = 64;

// When an argument is "--version" or "--help", prints the answer on
// standard output, sets exitCode (0) and returns true; otherwise false.
bool answerProgramInfo(int argc, char** argv, int& exitCode);

// When an argument is a long option the program does not know ("--bogus"),
// says so on standard error, pointing at "--help", sets exitCode (64, a
// usage error) and returns true; otherwise false. Switches with "/" or a
// single "-" are the door's own and never refused: boards pass extra ones.
bool refuseUnknownLongOption(int argc, char** argv, int& exitCode);
