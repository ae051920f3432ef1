// textToNumber over any text, checked against a plain reading of the number
// grammar (leading blanks, a sign, decimal digits or "$" and hex digits, and
// nothing else), and the round trip through numberToText.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "support/strings.h"

namespace {
struct Reading {
    bool number = false;    // the text is a number
    bool decided = true;    // false where the grammar leaves the value open
    int32_t value = 0;
};

bool plainDecimal(std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || (s[0] == '0' && (s.size() > 1 || negative))) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

Reading readNumber(std::string_view s) {
    Reading r;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = i < s.size() && s[i] == '$';
    if (hex) ++i;
    if (i == s.size()) return r;
    uint64_t value = 0;
    std::size_t digits = 0;
    bool big = false;
    for (; i < s.size(); ++i, ++digits) {
        int d = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return r;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (value > 0xFFFFFFFFull) big = true, value = 0xFFFFFFFFull + 1;
    }
    if (hex) {
        // More than eight digits with leading zeros: "more than 32 bits" may
        // count the digits or the value; either reading is allowed.
        if (!big && digits > 8) r.decided = false;
        if (big) return r;
        uint32_t pattern = static_cast<uint32_t>(value);
        if (negative) pattern = 0u - pattern;
        r.number = true;
        r.value = static_cast<int32_t>(pattern);
        return r;
    }
    int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    if (big || v < INT32_MIN || v > INT32_MAX) return r;
    r.number = true;
    r.value = static_cast<int32_t>(v);
    return r;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Text t = textOf(in.take(255));
    int32_t n = textToNumber(t);
    Reading r = readNumber(t.view());
    if (r.decided && n != (r.number ? r.value : 0)) fuzzFailure("textToNumber differs from the number grammar");
    // Every number's text reads back as the number, and is written plainly:
    // a minus sign for negatives only, no plus, no leading zeros.
    Text back = numberToText(n);
    if (textToNumber(back) != n) fuzzFailure("numberToText does not read back");
    if (!plainDecimal(back.view())) fuzzFailure("numberToText is not a plain decimal text");
    return 0;
}
