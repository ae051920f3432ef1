#include "term/caller_utf8.h"

#include "support/cp437.h"

namespace {

// The UTF-8 forms of the bytes 128-255, made once from the CP437 table.
struct HighForms {
    uint8_t bytes[128][utf8MaxPerCp437];
    uint8_t length[128];

    HighForms() {
        for (int i = 0; i < 128; ++i) {
            char out[utf8MaxPerCp437];
            const int n = cp437ToUtf8(static_cast<uint8_t>(128 + i), out);
            length[i] = static_cast<uint8_t>(n);
            for (int k = 0; k < n; ++k) bytes[i][k] = static_cast<uint8_t>(out[k]);
        }
    }
};

const HighForms highForms;

size_t putForm(uint8_t byte, uint8_t* out) {
    if (byte < 0x80) {
        out[0] = byte;
        return 1;
    }
    const uint8_t i = static_cast<uint8_t>(byte - 0x80);
    const uint8_t n = highForms.length[i];
    for (uint8_t k = 0; k < n; ++k) out[k] = highForms.bytes[i][k];
    return n;
}

// The CP437 byte a completed code point stands for, or utf8NoKey.
int fromCodePoint(uint32_t code) {
    const int c = unicodeToCp437(code);
    // Only the printable high half comes from a multi-byte character: the
    // glyphs of the control bytes and of 127 are no keys.
    return c >= 0x80 ? c : utf8NoKey;
}

}  // namespace

size_t cp437ByteToUtf8(uint8_t byte, uint8_t out[utf8MaxPerCp437]) { return putForm(byte, out); }

size_t cp437BlockToUtf8(const uint8_t* in, size_t n, uint8_t* out) {
    size_t length = 0;
    for (size_t i = 0; i < n; ++i) length += putForm(in[i], out + length);
    return length;
}

int utf8Decode(Utf8Decoder& d, uint8_t byte) {
    if (byte < 0x80) {
        d.missing = 0;  // a character cut off by an ASCII byte is dropped
        return byte;
    }
    if (byte < 0xC0) {  // a continuation byte
        if (d.missing == 0) return utf8NoKey;
        d.code = (d.code << 6) | (byte & 0x3F);
        if (--d.missing != 0) return utf8NoKey;
        const uint32_t code = d.code;
        if (code < d.least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return utf8NoKey;
        return fromCodePoint(code);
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
    return utf8NoKey;
}
