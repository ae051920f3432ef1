// The process command line as DOS programs saw it: parameter count, each
// parameter, and the program's own full path as parameter 0.
#pragma once

#include <string_view>

#include "support/short_string.h"

void setCommandLine(int argc, char** argv);
int paramCount();
// Parameter i (1..paramCount()); 0 gives the program's own full path.
Text paramStr(int i);
// The same word whole, however long ("" past the last).
std::string_view paramWhole(int i);
