/*
 * Checks the colour, cursor and clearing operations at both ends: the exact bytes the caller
 * receives, kept in fake.sent, and what the local console ends up with in its attribute, cells and
 * cursor. Most tests put the console into a known state directly, run one operation and compare
 * both sides. That works because the operations choose their bytes from the console's current
 * attribute and cursor position. Table-driven tests start a new session for each row, which
 * empties fake.sent and brings the console back to its starting state. A session in local mode
 * must leave fake.sent empty while the console still changes.
 */
#include "term/ansi.h"

#include <functional>

#include "term/caller_screen.h"
#include "term/output.h"
#include "term/pipe_codes.h"
#include "tests/term/term_fixture.h"

namespace {

using Ansi = TermTest;

// Indexed by the console's colour number, gives the ANSI digit. The two number red and blue the
// other way round, so bits 0 and 2 trade places: console 4 (red) is '1' and console 1 (blue) is
// '4'.
const char ansiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Bold can be switched on alone, but going from a bright colour to a dark one takes a reset, which
// also drops the background and blink. So 0x0F to 4 must name both colours, "0;31;40", while 0x03
// to 4 needs only "31".
TEST_F(Ansi, SetForeground) {
    struct Case {
        uint8_t from, colour;
        std::string sent;
        uint8_t to;
    } cases[] = {
        {0x07, 7, "", 0x07},
        {0x87, 7, "", 0x87},  // in force: blink untouched too
        {0x07, 15, ESC + "[1m", 0x0F},
        {0x0F, 4, ESC + "[0;31;40m", 0x04},
        {0x03, 4, ESC + "[31m", 0x04},
        {0x0C, 9, ESC + "[34m", 0x09},
        {0x09, 12, ESC + "[31m", 0x0C},
        {0x97, 2, ESC + "[0;32;44m", 0x12},  // blink off at both ends, the background named again
        {0x48, 0, ESC + "[0;30;41m", 0x40},  // the reset keeps the background at both ends
        {0x00, 8, ESC + "[1m", 0x08},
    };
    for (const Case& c : cases) {
        startSession(false);
        console.textAttr = c.from;
        setForeground(c.colour);
        EXPECT_EQ(fake.sent, c.sent) << int(c.from) << " -> " << int(c.colour);
        EXPECT_EQ(console.textAttr, c.to) << int(c.from) << " -> " << int(c.colour);
    }
    // Flipping the lowest bit gives a start that differs from the target yet has the same
    // brightness, so just the digit is sent. For 12 the start is 13 and the bytes are ESC[31m.
    for (int c = 0; c < 16; ++c) {  // colour digits, without a change of half
        startSession(false);
        console.textAttr = static_cast<uint8_t>(c ^ 1);
        setForeground(static_cast<uint8_t>(c));
        EXPECT_EQ(fake.sent, ESC + "[3" + ansiDigit[c & 7] + "m") << c;
        EXPECT_EQ(currentForeground(), c);
    }
}

// The background is bits 4 to 6 of the attribute and bit 7 is blink, so a new background must
// leave bit 7 alone: 0x8E with background 6 becomes 0xEE.
TEST_F(Ansi, SetBackground) {
    struct Case {
        uint8_t from, colour;
        std::string sent;
        uint8_t to;
    } cases[] = {
        {0x17, 1, "", 0x17},
        {0x17, 4, ESC + "[41m", 0x47},
        {0xB7, 3, "", 0xB7},  // blink on: the colour is 3 already
        {0x07, 8, "", 0x07},  // 8 is black: a background has three bits
        {0x27, 8, ESC + "[40m", 0x07},
        {0x87, 8, "", 0x87},
        {0x8E, 0, "", 0x8E},
        {0x8E, 6, ESC + "[43m", 0xEE},  // blink kept at both ends
    };
    for (const Case& c : cases) {
        startSession(false);
        console.textAttr = c.from;
        setBackground(c.colour);
        EXPECT_EQ(fake.sent, c.sent) << int(c.from) << " -> " << int(c.colour);
        EXPECT_EQ(console.textAttr, c.to) << int(c.from) << " -> " << int(c.colour);
    }
    // The foreground is held at 14 to show that a background change leaves it alone. For 4 the
    // attribute starts as 0x5E and ends as 0x4E, with ESC[41m sent.
    for (int c = 0; c < 8; ++c) {
        startSession(false);
        console.textAttr = static_cast<uint8_t>(((c ^ 1) << 4) | 0x0E);
        setBackground(static_cast<uint8_t>(c));
        EXPECT_EQ(fake.sent, ESC + "[4" + ansiDigit[c] + "m") << c;
        EXPECT_EQ(currentBackground(), c);
        EXPECT_EQ(currentForeground(), 14);
    }
}

// The last step goes from 0x4E to 0x07 and loses brightness, so the reset names both halves in one
// sequence and no separate background change follows.
TEST_F(Ansi, SetColoursSendsOnlyTheHalvesThatChange) {
    console.textAttr = 0x1E;
    setColours(14, 1);
    EXPECT_EQ(fake.sent, "");
    setColours(14, 4);
    EXPECT_EQ(fake.sent, ESC + "[41m");
    fake.sent.clear();
    setColours(7, 0);
    EXPECT_EQ(fake.sent, ESC + "[0;37;40m");
    EXPECT_EQ(console.textAttr, 0x07);
}

// At the start of a call the caller's terminal is in its own colours (a white
// background on many desktop terminals): the first clear filled the screen
// with them, and the first colour change named only what differed from grey
// on black.
TEST_F(Ansi, TheFirstColoursOfACallNameBothHalves) {
    struct Case {
        const char* what;
        std::function<void()> op;
        std::string sent;
    } cases[] = {
        {"clear", [] { clearScreen(); }, ESC + "[0;37;40m" + ESC + "[2J" + ESC + "[H"},
        {"clear to the end of the line", [] { clearToEol(); }, ESC + "[0;37;40m" + ESC + "[K"},
        {"bright", [] { setForeground(15); }, ESC + "[0;1;37;40m"},
        {"background", [] { setBackground(1); }, ESC + "[0;37;44m"},
        {"pipe code", [] { writeCodes("|12x"); }, ESC + "[0;1;31;40mx"},
        {"grey on black", [] { setColours(7, 0); }, ESC + "[0;37;40m"},
    };
    for (const Case& c : cases) {
        startSession(false);
        // A new session in this fixture counts the caller's colours as known, so the flag is
        // cleared by hand. The console is already grey on black here, yet even setColours(7, 0)
        // must send its sequence.
        callerScreen.coloursKnown = false;
        c.op();
        EXPECT_EQ(fake.sent, c.sent) << c.what;
        fake.sent.clear();
        setForeground(14);  // known from here on: no reset for a bright colour
        EXPECT_EQ(fake.sent.find("[0;"), std::string::npos) << c.what;
    }
}

TEST_F(Ansi, ColoursInLocalModeChangeOnlyTheConsole) {
    startSession(true);
    setColours(15, 4);
    EXPECT_EQ(console.textAttr, 0x4F);
    EXPECT_TRUE(fake.sent.empty());
}

// Column moves go out as relative moves worked out from the console's cursor: from 30 to 1 is 29
// to the left. A move of 255 is sent in full while the console stops at column 80.
TEST_F(Ansi, CursorOperations) {
    struct Case {
        const char* name;
        int fromX;
        std::function<void()> op;
        std::string sent;
        int toX;
    } cases[] = {
        {"left 0", 20, [] { cursorLeft(0); }, "", 20},
        {"left 1", 20, [] { cursorLeft(1); }, ESC + "[D", 19},
        {"left 12", 20, [] { cursorLeft(12); }, ESC + "[12D", 8},
        {"right 0", 20, [] { cursorRight(0); }, "", 20},
        {"right 1", 20, [] { cursorRight(1); }, ESC + "[C", 21},
        {"right 255", 20, [] { cursorRight(255); }, ESC + "[255C", 80},
        {"column 1 at 1", 1, [] { moveToColumn(1); }, "", 1},
        {"column 1 at 2", 2, [] { moveToColumn(1); }, ESC + "[1D", 1},
        {"column 1 at 30", 30, [] { moveToColumn(1); }, ESC + "[29D", 1},
        {"column 10 at 9", 9, [] { moveToColumn(10); }, ESC + "[1C", 10},
        {"column 40 at 5", 5, [] { moveToColumn(40); }, ESC + "[35C", 40},
    };
    for (const Case& c : cases) {
        startSession(false);
        console.gotoXY(c.fromX, 3);
        c.op();
        EXPECT_EQ(fake.sent, c.sent) << c.name;
        EXPECT_EQ(x(), c.toX) << c.name;
        EXPECT_EQ(y(), 3) << c.name;
    }
}

TEST_F(Ansi, SaveAndRestoreGoThroughTheEmulator) {
    console.gotoXY(7, 4);
    saveCursor();
    console.gotoXY(50, 20);
    restoreCursor();
    EXPECT_EQ(fake.sent, ESC + "[s" + ESC + "[u");
    EXPECT_EQ(x(), 7);
    EXPECT_EQ(y(), 4);
}

TEST_F(Ansi, GotoSendsRowFirstAndPlacesTheConsoleCursor) {
    gotoXY(10, 5);
    EXPECT_EQ(fake.sent, ESC + "[5;10H");
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(y(), 5);
    fake.sent.clear();
    console.window(1, 1, 80, 23);
    // Starting away from the corner shows that the refused move leaves the cursor where it was,
    // neither clipped to the window nor sent home.
    console.gotoXY(3, 3);
    gotoXY(1, 24);  // outside the window: still sent, the local cursor stays
    EXPECT_EQ(fake.sent, ESC + "[24;1H");
    EXPECT_EQ(x(), 3);
    EXPECT_EQ(y(), 3);
}

// Cleared cells take the current attribute, hence the checks for 0x1F. Clearing from column 6
// keeps the five letters before it, and the cursor stays put.
TEST_F(Ansi, Clearing) {
    writeRaw("hello world");
    console.textAttr = 0x1F;
    console.gotoXY(6, 1);
    fake.sent.clear();
    clearToEol();
    EXPECT_EQ(fake.sent, ESC + "[K");
    EXPECT_EQ(consoleRow(1), "hello");
    EXPECT_EQ(consoleAttr(6, 1), 0x1F);
    EXPECT_EQ(x(), 6);
    clearScreen();
    EXPECT_EQ(fake.sent, ESC + "[K" + ESC + "[2J" + ESC + "[H");  // a VT terminal homes only on ESC[H
    EXPECT_EQ(consoleRow(1), "");
    EXPECT_EQ(consoleAttr(80, 25), 0x1F);
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(y(), 1);
}

// Each step relies on the cursor left by the one before: clearing the screen homes it, so three to
// the right is column 4, and the restore returns to row 9 after the jump to the corner. The single
// check at the end covers all the operations.
TEST_F(Ansi, LocalModeSendsNothingButStillActsLocally) {
    startSession(true);
    writeRaw("abcdef");
    console.gotoXY(2, 1);
    clearToEol();
    EXPECT_EQ(consoleRow(1), "a");
    writeRaw("text");
    clearScreen();
    EXPECT_EQ(consoleRow(1), "");
    cursorRight(3);
    EXPECT_EQ(x(), 4);
    gotoXY(9, 9);
    EXPECT_EQ(x(), 9);
    saveCursor();
    gotoXY(1, 1);
    restoreCursor();
    EXPECT_EQ(y(), 9);
    moveToColumn(2);
    EXPECT_EQ(x(), 2);
    EXPECT_TRUE(fake.sent.empty());
}

}  // namespace
