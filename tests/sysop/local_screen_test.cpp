#include <vector>

#include "tests/term/term_fixture.h"

namespace {

using LocalScreen = TermTest;

TEST_F(LocalScreen, CursorMoves) {
    struct Case {
        int fromX, fromY;
        std::string seq;
        int toX, toY;
    } cases[] = {
        {40, 12, ESC + "[H", 1, 1},
        {40, 12, ESC + "[;H", 1, 1},
        {40, 12, ESC + "[0;0H", 1, 1},
        {40, 12, ESC + "[10H", 1, 10},
        {40, 12, ESC + "[99;99H", 80, 25},
        {40, 12, ESC + "[5;10f", 10, 5},
        {78, 12, ESC + "[5C", 80, 12},
        {40, 3, ESC + "[9A", 40, 1},
        {40, 3, ESC + "[0B", 40, 4},
        {40, 3, ESC + "[B", 40, 4},
        {40, 20, ESC + "[9B", 40, 25},
        {5, 3, ESC + "[9D", 1, 3},
        {5, 3, ESC + "[D", 4, 3},
        {5, 3, ESC + "[C", 6, 3},
        {40, 12, ESC + "[40000;40000H", 80, 25},
        {40, 12, ESC + "[99999A", 40, 1},
        {40, 12, ESC + "[99999C", 80, 12},
        {40, 12, ESC + "[99999999999D", 1, 12},
    };
    for (const Case& c : cases) {
        console.gotoXY(c.fromX, c.fromY);
        feed(c.seq);
        EXPECT_EQ(x(), c.toX) << c.seq.substr(1);
        EXPECT_EQ(y(), c.toY) << c.seq.substr(1);
        EXPECT_FALSE(localScreen.sequence.inSequence()) << c.seq.substr(1);
    }
    EXPECT_EQ(consoleRow(1), "");  // no sequence drew anything
}

TEST_F(LocalScreen, RowsBelowTheStatusBarWindowAreIgnored) {
    console.window(1, 1, 80, 23);
    console.gotoXY(10, 20);
    feed(ESC + "[9B");  // row 25 after the fixed clamp: outside the window
    EXPECT_EQ(y(), 20);
    feed(ESC + "[24;5H");
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(y(), 20);
    feed(ESC + "[99999B" + ESC + "[40000;40000H");
    EXPECT_EQ(y(), 20);
    feed(ESC + "[23;80H");
    EXPECT_EQ(x(), 80);
    EXPECT_EQ(y(), 23);
}

TEST_F(LocalScreen, GraphicRendition) {
    struct Case {
        uint8_t from;
        std::string params;
        uint8_t to;
    } cases[] = {
        {0x07, "1;33", 0x0E},
        {0x0E, "44", 0x1E},
        {0x1E, "", 0x07},
        {0x1E, "0", 0x07},
        {0x0F, "7", 0x70},
        {0x70, "7", 0x07},  // intensity was cleared by the first reverse
        {0x9F, "7", 0xF1},  // blink stays
        {0x07, "5;;7", 0x70},  // 5, then 0 for the empty value, then 7
        {0x07, "5", 0x87},
        {0x0C, "32", 0x0A},  // intensity stays
        {0x97, "41", 0xC7},  // foreground and blink stay
        {0x07, "30;47", 0x70},
        {0x07, "31;32;33;34;35;36;37", 0x07},
        {0x07, "2;4;8;39;49;99999", 0x07},  // unknown values are ignored
        {0x07, "1;", 0x0F},
        {0x07, "1;;", 0x07},                    // the empty value between the two is 0
        {0x1E, ";", 0x07},
        {0x0F, "0007", 0x70},                   // leading zeros
        {0x07, "000000000000000000034", 0x01},  // however many
        {0x07, "1007", 0x07},
        {0x07, "4294967330", 0x07},             // no wrap to 34 past 32 bits
        {0x07, "99999999999999999999;34", 0x01},
    };
    const uint8_t pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (const Case& c : cases) {
        const std::string seq = ESC + "[" + c.params + "m";
        console.textAttr = c.from;
        feed(seq);
        EXPECT_EQ(console.textAttr, c.to) << "from " << int(c.from) << " with [" << c.params << "m";
        // The same as one block, as art output hands it over.
        console.textAttr = c.from;
        localPutBlock(reinterpret_cast<const uint8_t*>(seq.data()), seq.size());
        EXPECT_EQ(console.textAttr, c.to) << "in a block, from " << int(c.from) << " with [" << c.params << "m";
    }
    for (int a = 0; a < 8; ++a) {
        console.textAttr = 0x07;
        feed(ESC + "[" + std::to_string(30 + a) + ";" + std::to_string(40 + a) + "m");
        EXPECT_EQ(console.textAttr, pcOfAnsi[a] | pcOfAnsi[a] << 4) << a;
    }
}

TEST_F(LocalScreen, ClearingUsesTheCurrentAttribute) {
    for (const std::string& seq : {ESC + "[2J", ESC + "[J", ESC + "[0J", std::string("\f")}) {
        console.textAttr = 0x07;
        feed("some text\r\nmore");
        console.textAttr = 0x1E;
        feed(seq);
        EXPECT_EQ(consoleRow(1), "") << seq.substr(1);
        EXPECT_EQ(consoleRow(2), "") << seq.substr(1);
        EXPECT_EQ(consoleAttr(1, 1), 0x1E) << seq.substr(1);
        EXPECT_EQ(consoleAttr(80, 25), 0x1E) << seq.substr(1);
        EXPECT_EQ(x(), 1);
        EXPECT_EQ(y(), 1);
    }
    console.textAttr = 0x07;
    feed("abcdef");
    console.gotoXY(3, 1);
    console.textAttr = 0x40;
    feed(ESC + "[1K");  // parameters ignored: always to the right edge
    EXPECT_EQ(consoleRow(1), "ab");
    EXPECT_EQ(consoleAttr(3, 1), 0x40);
    EXPECT_EQ(consoleAttr(80, 1), 0x40);
    EXPECT_EQ(consoleAttr(2, 1), 0x07);
    EXPECT_EQ(x(), 3);
}

TEST_F(LocalScreen, SaveAndRestoreTheCursor) {
    console.gotoXY(12, 7);
    feed(ESC + "[u");  // nothing saved yet
    EXPECT_EQ(x(), 12);
    EXPECT_EQ(y(), 7);
    feed(ESC + "[s");
    feed("hello\r\n\r\n");
    feed(ESC + "[5u");  // parameters ignored
    EXPECT_EQ(x(), 12);
    EXPECT_EQ(y(), 7);
    EXPECT_EQ(consoleRow(7), std::string(11, ' ') + "hello");
}

TEST_F(LocalScreen, TabStopsAtMultiplesOfEight) {
    struct Case {
        int from, to;
    } cases[] = {{1, 8}, {7, 8}, {8, 16}, {9, 16}, {72, 80}, {79, 80}, {80, 80}};
    for (const Case& c : cases) {
        console.gotoXY(c.from, 4);
        feed("\t");
        EXPECT_EQ(x(), c.to) << c.from;
        EXPECT_EQ(y(), 4);
    }
    EXPECT_EQ(consoleRow(4), "");
}

TEST_F(LocalScreen, BottomRightCellDoesNotScroll) {
    feed("top");
    console.gotoXY(80, 25);
    feed("Z");
    EXPECT_EQ(console.cells[24][79].ch, 'Z');
    EXPECT_EQ(consoleRow(1), "top");
    EXPECT_EQ(console.winRight, 80);
    feed("Y");  // the next character wraps and scrolls
    EXPECT_EQ(consoleRow(25), "Y");
    EXPECT_EQ(console.cells[23][79].ch, 'Z');
    EXPECT_EQ(consoleRow(1), "");
}

TEST_F(LocalScreen, ControlBytesAndGlyphs) {
    unsigned bells = console.bellCount;
    feed("ab\bc\x07\r\n\x01\x1a\x7f\xdb");
    EXPECT_EQ(consoleRow(1), "ac");
    EXPECT_EQ(consoleRow(2), "\x01\x1a\x7f\xdb");
    EXPECT_EQ(console.bellCount, bells + 1);
}

// Private-mode sequences (ESC [ ? 7 h) used to be abandoned at the "?" and
// their rest drawn as text, and a second ESC or a CR inside a sequence was
// swallowed, while the caller's terminal reads all of them as sequences and
// acts on the CR: the two screens differed.
TEST_F(LocalScreen, MalformedSequencesAreDroppedAndTextFollows) {
    struct Case {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {ESC + "[?7hA", "A"},          // a private sequence does nothing
        {ESC + "[1 qA", "A"},          // nor one with an intermediate byte
        {ESC + "xB", "B"},             // ESC and the byte after it dropped
        {ESC + ESC + "[2JC", "C"},     // the second ESC starts the sequence afresh
        {ESC + "[1;2zD", "D"},         // unknown final byte
        {ESC + "[12" + ESC + "[E", ""},  // ESC abandons, and is not drawn
        {ESC + "[5;\x01" "F", ""},    // a glyph's control byte is passed over, F ends it
        {"xy" + ESC + "[5\r;1mG", "Gy"},  // a CR acts, the sequence goes on
        {ESC + "[1\xdbmH", "\xdbmH"},   // a high byte breaks it off and is drawn
        {ESC + "[" + std::string(400, '9') + "mG", "G"},  // parameters beyond 255 dropped
        {ESC + "[" + std::string(300, ';') + "HI", "I"},
        {ESC + "OPJ", "J"},            // SS3 and its byte dropped
    };
    for (const Case& c : cases) {
        console.clrScr();
        console.textAttr = 0x07;
        feed(c.bytes);
        EXPECT_EQ(consoleRow(1), c.shown) << c.bytes.substr(1, 20);
        EXPECT_FALSE(localScreen.sequence.inSequence());
    }
}

TEST_F(LocalScreen, OpenSequenceCollectsWhatFollowsUntilItsFinalByte) {
    feed(ESC + "[1;3");
    EXPECT_TRUE(localScreen.sequence.inSequence());
    feed("1");  // still parameters
    ASSERT_EQ(localScreen.sequence.count, 2);
    EXPECT_EQ(localScreen.sequence.param[0], 1);
    EXPECT_EQ(localScreen.sequence.param[1], 31);
    feed("m");
    EXPECT_EQ(console.textAttr, 0x0C);
    feed("x");
    EXPECT_EQ(consoleRow(1), "x");
}

TEST_F(LocalScreen, SequenceSplitAtEveryByteActsAsAWhole) {
    const std::string art = ESC + "[2J" + ESC + "[1;33;44mHi" + ESC + "[5;10H" + ESC + "[0;31mX" + ESC +
                            "[3D" + "Y" + ESC + "[s" + ESC + "[2B" + "Z" + ESC + "[u" + "W";
    // Reference: the bytes fed in one go.
    feed(art);
    std::vector<std::string> expected;
    for (int r = 1; r <= 25; ++r) expected.push_back(consoleRow(r, true));
    uint8_t attr = console.textAttr;
    int ex = x(), ey = y();
    for (size_t cut = 1; cut < art.size(); ++cut) {
        resetLocalScreen();
        console.reset();
        feed(art.substr(0, cut));
        feed(art.substr(cut));
        for (int r = 1; r <= 25; ++r) ASSERT_EQ(consoleRow(r, true), expected[r - 1]) << "cut " << cut;
        EXPECT_EQ(console.textAttr, attr);
        EXPECT_EQ(x(), ex);
        EXPECT_EQ(y(), ey);
    }
    EXPECT_EQ(consoleRow(1), "Hi");
    EXPECT_EQ(consoleRow(5), "       YWX");
    EXPECT_EQ(consoleRow(7), "        Z");
    EXPECT_EQ(consoleAttr(1, 1), 0x1E);
}

TEST_F(LocalScreen, NeverDrawsOutsideTheWindowOrSendsToTheCaller) {
    console.window(1, 1, 80, 23);
    feed(ESC + "[99;99H" + "abc" + ESC + "[99B" + ESC + "[40000C" + "d\t\t\f");
    for (int r = 24; r <= 25; ++r) EXPECT_EQ(consoleRow(r), "") << r;
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_GE(x(), 1);
    EXPECT_LE(x(), 80);
    EXPECT_LE(y(), 23);
}

}  // namespace
