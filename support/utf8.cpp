#include "support/utf8.h"

int32_t utf8Feed(Utf8Decoder& d, uint8_t byte) {
    if (byte < 0x80) {
        d.missing = 0;  // a character cut off by an ASCII byte is dropped
        return byte;
    }
    if (byte < 0xC0) {  // a continuation byte
        if (d.missing == 0) return utf8Nothing;
        d.code = (d.code << 6) | (byte & 0x3F);
        if (--d.missing != 0) return utf8Nothing;
        const uint32_t code = d.code;
        if (code < d.least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return utf8Nothing;
        return static_cast<int32_t>(code);
    }
    // A lead byte: a character under way is dropped.
    if (byte >= 0xC2 && byte <= 0xDF) {
        d.code = byte & 0x1F;
        d.least = 0x80;
        d.missing = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        d.code = byte & 0x0F;
        d.least = 0x800;
        d.missing = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        d.code = byte & 0x07;
        d.least = 0x10000;
        d.missing = 3;
    } else {
        d.missing = 0;  // C0, C1, F5-FF never begin a character
    }
    return utf8Nothing;
}
