/*
 * Logs a line through the pipe-coded overload, which drops colour codes.
 */
#include "orvo/log.h"

#include "platform/board_log.h"
#include "support/short_string.h"

namespace orvo {

void logLine(std::string_view text) { logToBoard(Text(text)); }

}  // namespace orvo
