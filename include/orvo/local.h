// The sysop's side of the door: the local screen alone, which the caller
// never sees (setup modes, warnings for the sysop).
#pragma once

#include <string_view>

#include "orvo/short_string.h"

namespace orvo {

// Plain text on the local screen (CR LF as line ends).
void localWrite(std::string_view text);
// A pipe-coded message on the local screen.
void localMessage(std::string_view text);
// The local keyboard's line input with echo, ended by Enter; returns 0 or a
// run-time error number.
int readLocalLine(Text& line, int capacity = 255);

}  // namespace orvo
