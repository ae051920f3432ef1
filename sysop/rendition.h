// What the parameters of a colour change (ESC [ ... m) do to a PC text
// attribute, one parameter at a time: the local screen's reading of colour
// changes, shared by its byte-at-a-time path and its block path.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "sysop/console.h"

// What one parameter does to the attribute: keep these bits, then set those
// (0 resets to 7, 1 bold, 5 blink, 30-37 and 40-47 the colours); 7, reverse,
// exchanges the colours and is done apart; every other value leaves the
// attribute as it is.
struct RenditionStep {
    uint8_t keep, set;
};
struct RenditionTable {
    RenditionStep step[48];
    constexpr RenditionTable() : step() {
        for (int v = 0; v < 48; ++v) step[v] = {0xFF, 0};
        step[0] = {0, 7};
        step[1] = {0xFF, 0x08};
        step[5] = {0xFF, 0x80};
        for (int c = 0; c < 8; ++c) {
            step[30 + c] = {0xF8, pcColourOfAnsi(static_cast<uint8_t>(c))};
            step[40 + c] = {0x8F, static_cast<uint8_t>(pcColourOfAnsi(static_cast<uint8_t>(c)) << 4)};
        }
    }
};
inline constexpr RenditionTable renditionSteps;

// The parameter that reverses the colours, which no keep-and-set step does.
constexpr int reverseRendition = 7;

inline uint8_t applyRendition(uint8_t a, int value) {
    if (value == reverseRendition) {
        a &= static_cast<uint8_t>(~0x08);
        uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
        return static_cast<uint8_t>((a & 0x88) | (fg << 4) | bg);
    }
    if (value >= 48) return a;
    const RenditionStep s = renditionSteps.step[value];
    return static_cast<uint8_t>((a & s.keep) | s.set);
}

// What a colour change without a reverse does, whatever the attribute
// before it: keep these bits, then set those, as one step. Two steps in a
// row are one: keep the bits both keep, set the first's set bits the second
// keeps and the second's.
struct RenditionEffect {
    uint8_t keep = 0xFF, set = 0;
    void then(RenditionStep s) {
        keep &= s.keep;
        set = static_cast<uint8_t>((set & s.keep) | s.set);
    }
    uint8_t on(uint8_t attr) const { return static_cast<uint8_t>((attr & keep) | set); }
};

// The effect of a colour change's parameter bytes (digits and ";" only);
// false when one is a reverse, which no keep-and-set step does. None at all
// stand for 0, an empty one for 0, and the empty one after a last ";" does
// nothing, as the screen's reader takes them.
inline bool renditionEffect(const uint8_t* p, size_t n, RenditionEffect& e) {
    e = RenditionEffect{};
    unsigned value = 0;
    bool digits = false;
    auto apply = [&](unsigned v) {
        if (v == reverseRendition) return false;
        if (v < 48) e.then(renditionSteps.step[v]);
        return true;
    };
    for (size_t j = 0; j < n; ++j) {
        if (p[j] == ';') {
            if (!apply(value)) return false;
            value = 0;
            digits = false;
            continue;
        }
        if (value < 1000) value = value * 10 + (p[j] - '0');
        digits = true;
    }
    if (n == 0 || digits) return apply(value);
    return true;
}

// The number of parameter bytes (digits and ";") that start the word's
// bytes, read in memory order (little-endian); 8 when all are.
inline unsigned leadingParamBytes(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL, lows = ~highs;
    const uint64_t t = w ^ (0x30 * ones);  // digits 0..9, ";" 11
    const uint64_t notDigit = (((t & lows) + (0x76 * ones)) | t) & highs;
    const uint64_t u = t ^ (0x0B * ones);  // ";" 0
    const uint64_t notSeparator = (((u & lows) + (0x7F * ones)) | u) & highs;
    const uint64_t stop = notDigit & notSeparator;
    return stop == 0 ? 8 : static_cast<unsigned>(std::countr_zero(stop)) / 8;
}

// The k < 8 parameter bytes at the start of a word as a key: the rest 0.
// Parameter bytes are never 0, so keys of different lengths differ. A mask
// from a table: fewer instructions than shifting by k, and a key is made for
// every colour change of the art.
inline constexpr uint64_t parameterKeyMask[8] = {0,
                                                 0xFF,
                                                 0xFFFF,
                                                 0xFFFFFF,
                                                 0xFFFFFFFF,
                                                 0xFFFFFFFFFF,
                                                 0xFFFFFFFFFFFF,
                                                 0xFFFFFFFFFFFFFF};
inline uint64_t parameterKey(uint64_t w, unsigned k) { return w & parameterKeyMask[k]; }

// The effects of the colour changes met last, by their parameter bytes (up
// to 7, as the low bytes of a word, the rest 0): art repeats a few colour
// changes over and over, each read once and then looked up. A memo only: an
// entry answers exactly as reading the bytes again would.
struct RenditionMemo {
    static constexpr int bits = 8;
    struct Entry {
        uint64_t key = ~0ULL;  // no parameter bytes read as this
        RenditionEffect effect;
    };
    Entry entry[1 << bits];
    static size_t slot(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits)); }
};
