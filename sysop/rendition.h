// What the parameters of a colour change (ESC [ ... m) do to a PC text
// attribute, one parameter at a time: the local screen's reading of colour
// changes, shared by its byte-at-a-time path and its block path.
#pragma once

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
