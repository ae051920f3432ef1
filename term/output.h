// Output routing: every byte for the caller leaves here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/short_string.h"

void writeRaw(const Text& text);
void writeRawByte(uint8_t byte);  // writeRaw of a one-byte text
// The same as writeRawByte for each of the n bytes in turn: the driver takes
// the whole block in one call, then the local screen draws it.
void writeRawBlock(const uint8_t* bytes, size_t n);
// To the caller only, NUL bytes left out; the local screen does not see them.
void sendModem(const Text& text);
void sendModemBytes(const uint8_t* bytes, size_t n);  // at most 65535 bytes
void newLine();
void beep();
