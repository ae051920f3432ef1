// Sysop keys, hang-up, kick and chat.
#pragma once

#include <cstdint>

void sysopKey(uint8_t scanCode);
void chatMode();
