// The console's line input with echo, over the platform's keyboard: typed
// characters are echoed through the console's text writer, Backspace edits,
// Enter ends the line (echoed as CR LF). Used where the sysop types on an
// interactive local keyboard.
#pragma once

#include "platform/platform.h"

int consoleReadLine(Platform& p, Text& line, int capacity);
