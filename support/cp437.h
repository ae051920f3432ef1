// The PC character set (code page 437) as Unicode: each of the 256 bytes has
// a glyph, the control bytes 0-31 and 127 included, as the PC's text screen
// shows them.
#pragma once

#include <cstdint>

// The Unicode code point of the glyph of a CP437 byte.
uint16_t cp437ToUnicode(uint8_t c);

// Writes the UTF-8 form of the glyph of a CP437 byte into out (1 to 3 bytes)
// and returns its length.
int cp437ToUtf8(uint8_t c, char out[3]);

// The CP437 byte whose glyph is the code point, or -1 when there is none.
// Code points below 128 other than 127 are themselves.
int unicodeToCp437(uint32_t codePoint);
