// The board's log: one plain line on standard error when it is a log file
// or pipe ("door: node 1: ..."), never on the caller's link.
#pragma once

#include <string_view>

namespace orvo {

void logLine(std::string_view text);

}  // namespace orvo
