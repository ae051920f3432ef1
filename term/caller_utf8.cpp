#include "term/caller_utf8.h"

size_t cp437BlockToUtf8(const uint8_t* in, size_t n, uint8_t* out) {
    size_t length = 0;
    for (size_t i = 0; i < n; ++i) {
        if (in[i] < 0x80) {
            out[length++] = in[i];
            continue;
        }
        length += static_cast<size_t>(cp437ToUtf8(in[i], reinterpret_cast<char*>(out + length)));
    }
    return length;
}

int utf8Decode(Utf8Decoder& d, uint8_t byte) {
    const int32_t code = utf8Feed(d, byte);
    if (code == utf8Nothing) return utf8NoKey;
    if (code < 0x80) return code;
    // Only the printable high half comes from a multi-byte character: the
    // glyphs of the control bytes and of 127 are no keys.
    const int c = unicodeToCp437(static_cast<uint32_t>(code));
    return c >= 0x80 ? c : utf8NoKey;
}
