/*
 * Passes local output and line input to the sysop's console, the message writer and the platform,
 * converting string views as each needs.
 */
#include "orvo/local.h"

#include "door/local_messages.h"
#include "platform/platform.h"
#include "sysop/console.h"

namespace orvo {

void localWrite(std::string_view text) { console.write(text.data(), static_cast<int>(text.size())); }
void localMessage(std::string_view text) { ::localMessage(Text(text)); }
int readLocalLine(Text& line, int capacity) { return platform().readConsoleLine(line, capacity); }

}  // namespace orvo
