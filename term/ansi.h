// ANSI control sequences, with the local console kept in the same state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "term/colour_sequence.h"

// The colours in force are the console's text attribute; after every change
// the caller's terminal holds the same attribute (the changes are worked out
// from it, so a bright-to-dark change keeps the background and blink, and a
// reset names light grey on black).
uint8_t currentForeground();
uint8_t currentBackground();  // with the blink bit as 8
uint8_t currentAttribute();
void setForeground(uint8_t colour);  // 0..15; blink goes off with a change
void setBackground(uint8_t colour);  // 0..7 (bit 3 ignored); blink kept
void setAttribute(uint8_t attr);     // the whole attribute, blink included
// What setForeground, setBackground and setAttribute do, with the bytes for
// the caller written to out (at most colourChangeMost) instead of sent: the
// console's attribute changes, and the count of the bytes is returned (0
// when the colour is already in force, or in local mode).
constexpr size_t colourChangeMost = colourSequenceMost;
size_t foregroundChange(uint8_t colour, uint8_t* out);
// The attribute setForeground and setBackground leave after `attr`: `attr`
// itself when they change nothing. Inline: the art's scan asks them for
// every pipe code.
inline uint8_t foregroundAttribute(uint8_t attr, uint8_t colour) {
    if ((colour & 0x0F) == (attr & 0x0F)) return attr;
    return static_cast<uint8_t>((attr & 0x70) | (colour & 0x0F));
}
inline uint8_t backgroundAttribute(uint8_t attr, uint8_t colour) {
    if ((colour & 7) == ((attr >> 4) & 7)) return attr;
    return static_cast<uint8_t>((attr & 0x8F) | ((colour & 7) << 4));
}
size_t backgroundChange(uint8_t colour, uint8_t* out);
size_t attributeChange(uint8_t attr, uint8_t* out);
void setColours(uint8_t foreground, uint8_t background);
// The caller's terminal in the colours in force, when it may not hold them
// yet (at the start of a call): before a clear, which fills with them.
void settleCallerColours();
void saveCursor();
void restoreCursor();
void cursorLeft(uint8_t count);
void cursorRight(uint8_t count);
void moveToColumn(uint8_t column);
void gotoXY(uint8_t x, uint8_t y);
void clearScreen();
void clearToEol();
