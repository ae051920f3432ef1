// The PC character set (code page 437) as Unicode: each of the 256 bytes has
// a glyph, the control bytes 0-31 and 127 included, as the PC's text screen
// shows them. The one table of the glyphs, both ways, and the UTF-8 form of
// each byte (for the caller's UTF-8, the sysop's terminal and the board's
// log alike).
#pragma once

#include <cstdint>
#include <cstring>

// The Unicode code point of the glyph of a CP437 byte.
uint16_t cp437ToUnicode(uint8_t c);

// The CP437 byte whose glyph is the code point, or -1 when there is none.
// Code points below 128 other than 127 are themselves.
int unicodeToCp437(uint32_t codePoint);

// The longest UTF-8 form of a glyph.
constexpr int cp437Utf8Longest = 3;

struct Cp437Utf8Form {
    uint8_t length;
    char bytes[cp437Utf8Longest];
};
// The UTF-8 forms of the glyphs of all 256 bytes, made from the table at
// compile time.
struct Cp437Utf8Forms {
    Cp437Utf8Form form[256];
    constexpr Cp437Utf8Forms();
};
extern const Cp437Utf8Forms cp437Utf8Forms;

// Writes the UTF-8 form of the glyph of a CP437 byte into out (1 to 3 bytes)
// and returns its length.
inline int cp437ToUtf8(uint8_t c, char out[cp437Utf8Longest]) {
    const Cp437Utf8Form& f = cp437Utf8Forms.form[c];
    std::memcpy(out, f.bytes, cp437Utf8Longest);
    return f.length;
}
