// Sysop keys, hang-up, kick and chat.
#pragma once

#include <cstdint>

#include "input/chat_mode.h"

// Acts on a sysop key (the scan code of a local extended key); true when it
// was one, and so no key for whoever reads keys.
bool sysopKey(uint8_t scanCode);
