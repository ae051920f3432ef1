// Sysop keys, hang-up, kick and chat; the lost carrier.
#pragma once

#include <cstdint>

void sysopKey(uint8_t scanCode);
void chatMode();
[[noreturn]] void carrierDropped();
