#include "support/strings.h"

// Every helper works on fixed 256-byte Text values and allocates nothing.
// Positions in the comments count from 1, as the texts' descriptions do.

namespace {

// Value of a hexadecimal digit, or -1.
int hexValue(uint8_t c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A pipe code starts at index i (from 0) when the byte is "|" and at least two
// bytes follow it, the second a decimal digit ("|03", "|B7").
bool pipeCodeAt(const uint8_t* bytes, int length, int i) {
    return bytes[i] == '|' && i + 2 < length && isDigit(bytes[i + 2]);
}

void appendSpaces(Text& text, int count) {
    while (count-- > 0 && text.len < Text::capacity) text.append(' ');
}

}  // namespace

Text centerText(const Text& text, int16_t width) {
    const int visible = stripBackquoteCodes(text).length();
    const int pad = (width - visible) / 2;  // cut toward zero
    Text result;
    appendSpaces(result, pad);
    result.append(text);
    appendSpaces(result, pad);
    return result;
}

void padWithSpaces(Text& text, int32_t target) {
    if (target > Text::capacity) target = Text::capacity;
    appendSpaces(text, target - text.len);
}

Text padRight(const Text& text, int32_t target) {
    Text result(text);
    padWithSpaces(result, target);
    return result;
}

Text stripBackquoteCodes(const Text& text) {
    Text result;
    for (int i = 0; i < text.len; ++i) {
        if (text.data[i] == '`') {
            ++i;  // the code's second character goes as well
            continue;
        }
        result.append(static_cast<char>(text.data[i]));
    }
    return result;
}

Text upperCase(const Text& text) {
    Text result(text);
    for (int i = 0; i < result.len; ++i) {
        uint8_t c = result.data[i];
        if (c >= 'a' && c <= 'z') result.data[i] = static_cast<uint8_t>(c - 'a' + 'A');
    }
    return result;
}

Text numberToText(int32_t number) {
    // Digits are produced from the magnitude as an unsigned value, so the
    // most negative number has a magnitude too.
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    Text result;
    if (number < 0) result.append('-');
    while (n > 0) result.append(digits[--n]);
    return result;
}

int32_t textToNumber(const Text& text) {
    const uint8_t* s = text.data;
    const int length = text.len;
    int i = 0;
    while (i < length && s[i] == ' ') ++i;

    bool negative = false;
    if (i < length && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }

    if (i < length && s[i] == '$') {
        ++i;
        if (i == length) return 0;
        uint64_t value = 0;
        for (; i < length; ++i) {
            int digit = hexValue(s[i]);
            if (digit < 0) return 0;
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFull) return 0;  // more than 32 bits
        }
        // The 32-bit pattern, negated as a pattern by a leading minus.
        uint32_t pattern = static_cast<uint32_t>(value);
        if (negative) pattern = 0u - pattern;
        return static_cast<int32_t>(pattern);
    }

    if (i == length) return 0;
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t value = 0;
    for (; i < length; ++i) {
        if (!isDigit(s[i])) return 0;
        value = value * 10 + static_cast<uint64_t>(s[i] - '0');
        if (value > limit) return 0;
    }
    uint32_t pattern = static_cast<uint32_t>(value);
    if (negative) pattern = 0u - pattern;
    return static_cast<int32_t>(pattern);
}

Text repeatChar(char c, uint8_t count) {
    Text result;
    for (int i = 0; i < count; ++i) result.append(c);
    return result;
}

bool isAllDigits(const Text& text) {
    for (int i = 0; i < text.len; ++i)
        if (!isDigit(text.data[i])) return false;
    return true;
}

Text trimSpaces(const Text& text) {
    int first = 0;
    int last = text.len;  // one past the last kept byte
    while (first < last && text.data[first] == ' ') ++first;
    while (last > first && text.data[last - 1] == ' ') --last;
    Text result;
    result.assign(text.chars() + first, static_cast<std::size_t>(last - first));
    return result;
}

Text firstWord(const Text& text) {
    Text trimmed = trimSpaces(text);
    int end = 0;
    while (end < trimmed.len && trimmed.data[end] != ' ') ++end;
    trimmed.truncate(end);
    return trimmed;
}

Text stripPipeCodes(const Text& text) {
    Text result(text);
    int i = 0;
    while (i < result.len) {
        if (pipeCodeAt(result.data, result.len, i)) {
            // Delete the three bytes and look at the same position again, so
            // codes that come to stand together go as well.
            int rest = result.len - (i + 3);
            if (rest > 0) std::memmove(result.data + i, result.data + i + 3, static_cast<std::size_t>(rest));
            result.len = static_cast<uint8_t>(result.len - 3);
        } else {
            ++i;
        }
    }
    return result;
}

uint8_t pipeCodeLength(const Text& text) {
    // Counted on the unchanged text: overlapping candidates each count. The
    // count is kept in 8 bits.
    uint8_t count = 0;
    for (int i = 0; i < text.len; ++i)
        if (pipeCodeAt(text.data, text.len, i)) count = static_cast<uint8_t>(count + 3);
    return count;
}

Text fitToWidth(const Text& text, uint8_t width) {
    Text result(text);
    if (stripPipeCodes(result).length() > width) {
        // The cut counts every code of the text as if it stood before it.
        result.truncate(pipeCodeLength(text) + width);
    }
    // A trailing space never completes a code, so each space appended adds
    // exactly one visible character.
    appendSpaces(result, width - stripPipeCodes(result).length());
    return result;
}

Text centerOnScreen(const Text& text) {
    const int visible = stripPipeCodes(text).length();
    const int count = 79 / 2 - visible / 2 - 1;  // 38 - v div 2
    Text result;
    appendSpaces(result, count);
    result.append(text);
    return result;
}
