// Running door code that may end the program.
#pragma once

#include <functional>
#include <string>

#include "sysop/console.h"

// Runs fn. Returns the exit code when it ended the program (haltProgram or a
// run-time error), or -1 when it returned normally.
int exitCodeOf(const std::function<void()>& fn);

// Row r (1..25) of the local console as text (CP437 bytes), trailing blanks
// kept when keepTrailing, else trimmed.
std::string consoleRow(int r, bool keepTrailing = false);
// The attribute of the cell at column c, row r.
uint8_t consoleAttr(int c, int r);
