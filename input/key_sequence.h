// The rest of a caller's escape sequence after ESC, one byte at a time, with
// all its state in KeySequence so the bytes may come split at any point.
//
// ESC "[" takes a whole control sequence: parameter bytes (0x30-0x3F) and
// intermediate bytes (0x20-0x2F) up to a final byte (0x40-0x7E). ESC "O"
// (SS3) takes one byte more. Editing keys become navigation keys:
//
//   ESC [ A/B/C/D, ESC O A/B/C/D             Up, Down, Right, Left
//   ESC [ H, ESC [ 1~, ESC [ 7~, ESC O H      Home
//   ESC [ K, ESC [ F, ESC [ 4~, ESC [ 8~, ESC O F   End
//   ESC [ 3~                                  Delete
//
// Every other complete sequence is no key at all. A byte after ESC that is
// neither "[" nor "O" is the key itself (the ESC dropped); a byte that cannot
// continue a sequence ends it and is the key. A sequence longer than
// keySequenceLongest parameter and intermediate bytes is given up as no key,
// so a flood never makes it grow. Cut off by the waits, the sequence gives
// the last byte read as an ordinary key.
#pragma once

#include <cstdint>

enum class NavKey : uint8_t { none, up, down, left, right, home, end, del };

constexpr uint8_t keySequenceLongest = 16;

struct KeySequence {
    enum class State : uint8_t { afterEsc, csi, ss3 };
    State state = State::afterEsc;
    uint8_t length = 0;      // parameter and intermediate bytes so far
    uint8_t number = 0;      // the parameter while it is one small number
    bool plainNumber = true; // nothing but the digits of one number so far
    uint8_t last = 27;       // the byte read last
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
