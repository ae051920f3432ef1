// The caller's UTF-8: CP437 text goes out as the UTF-8 form of each glyph,
// and the caller's UTF-8 comes back as CP437 bytes. The glyphs are the one
// CP437 table (support/cp437.h) the sysop's view draws with, the decoding
// the one UTF-8 decoder (support/utf8.h).
//
// Out: bytes 0-127 (controls, escape sequences, ASCII) pass unchanged; each
// byte 128-255 becomes the 2 or 3 bytes of its glyph, so byte 255 never
// reaches the link.
//
// In: a character with no CP437 form, the glyphs of the control bytes, and
// every invalid, overlong, surrogate or cut-off sequence give nothing at
// all; no byte of them leaks through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/cp437.h"
#include "support/utf8.h"

// Worst-case growth of a block: every byte a 3-byte glyph.
constexpr size_t utf8MaxPerCp437 = cp437Utf8Longest;

// Translates n CP437 bytes into out, which holds utf8MaxPerCp437 * n bytes;
// returns the length written.
size_t cp437BlockToUtf8(const uint8_t* in, size_t n, uint8_t* out);

// A byte that completes no character.
constexpr int utf8NoKey = -1;

// Feeds one byte: returns the CP437 byte of the character it completes, an
// ASCII byte as it is (a character cut off by it is dropped), or utf8NoKey.
int utf8Decode(Utf8Decoder& decoder, uint8_t byte);
