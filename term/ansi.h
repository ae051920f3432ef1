// ANSI control sequences, with the local console kept in the same state.
#pragma once

#include <cstddef>
#include <cstdint>

uint8_t currentForeground();
uint8_t currentBackground();
void setForeground(uint8_t colour);
void setBackground(uint8_t colour);
// What setForeground and setBackground do, with the bytes for the caller
// written to out (at most colourChangeMost) instead of sent: the console's
// attribute changes, and the count of the bytes is returned (0 when the
// colour is already in force, or in local mode).
constexpr size_t colourChangeMost = 8;
size_t foregroundChange(uint8_t colour, uint8_t* out);
size_t backgroundChange(uint8_t colour, uint8_t* out);
void setColours(uint8_t foreground, uint8_t background);
void saveCursor();
void restoreCursor();
void cursorLeft(uint8_t count);
void cursorRight(uint8_t count);
void moveToColumn(uint8_t column);
void gotoXY(uint8_t x, uint8_t y);
void clearScreen();
void clearToEol();
