// The caller's bytes before they are keys: CR LF and CR NUL as one Enter,
// UTF-8 decoded back to CP437, byte 127 by the kind of terminal.
#include <string>
#include <vector>

#include "input/caller_bytes.h"
#include "input/key_input.h"
#include "tests/input/input_fixture.h"
#include "term/output.h"

namespace {

class CallerBytes : public CallerOnLine {
protected:
    // Every key the bytes give, read until the link is empty.
    std::vector<int> keysOf(const std::string& bytes) {
        fake.pushLink(bytes + "\x01");  // an end mark, itself a key
        std::vector<int> keys;
        for (Key k = readKey(); k.byte != 1; k = readKey()) keys.push_back(k.nav == NavKey::del ? -127 : k.byte);
        EXPECT_TRUE(fake.linkInput.empty());
        return keys;
    }
};

using Keys = std::vector<int>;

// A client that sends CR LF for Enter lost the posting on a raw link: the
// blank line's CR ended entry and its LF answered "Are you sure?" as no.
TEST_F(CallerBytes, LfOrNulRightAfterACrBelongsToThatEnter) {
    const struct {
        const char* name;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"CR LF", "a\r\nb", {'a', 13, 'b'}},
        {"CR NUL", std::string("a\r\0b", 4), {'a', 13, 'b'}},
        {"lone CR", "a\rb", {'a', 13, 'b'}},
        {"CR CR LF", "\r\r\n", {13, 13}},
        {"CR LF LF", "\r\n\n", {13, 10}},
        {"LF alone", "a\nb", {'a', 10, 'b'}},
        {"NUL alone", std::string("a\0b", 3), {'a', 0, 'b'}},
        {"LF CR", "\n\r", {10, 13}},
        {"CR then ESC sequence", "\r\x1b[A\n", {13, 0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(c.bytes), c.keys);
    }
}

TEST_F(CallerBytes, LfArrivingLaterAfterTheCrStillBelongsToTheEnter) {
    fake.thenLink("\r").thenWait(500).thenLink("\n").thenWait(500).thenLink("y");
    EXPECT_EQ(readKey().byte, 13);
    EXPECT_EQ(readKey().byte, 'y');  // the LF gave no key: "Are you sure?" sees the y
}

TEST_F(CallerBytes, WithoutUtf8EveryByteIsItsOwnKey) {
    EXPECT_EQ(keysOf("caf\xc3\xa9\x82\xff"), (Keys{'c', 'a', 'f', 0xC3, 0xA9, 0x82, 0xFF}));
    EXPECT_EQ(keysOf("\x7f"), (Keys{-127}));  // Delete, as before
}

// xterm, PuTTY, tmux, screen and the other VT terminals send 127 for
// Backspace, which the door took as Delete unless /U or /A chose UTF-8: the
// caller's Backspace rubbed out nothing at the end of a line. A terminal
// type naming a VT terminal, or a VT key sequence the caller sent, makes 127
// Backspace; an ANSI-BBS terminal's 127 (its Delete) stays Delete. -127 is
// Delete, 8 Backspace.
TEST_F(CallerBytes, Byte127ByTheKindOfTerminal) {
    const struct {
        const char* name;
        const char* terminalType;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"nothing known", "", "ab\x7f", {'a', 'b', -127}},
        {"ansi", "ansi", "\x7f", {-127}},
        {"ANSI-BBS", "ANSI-BBS", "\x7f", {-127}},
        {"syncterm", "syncterm", "\x7f", {-127}},
        {"a name nobody knows", "dumb", "\x7f", {-127}},
        {"xterm", "xterm", "ab\x7f", {'a', 'b', 8}},
        {"XTERM from a telnet client", "XTERM", "\x7f", {8}},
        {"xterm-256color", "xterm-256color", "\x7f", {8}},
        {"tmux", "tmux-256color", "\x7f", {8}},
        {"screen", "screen.xterm-256color", "\x7f", {8}},
        {"putty", "putty", "\x7f", {8}},
        {"vt100", "VT100", "\x7f", {8}},
        {"linux console", "linux", "\x7f", {8}},
        {"st", "st-256color", "\x7f", {8}},
        {"not st", "stansi", "\x7f", {-127}},
        {"VT Delete sent first", "", "\x7f\x1b[3~\x7f", {-127, -127, 8}},
        {"VT Home sent first", "", "\x1b[1~\x7f", {0, 8}},
        {"VT End sent first", "", "\x1b[4~\x7f", {0, 8}},
        {"arrow both kinds send", "", "\x1b[A\x1b[H\x7f", {0, 0, -127}},
        {"sequence that is no key", "", "\x1b[200~\x7f", {0, -127}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetCallerBytes();
        fake.terminalType = c.terminalType;
        EXPECT_EQ(keysOf(c.bytes), c.keys);
    }
}

// A UTF-8 caller's "é" was stored as two bytes, shown to the next CP437
// caller as two glyphs.
TEST_F(CallerBytes, Utf8CallerTypesCp437) {
    setCallerCharset(CallerCharset::utf8);
    const struct {
        const char* name;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"accents", "caf\xc3\xa9 \xc3\xbc\xc3\x9f", {'c', 'a', 'f', 0x82, ' ', 0x81, 0xE1}},
        {"box and shade", "\xe2\x95\x94\xe2\x96\x91\xe2\x96\x88", {0xC9, 0xB0, 0xDB}},
        {"greek and maths", "\xcf\x80\xe2\x89\xa5\xc2\xbd", {0xE3, 0xF2, 0xAB}},
        {"127 is Backspace", "ab\x7f", {'a', 'b', 8}},
        {"no CP437 form", "a\xe2\x82\xac\xf0\x9f\x98\x80" "b", {'a', 'b'}},
        {"glyphs of control bytes", "\xe2\x98\xba\xe2\x99\xaa\xe2\x8c\x82!", {'!'}},
        {"overlong", "\xc0\xaf\xc1\x81\xe0\x80\xaf\xf0\x80\x80\xaf!", {'!'}},
        {"surrogate, beyond 10FFFF", "\xed\xa0\x80\xf4\x90\x80\x80!", {'!'}},
        {"stray continuation bytes", "\x80\xbf" "a\xa9", {'a'}},
        {"cut off by ASCII", "\xc3" "a\xe2\x95" "b", {'a', 'b'}},
        {"cut off by another lead byte", "\xe2\x95\xc3\xa9", {0x82}},
        {"bytes never leading", "\xf5\x80\xfe\xff!", {'!'}},
        {"sequences and Enter", "\x1b[3~\r\nx", {-127, 13, 'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(c.bytes), c.keys);
    }
}

TEST_F(CallerBytes, Utf8CharacterSplitAcrossReadsIsOneKey) {
    setCallerCharset(CallerCharset::utf8);
    fake.thenLink("\xe2").thenWait(300).thenLink("\x95").thenWait(300).thenLink("\x97");
    EXPECT_EQ(readKey().byte, 0xBB);
    EXPECT_TRUE(fake.linkInput.empty());
}

// The charset settled by the probe while a CR was pending: the byte after
// the change is a key of its own, not the rest of that Enter.
TEST(CallerBytesCharset, AChangeOfCharsetForgetsWhatWasPending) {
    const struct {
        const char* name;
        CallerCharset before, after;
        std::string pending;
        uint8_t next;
    } cases[] = {
        {"a CR, then UTF-8", CallerCharset::cp437, CallerCharset::utf8, "\r", '\n'},
        {"a CR, then CP437", CallerCharset::utf8, CallerCharset::cp437, "\r", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetCallerBytes();
        setCallerCharset(c.before);
        for (char b : c.pending) callerKey(static_cast<uint8_t>(b));
        setCallerCharset(c.after);
        EXPECT_EQ(callerKey(c.next), c.next);
    }
    setCallerCharset(CallerCharset::cp437);
}

}  // namespace
