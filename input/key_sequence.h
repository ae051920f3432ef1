// The rest of a caller's escape sequence after ESC, one byte at a time,
// read by the one control-sequence reader (support/control_sequence.h) with
// all its state in KeySequence, so the bytes may come split at any point.
// Editing keys become navigation keys:
//
//   ESC [ A/B/C/D, ESC O A/B/C/D             Up, Down, Right, Left
//   ESC [ H, ESC [ 1~, ESC [ 7~, ESC O H      Home
//   ESC [ K, ESC [ F, ESC [ 4~, ESC [ 8~, ESC O F   End
//   ESC [ 3~                                  Delete
//
// Every other complete sequence is no key at all, and so is one longer than
// keySequenceLongest parameter and intermediate bytes: it is swallowed to
// its final byte, so none of it is typed. A byte after ESC that is neither
// "[" nor "O" is the key itself (the ESC dropped); a control byte, DEL or a
// byte that cannot continue a sequence ends it and is the key. Cut off by
// the waits, the sequence gives the last byte read as an ordinary key (one
// being swallowed gives none).
#pragma once

#include <cstdint>

#include "support/control_sequence.h"

enum class NavKey : uint8_t { none, up, down, left, right, home, end, del };

constexpr uint8_t keySequenceLongest = controlSequenceLongest;

struct KeySequence {
    KeySequence() { controlSequenceFeed(reader, 27); }  // the ESC already read
    ControlSequence reader;
    uint8_t last = 27;  // the byte read last
};

struct KeyStep {
    bool done = false;  // false: the sequence goes on
    uint8_t key = 0;    // when done: the key (0 for a navigation key or none)
    NavKey nav = NavKey::none;
};

// The next byte of the sequence.
KeyStep keySequenceFeed(KeySequence& sequence, uint8_t byte);

// The sequence cut off here: the last byte read is the key.
KeyStep keySequenceCutOff(const KeySequence& sequence);
