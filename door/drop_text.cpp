#include "door/drop_text.h"

#include "support/cp437.h"
#include "support/strings.h"

namespace {

bool printable(uint8_t c) { return (c >= 32 && c <= 126) || (c >= 128 && c <= 254); }

bool blank(uint8_t c) { return c == ' ' || c == '\t'; }

// One UTF-8 character at s[i]: its code point and length, or false for a
// byte that starts none (a stray continuation, an overlong form, a
// surrogate, past U+10FFFF, or cut short).
bool utf8Char(const uint8_t* s, int n, int i, uint32_t& cp, int& len) {
    const uint8_t b = s[i];
    uint32_t min = 0;
    if (b < 0x80) {
        cp = b;
        len = 1;
        return true;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        cp = b & 0x1F;
        len = 2;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        cp = b & 0x0F;
        len = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        cp = b & 0x07;
        len = 4;
        min = 0x10000;
    } else {
        return false;
    }
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    return cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// The CP437 form of a UTF-8 text, when it has one: false when the text is
// no valid UTF-8, or a character has no printable CP437 glyph.
bool cp437FromUtf8(const Text& raw, Text& out) {
    out = Text();
    bool anyMultiByte = false;
    for (int i = 0; i < raw.len;) {
        uint32_t cp = 0;
        int len = 0;
        if (!utf8Char(raw.data, raw.len, i, cp, len)) return false;
        const int c = unicodeToCp437(cp);
        if (c < 0 || (len > 1 && !printable(static_cast<uint8_t>(c)))) return false;
        anyMultiByte = anyMultiByte || len > 1;
        out.append(static_cast<char>(c));
        i += len;
    }
    return anyMultiByte;
}

}  // namespace

Text boardText(const Text& raw) {
    Text source;
    if (!cp437FromUtf8(raw, source)) source = raw;
    Text kept;
    for (int i = 0; i < source.len; ++i)
        if (printable(source.data[i])) kept.append(static_cast<char>(source.data[i]));
    return kept;
}

Text withoutBlanks(const Text& raw) {
    int first = 0, last = raw.len;
    while (first < last && blank(raw.data[first])) ++first;
    while (last > first && blank(raw.data[last - 1])) --last;
    Text t;
    t.assign(raw.chars() + first, static_cast<std::size_t>(last - first));
    return t;
}

bool plainNumber(const Text& raw, int32_t& value) {
    const Text t = withoutBlanks(raw);
    Text digits = t;
    if (!t.empty() && (t.at(1) == '-' || t.at(1) == '+')) digits.assign(t.chars() + 1, t.len - 1u);
    if (digits.empty() || digits.len > 9 || !isAllDigits(digits)) return false;
    value = textToNumber(t);
    return true;
}

Text asRead(const Text& raw) {
    static const char hex[] = "0123456789ABCDEF";
    Text t("\"");
    for (int i = 0; i < raw.len; ++i) {
        const uint8_t c = raw.data[i];
        if (c >= 32 && c <= 126 && c != '"' && c != '\\' && c != '|') {
            t.append(static_cast<char>(c));
        } else {
            const char esc[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
            t.append(esc, 4);
        }
    }
    t.append('"');
    return t;
}
