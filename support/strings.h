// Text and number helpers shared by the application and the door framework.
#pragma once

#include <cstdint>

#include "support/short_string.h"

// A decimal digit "0".."9"; no other character counts as one.
constexpr bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

Text centerText(const Text& text, int16_t width);
void padWithSpaces(Text& text, int32_t target);
Text padRight(const Text& text, int32_t target);
Text stripBackquoteCodes(const Text& text);
Text upperCase(const Text& text);
Text numberToText(int32_t number);
int32_t textToNumber(const Text& text);
Text repeatChar(char c, uint8_t count);
bool isAllDigits(const Text& text);
Text trimSpaces(const Text& text);
Text firstWord(const Text& text);
Text stripPipeCodes(const Text& text);
uint8_t pipeCodeLength(const Text& text);
Text fitToWidth(const Text& text, uint8_t width);
Text centerOnScreen(const Text& text);
