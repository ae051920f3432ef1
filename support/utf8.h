// UTF-8, both ways: the one decoder of the door (the caller's input, the
// sysop's keys) and the one encoder.
//
// The decoder takes a byte at a time, with all its state in Utf8Decoder, so
// a character may arrive split at any byte. It gives a code point only for
// a well-formed character: an overlong form, a surrogate (U+D800-U+DFFF), a
// code point past U+10FFFF, a stray continuation byte and a byte that never
// begins a character (C0, C1, F5-FF) give nothing, and no byte of them
// leaks through. An ASCII byte is always itself, and a character under way
// is dropped by it; so is one cut off by the lead byte of the next.
#pragma once

#include <cstddef>
#include <cstdint>

struct Utf8Decoder {
    uint32_t code = 0;    // the bits of the character so far
    uint32_t least = 0;   // the smallest code point its length may carry
    uint8_t missing = 0;  // continuation bytes still to come
    bool operator==(const Utf8Decoder&) const = default;
};

// A byte that completes no character.
constexpr int32_t utf8Nothing = -1;

// Feeds one byte: the code point of the character it completes, or
// utf8Nothing.
int32_t utf8Feed(Utf8Decoder& decoder, uint8_t byte);

// The longest UTF-8 form of a code point.
constexpr size_t utf8Longest = 4;

// Writes the UTF-8 form of a code point (below U+110000, no surrogate) into
// out and returns its length (1 to 4).
constexpr size_t utf8Encode(uint32_t u, char out[utf8Longest]) {
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (u >> 12));
        out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (u >> 18));
    out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
}
