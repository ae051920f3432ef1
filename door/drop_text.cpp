#include "door/drop_text.h"

#include "support/cp437.h"
#include "support/strings.h"
#include "support/utf8.h"

namespace {

bool printable(uint8_t c) { return (c >= 32 && c <= 126) || (c >= 128 && c <= 254); }

bool blank(uint8_t c) { return c == ' ' || c == '\t'; }

// The CP437 form of a UTF-8 text, when it has one: false when the text is
// no valid UTF-8 (the one decoder refuses a byte, or a character is cut
// short), or a character has no printable CP437 glyph.
bool cp437FromUtf8(const Text& raw, Text& out) {
    out = Text();
    Utf8Decoder d;
    bool anyMultiByte = false;
    for (int i = 0; i < raw.len; ++i) {
        const uint8_t b = raw.data[i];
        const bool underWay = d.missing != 0;
        const int32_t cp = utf8Feed(d, b);
        if (cp == utf8Nothing) {
            if (d.missing == 0 || (underWay && b >= 0xC0)) return false;  // refused, or cut by a new one
            continue;
        }
        if (underWay && b < 0x80) return false;  // cut short by an ASCII byte
        const int c = unicodeToCp437(static_cast<uint32_t>(cp));
        if (c < 0 || (b >= 0x80 && !printable(static_cast<uint8_t>(c)))) return false;
        anyMultiByte = anyMultiByte || b >= 0x80;
        out.append(static_cast<char>(c));
    }
    return d.missing == 0 && anyMultiByte;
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
