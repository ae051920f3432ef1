// The local screen emulator: an ANSI interpreter drawing the caller's screen
// on the local console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/control_sequence.h"
#include "sysop/block_text.h"

// The door's own output (its screens and the art it shows) is read with a
// wider bound than a caller's keys: art may carry long runs of leading zeros.
constexpr uint8_t localSequenceLongest = 255;

struct LocalScreenState {
    ControlSequence sequence = withBound(localSequenceLongest);
    uint8_t savedX = 0, savedY = 0;

    static ControlSequence withBound(uint8_t longest) {
        ControlSequence s;
        s.longest = longest;
        return s;
    }
};

extern LocalScreenState localScreen;

void localPut(uint8_t byte);
// localPut of each of the n bytes in turn; runs of plain characters are
// drawn straight into the cells.
void localPutBlock(const uint8_t* bytes, size_t n);
// localPutBlock of as much of the block as the block path takes (its text,
// whole colour changes and cursor positions), each colour change noted in
// `changes`; returns the bytes taken (none inside a sequence or with the
// text copy on).
size_t localPutArt(const uint8_t* bytes, size_t n, ColourChanges& changes);
void resetLocalScreen();
