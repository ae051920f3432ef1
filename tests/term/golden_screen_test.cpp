// Golden screens: what the door sends the caller, shown by a real terminal
// emulator, must match the local screen cell for cell.
#include "term/ansi.h"
#include "term/ansi_file.h"
#include "term/output.h"
#include "term/pipe_codes.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/vterm_screen.h"
#include "tests/term/term_fixture.h"

namespace {

class GoldenScreen : public TermTest {
protected:
    TempDir dir;
    void SetUp() override {
        TermTest::SetUp();
        dir.enter();
    }
    std::string diff(int firstRow = 1, int lastRow = 25) {
        VtermScreen terminal;
        terminal.feed(fake.sent);
        return terminal.diffAgainstConsole(firstRow, lastRow);
    }
};

std::string at(int row, int col) { return ESC + "[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

// A small art screen: a double box in CP437 line drawing, colours set by
// sequences and by pipe codes, relative moves, a saved and restored cursor,
// blink, and some junk the display must survive.
std::string artScreen() {
    std::string a = ESC + "[2J" + ESC + "[0;1;34m";
    a += at(2, 10) + "\xc9" + std::string(40, '\xcd') + "\xbb\r\n";
    for (int r = 3; r <= 6; ++r) a += at(r, 10) + "\xba" + ESC + "[40C" + "\xba\r\n";
    a += at(7, 10) + "\xc8" + std::string(40, '\xcd') + "\xbc";
    a += at(4, 14) + ESC + "[0;33;44m Orvo's " + "|15|B4PLOV" + ESC + "[0m ";
    a += ESC + "[s" + ESC + "[2B" + "|12below" + ESC + "[u" + "|10back";
    a += at(10, 1) + ESC + "[5;31mblinking" + ESC + "[0m plain";
    a += "\r\n\xb0\xb1\xb2\xdb|03cyan|11bright|05magenta\r\n";
    a += ESC + "[12xjunk gone" + ESC + "[1;2;3;4;5;6;7;8;9;10m" + ESC + "[0m after\r\n";
    for (int i = 0; i < 5; ++i) a += ESC + "[3" + std::to_string(i + 1) + "mline " + std::to_string(i) + "\r\n";
    a += ESC + "[0m" + ESC + "[3A" + ESC + "[20C" + "moved" + ESC + "[K";
    return a;
}

TEST_F(GoldenScreen, AnsiArtFile) {
    dir.write("ART.ANS", artScreen());
    showAnsiFile("ART");
    EXPECT_EQ(diff(), "");
    EXPECT_EQ(consoleRow(4), "         \xba    Orvo's PLOV back" + std::string(20, ' ') + "\xba");
    EXPECT_EQ(consoleAttr(1, 10), 0x8C);  // blinking light red: 31 keeps the intensity
}

TEST_F(GoldenScreen, PipeCodedTextsAndCursorWork) {
    clearScreen();
    gotoXY(5, 3);
    writeLineCodes("|14Hello |B1|15caller|B0|07, |09welcome |13back|07.");
    writeCodes("|02Your message: |10");
    saveCursor();
    writeCodes("draft text");
    restoreCursor();
    writeCodes("final");
    clearToEol();
    gotoXY(30, 12);
    setColours(0, 7);
    writeRaw(" menu item ");
    setColours(7, 0);
    cursorLeft(5);
    writeCodes("|12X");
    moveToColumn(1);
    writeCodes("|11col1");
    moveToColumn(70);
    writeCodes("|15at 70");
    newLine();
    writeLineCodes("||07 a bar |7 no code |B8 no code|");
    EXPECT_EQ(diff(), "");
    EXPECT_EQ(consoleRow(4), "Your message: final");
    EXPECT_EQ(consoleRow(12), "col1" + std::string(25, ' ') + " menu Xtem " + std::string(29, ' ') + "at 70");
}

TEST_F(GoldenScreen, StatusBarWindowRowsAgree) {
    console.window(1, 1, 80, 23);
    for (int i = 1; i <= 30; ++i) {
        std::string line = "|1" + std::string(1, char('0' + i % 6)) + "scrolling line " + std::to_string(i);
        writeLineCodes(Text(std::string_view(line)));
    }
    // The caller's terminal has 25 rows and scrolls at its own bottom; the
    // last 22 lines sit two rows lower there. Compare the text of each line.
    VtermScreen terminal;
    terminal.feed(fake.sent);
    for (int r = 1; r <= 22; ++r) EXPECT_EQ(consoleRow(r), terminal.rowText(r + 2)) << r;
}

TEST_F(GoldenScreen, BottomRightCellWithoutScrolling) {
    writeRaw("top row");
    gotoXY(1, 25);
    writeRaw(Text(std::string_view(std::string(80, '\xdc'))));
    EXPECT_EQ(diff(), "");
    EXPECT_EQ(consoleRow(1), "top row");
    EXPECT_EQ(consoleRow(25), std::string(80, '\xdc'));
}

// The two screens differ by design after a line of exactly 80 characters:
// the local console wraps at once, libvterm defers the wrap until the next
// character, so the CR LF that follows moves one row further locally.
TEST_F(GoldenScreen, FullLineThenNewLineDiffersByTheDeferredWrap) {
    writeLineCodes(Text(std::string_view(std::string(80, '='))));
    writeLineCodes("next");
    VtermScreen terminal;
    terminal.feed(fake.sent);
    EXPECT_EQ(terminal.rowText(2), "next");
    EXPECT_EQ(consoleRow(2), "");
    EXPECT_EQ(consoleRow(3), "next");
}

// A change from a bright to a dark foreground went out as a bare reset
// ("0;34"), which on the caller's terminal reset the background too while
// the local screen kept it.
TEST_F(GoldenScreen, DarkAfterBrightKeepsTheCallersBackground) {
    writeCodes("|B1|15bright|04dark");
    VtermScreen terminal;
    terminal.feed(fake.sent);
    EXPECT_EQ(terminal.attrAt(1, 1), 0x1F);
    EXPECT_EQ(consoleAttr(1, 1), 0x1F);
    EXPECT_EQ(terminal.attrAt(7, 1), 0x14);
    EXPECT_EQ(consoleAttr(7, 1), 0x14);
}

// A More prompt over art on blue, with blinking rows and the art's own
// resets: the rest of the art was on black for the caller and on blue for the
// sysop, and after a reset a light terminal showed its own white background.
TEST_F(GoldenScreen, MorePromptOverColouredArtOnALightAndAnAnsiBbsTerminal) {
    std::string art = ESC + "[0;1;37;44m" + ESC + "[2J";
    for (int i = 1; i <= 30; ++i) {
        if (i % 7 == 0) art += ESC + "[0m";
        if (i % 5 == 0) art += ESC + "[5;33m";
        if (i % 9 == 0) art += "|B1|14";
        art += "row " + std::to_string(i) + " of the art" + ESC + "[K\r\n";
    }
    dir.write("ART.ANS", art);
    fake.thenLink("\r");
    showAnsiFile("ART");
    for (auto [kind, defaults] : {std::pair{VtermScreen::Kind::ansiBbs, VtermScreen::Defaults::dark},
                                  std::pair{VtermScreen::Kind::vt, VtermScreen::Defaults::light}}) {
        VtermScreen terminal(25, 80, kind, defaults);
        terminal.feed(fake.sent);
        EXPECT_EQ(terminal.diffAgainstConsole(1, 24), "");
        EXPECT_EQ(terminal.defaultCells(1, 24), "");
    }
    EXPECT_NE(fake.sent.find("ore [Y/n]?"), std::string::npos);
}

TEST(VtermHarness, ActsAsAnAnsiBbsTerminal) {
    VtermScreen t;
    t.feed("abc" + ESC + "[u");  // nothing saved: stays
    EXPECT_EQ(t.cursorX(), 4);
    t.feed(ESC + "[5;10H" + ESC + "[s" + ESC + "[1;1H" + ESC + "[u" + "X");
    EXPECT_EQ(t.charAt(10, 5), 'X');
    t.feed(ESC + "[2J");
    EXPECT_EQ(t.cursorX(), 1);
    EXPECT_EQ(t.cursorY(), 1);
    EXPECT_EQ(t.rowText(5), "");
    t.feed("x\fy");
    EXPECT_EQ(t.rowText(1), "y");
    // Split at every byte, and CP437 glyphs both ways.
    const std::string s = ESC + "[1;33;44m\xc9\xcd\xbb" + ESC + "[3;3H" + ESC + "[s" + ESC + "[5m" + "q" + ESC + "[u" + "r";
    for (char c : s) t.feed(std::string(1, c));
    EXPECT_EQ(t.rowText(1), "y\xc9\xcd\xbb");
    EXPECT_EQ(t.attrAt(2, 1), 0x1E);
    EXPECT_EQ(t.charAt(3, 3), 'r');
    EXPECT_EQ(t.attrAt(3, 3), 0x9E);
    EXPECT_EQ(t.rowUtf8(1), "y\u2554\u2550\u2557");
    EXPECT_EQ(cp437ToUtf8("\xdb\x41"), "\u2588A");
}

// The VT terminals the golden screens also run on: the clear leaves the
// cursor where it was, FF is only a line feed, the cursor save and restore
// work; the UTF-8 kind reads the bytes as UTF-8.
TEST(VtermHarness, ActsAsAVtTerminal) {
    VtermScreen t(25, 80, VtermScreen::Kind::vt);
    t.feed("one\r\ntwo\r\n" + ESC + "[2J");
    EXPECT_EQ(t.cursorY(), 3);
    EXPECT_EQ(t.cursorX(), 1);
    EXPECT_EQ(t.rowText(1), "");
    t.feed("x\fy");
    EXPECT_EQ(t.rowText(3), "x");
    EXPECT_EQ(t.rowText(4), " y");
    t.feed(ESC + "[5;10H" + ESC + "[s" + ESC + "[1;1H" + ESC + "[u" + "\xc9");
    EXPECT_EQ(t.charAt(10, 5), 0xC9);

    VtermScreen u(25, 80, VtermScreen::Kind::vtUtf8);
    const std::string glyphs = "\xe2\x95\x94\xc3\xa9" + ESC + "[s" + ESC + "[2;1H" + ESC + "[u" + "!";
    for (char c : glyphs) u.feed(std::string(1, c));
    EXPECT_EQ(u.rowText(1), "\xc9\x82!");
    u.feed("\xc9");  // a CP437 byte is no UTF-8: no glyph of its own
    EXPECT_NE(u.charAt(4, 1), 0xC9);
}

TEST(VtermHarness, DiffNamesTheRowAndCell) {
    console.reset();
    console.write("same");
    VtermScreen t;
    t.feed("sane");
    std::string d = t.diffAgainstConsole();
    EXPECT_NE(d.find("row 1 differs at column 3"), std::string::npos) << d;
    EXPECT_NE(d.find("|same|"), std::string::npos) << d;
    EXPECT_NE(d.find("|sane|"), std::string::npos) << d;
    t.feed("\r\n" + ESC + "[44m ");
    EXPECT_NE(t.diffAgainstConsole().find("row 2 differs at column 1"), std::string::npos);  // a blank's background counts
}

}  // namespace
