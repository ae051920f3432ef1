// The local screen emulator: an ANSI interpreter drawing the caller's screen
// on the local console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/short_string.h"

// Where the parser stands between two bytes.
enum class ParseState : uint8_t {
    text = 0,      // between sequences
    escape = 1,    // after an ESC
    sequence = 2,  // inside a control sequence, after ESC "["
};

struct LocalScreenState {
    ParseState parseState = ParseState::text;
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
