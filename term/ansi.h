// ANSI control sequences, with the local console kept in the same state.
#pragma once

#include <cstdint>

uint8_t currentForeground();
uint8_t currentBackground();
void setForeground(uint8_t colour);
void setBackground(uint8_t colour);
void setColours(uint8_t foreground, uint8_t background);
void saveCursor();
void restoreCursor();
void cursorLeft(uint8_t count);
void cursorRight(uint8_t count);
void moveToColumn(uint8_t column);
void gotoXY(uint8_t x, uint8_t y);
void clearScreen();
void clearToEol();
