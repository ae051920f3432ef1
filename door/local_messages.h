// Messages on the local console only, and the start-up alarm.
#pragma once

#include "support/short_string.h"

void localMessage(const Text& text);
void errorTone();

// A start-up failure before the line is open: the message, the alarm, and the
// end of the program with the given exit code.
[[noreturn]] void startupFailure(const Text& message, int exitCode);
