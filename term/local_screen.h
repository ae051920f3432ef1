// The local screen emulator: an ANSI interpreter drawing the caller's screen
// on the local console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/short_string.h"

struct LocalScreenState {
    uint8_t parseState = 0;  // 0 text, 1 after ESC, 2 inside ESC [
    Text paramText;
    uint8_t savedX = 0, savedY = 0;
};

extern LocalScreenState localScreen;

void localPut(uint8_t byte);
// localPut of each of the n bytes in turn; runs of plain characters are
// drawn straight into the cells.
void localPutBlock(const uint8_t* bytes, size_t n);
int16_t takeParam(Text& params);
void resetLocalScreen();
