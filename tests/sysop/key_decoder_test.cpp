#include <gtest/gtest.h>

#include <string>

#include "sysop/key_decoder.h"

namespace {

std::string ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Feeds the bytes in two pieces cut at `cut` (all at one moment), then lets
// the escape wait pass, and gives every key that came out.
std::string decode(const std::string& bytes, std::size_t cut) {
    KeyDecoder d;
    std::string keys;
    auto drain = [&] {
        while (d.hasKey()) keys += static_cast<char>(d.takeKey());
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        d.feed(static_cast<uint8_t>(bytes[i]), i < cut ? 1000 : 1010);
        drain();
    }
    d.tick(1010 + KeyDecoder::escapeWaitMs);
    drain();
    return keys;
}

struct Case {
    const char* what;
    std::string bytes;
    std::string keys;
};

TEST(KeyDecoder, TerminalKeysBecomePcKeys) {
    const Case cases[] = {
        {"plain text", "ab1 ", "ab1 "},
        {"Enter and Ctrl keys pass", "\r\x03", "\r\x03"},
        {"Backspace key", "\x7f", "\b"},
        {"Ctrl-H stays", "\b", "\b"},
        {"up", "\x1b[A", ext(72)},
        {"down", "\x1b[B", ext(80)},
        {"right", "\x1b[C", ext(77)},
        {"left", "\x1b[D", ext(75)},
        {"up, application mode", "\x1bOA", ext(72)},
        {"down, application mode", "\x1bOB", ext(80)},
        {"right, application mode", "\x1bOC", ext(77)},
        {"left, application mode", "\x1bOD", ext(75)},
        {"Home", "\x1b[H", ext(71)},
        {"Home ~", "\x1b[1~", ext(71)},
        {"Home SS3", "\x1bOH", ext(71)},
        {"End", "\x1b[F", ext(79)},
        {"End ~", "\x1b[4~", ext(79)},
        {"End SS3", "\x1bOF", ext(79)},
        {"Insert", "\x1b[2~", ext(82)},
        {"Delete", "\x1b[3~", ext(83)},
        {"PgUp", "\x1b[5~", ext(73)},
        {"PgDn", "\x1b[6~", ext(81)},
        {"F1 SS3", "\x1bOP", ext(59)},
        {"F4 SS3", "\x1bOS", ext(62)},
        {"F1 ~", "\x1b[11~", ext(59)},
        {"F5 ~", "\x1b[15~", ext(63)},
        {"F6 ~", "\x1b[17~", ext(64)},
        {"F10 ~", "\x1b[21~", ext(68)},
        {"F1 console", "\x1b[[A", ext(59)},
        {"F5 console", "\x1b[[E", ext(63)},
        {"Ctrl-Up: modifiers ignored", "\x1b[1;5A", ext(72)},
        {"Shift-F1 SS3 with modifier", "\x1bO2P", ext(59)},
        {"Alt-C", "\x1b" "c", ext(46)},
        {"Alt-H", "\x1b" "h", ext(35)},
        {"Alt-K", "\x1b" "k", ext(37)},
        {"Alt-Z", "\x1b" "z", ext(44)},
        {"Alt-X upper case", "\x1b" "X", ext(45)},
        {"Alt-A, Alt-Q, Alt-M", "\x1b" "a\x1b" "q\x1b" "m", ext(30) + ext(16) + ext(50)},
        {"lone ESC after the wait", "\x1b", "\x1b"},
        {"ESC ESC", "\x1b\x1b", "\x1b\x1b"},
        {"ESC then Enter", "\x1b\r", "\x1b\r"},
        {"ESC [ alone", "\x1b[", "\x1b["},
        {"ESC O alone is Alt-O", "\x1bO", ext(24)},
        {"unknown sequence gives nothing", "\x1b[99~x", "x"},
        {"unknown final gives nothing", "\x1b[5zy", "y"},
        {"keys in a row", "\x1b[Aa\x1b[3~\x7f", ext(72) + "a" + ext(83) + "\b"},
        {"UTF-8 text becomes CP437", "\xc3\xa9\xe2\x94\x80", "\x82\xc4"},
        {"UTF-8 without a CP437 glyph dropped", "\xe2\x82\xacz", "z"},
    };
    for (const auto& c : cases)
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(decode(c.bytes, cut), c.keys) << c.what << ", cut at " << cut;
}

// A terminal that sends Meta as the eighth bit gave nothing for Alt-C and
// Alt-H (the lone byte was taken as the start of a UTF-8 character and
// dropped), and its UTF-8 form "ã" has no CP437 glyph, so it was dropped too.
TEST(KeyDecoder, AltWithTheEighthBitOrItsUtf8FormIsAltWithTheLetter) {
    const Case cases[] = {
        {"Alt-C as one byte", "\xe3", ext(46)},
        {"Alt-H as one byte, then a letter", "\xe8x", ext(35) + "x"},
        {"Alt-K then an arrow", "\xeb\x1b[A", ext(37) + ext(72)},
        {"Alt-X, a byte no character begins with", "\xf8", ext(45)},
        {"Alt-Z upper case", "\xda", ext(44)},
        {"two in a row", "\xe3\xe8", ext(46) + ext(35)},
        {"Alt-C as UTF-8 (a with tilde)", "\xc3\xa3", ext(46)},
        {"Shift-Alt-H as UTF-8 (E with grave)", "\xc3\x88", ext(35)},
        {"Alt-X as UTF-8 (o with stroke)", "\xc3\xb8", ext(45)},
        {"a letter CP437 has is typed", "\xc3\xa8\xc3\xa9", "\x8a\x82"},
        {"a lead byte that completes is text", "\xe2\x94\x80", "\xc4"},
        {"not a letter: nothing", "\xb1\xc0", ""},
    };
    for (const auto& c : cases)
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(decode(c.bytes, cut), c.keys) << c.what << ", cut at " << cut;
}

TEST(KeyDecoder, LoneEscWaitsForTheFollowingByte) {
    KeyDecoder d;
    d.feed(27, 100);
    EXPECT_FALSE(d.hasKey());
    EXPECT_EQ(d.msUntilTimeout(110), 15);
    d.tick(110);
    EXPECT_FALSE(d.hasKey());  // too early: a sequence may still come
    d.tick(100 + KeyDecoder::escapeWaitMs);
    ASSERT_TRUE(d.hasKey());
    EXPECT_EQ(d.takeKey(), 27);
    EXPECT_EQ(d.msUntilTimeout(200), -1);
}

TEST(KeyDecoder, FullQueueDropsNewKeysNotHalfAnExtendedKey) {
    KeyDecoder d;
    for (int i = 0; i < 31; ++i) d.feed('a', 0);
    d.feed(27, 0);
    d.feed('[', 0);
    d.feed('A', 0);  // no room for both bytes: dropped whole
    int n = 0;
    while (d.hasKey()) {
        EXPECT_EQ(d.takeKey(), 'a');
        ++n;
    }
    EXPECT_EQ(n, 31);
}

// Ctrl-@ / Ctrl-Space sends NUL; queued as a bare 0 it made the next byte a
// scan code, so NUL then '#' read as Alt-H (hang up), NUL then '%' as Alt-K.
TEST(KeyDecoder, NulIsTheCtrlAtKeyAndNeverPrefixesTheNextByte) {
    const Case cases[] = {
        {"NUL alone", std::string(1, '\0'), ext(3)},
        {"NUL then '#' is no Alt-H", std::string("\0#", 2), ext(3) + "#"},
        {"NUL then '%' is no Alt-K", std::string("\0%", 2), ext(3) + "%"},
        {"two NULs then a letter", std::string("\0\0a", 3), ext(3) + ext(3) + "a"},
        {"ESC then NUL", std::string("\x1b\0", 2), "\x1b" + ext(3)},
    };
    for (const auto& c : cases)
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(decode(c.bytes, cut), c.keys) << c.what << ", cut at " << cut;
}

}  // namespace
