// Output routing and pipe colour codes: every byte for the caller leaves here.
#pragma once

#include <cstdint>

#include "support/short_string.h"

void writeRaw(const Text& text);
void writeRawByte(uint8_t byte);  // writeRaw of a one-byte text
void sendModem(const Text& text);
void writeCodes(const Text& text);
void writeLineCodes(const Text& text);
void newLine();
void beep();
