// The one CP437 table both ways, and the one UTF-8 decoder and encoder.
#include <gtest/gtest.h>

#include <string>

#include "support/cp437.h"
#include "support/utf8.h"

namespace {

TEST(Cp437, GlyphsAsUtf8) {
    const struct {
        uint8_t c;
        const char* utf8;
    } cases[] = {
        {0x01, "☺"}, {0xB0, "░"}, {0xC4, "─"}, {0xF9, "∙"}, {0x7F, "⌂"}, {0x1B, "←"},
        {0x41, "A"}, {0x00, " "}, {0x0D, "♪"}, {0x0A, "◙"}, {0xDB, "█"}, {0xFF, "\u00a0"},
        {0x80, "Ç"}, {0xE1, "ß"},
    };
    for (const auto& c : cases) {
        char out[3];
        int n = cp437ToUtf8(c.c, out);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.utf8) << int(c.c);
    }
}

TEST(Cp437, EveryGlyphMapsBack) {
    for (int c = 1; c < 256; ++c) EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(c))), c) << c;
}

// What the decoder gives for each byte of a run: code points, "." for a
// byte that completes nothing.
std::string decoded(const std::string& bytes) {
    Utf8Decoder d;
    std::string out;
    for (unsigned char b : bytes) {
        const int32_t c = utf8Feed(d, b);
        if (c == utf8Nothing) {
            out += ".";
            continue;
        }
        char hex[12];
        std::snprintf(hex, sizeof hex, "<%X>", static_cast<unsigned>(c));
        out += hex;
    }
    return out;
}

TEST(Utf8Decoder, GivesOnlyWellFormedCharacters) {
    struct Case {
        std::string bytes, want;
    } cases[] = {
        {"A", "<41>"},
        {"\xc3\xa9", ".<E9>"},
        {"\xc2\x80", ".<80>"},                      // the smallest two-byte one
        {"\xe2\x95\x94", "..<2554>"},
        {"\xf0\x9f\x98\x80", "...<1F600>"},
        {"\xf4\x8f\xbf\xbf", "...<10FFFF>"},      // the largest there is
        // Overlong forms: a smaller code point in more bytes than it needs.
        {"\xc0\xaf", ".."}, {"\xc1\xbf", ".."},
        {"\xe0\x80\xaf", "..."}, {"\xe0\x9f\xbf", "..."},
        {"\xf0\x80\x80\xaf", "...."}, {"\xf0\x8f\xbf\xbf", "...."},
        // Surrogates, and past U+10FFFF.
        {"\xed\xa0\x80", "..."}, {"\xed\xbf\xbf", "..."}, {"\xed\x9f\xbf", "..<D7FF>"},
        {"\xf4\x90\x80\x80", "...."}, {"\xf5\x80\x80\x80", "...."},
        // An ASCII byte cancels a character under way and is itself; so does
        // the next lead byte; a stray continuation byte is nothing.
        {"\xe2\x95" "A\x94", "..<41>."},
        {"\xc3" "\r", ".<D>"},
        {"\xe2\xc3\xa9", "..<E9>"},
        {"\xa9\xa9" "A", "..<41>"},
        {"\xff\xfe" "A", "..<41>"},
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(c.bytes), c.want) << c.want;
}

TEST(Utf8Encoder, EachLengthAtItsBoundsAndBackThroughTheDecoder) {
    struct Case {
        uint32_t code;
        std::string form;
    } cases[] = {
        {0x00, std::string(1, '\0')}, {0x7F, "\x7f"},
        {0x80, "\xc2\x80"}, {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"}, {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        char out[utf8Longest];
        const size_t n = utf8Encode(c.code, out);
        EXPECT_EQ(std::string(out, n), c.form) << c.code;
        Utf8Decoder d;
        int32_t back = utf8Nothing;
        for (size_t i = 0; i < n; ++i) back = utf8Feed(d, static_cast<uint8_t>(out[i]));
        EXPECT_EQ(back, static_cast<int32_t>(c.code));
    }
}

}  // namespace
