/*
 * Runs menuSelect on a two-item menu with queued caller and local keys, and checks the returned
 * item, the bytes sent and the colours on the local screen. runMenu queues the keys before the
 * call, since menuSelect returns only on Enter or a hotkey, and discards the bytes of its own
 * cursor positioning. litRow finds the bar from the screen attributes, because a hotkey returns an
 * item without moving the bar there, so result and bar are checked apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_state.h"
#include "sysop/console.h"
#include "term/ansi.h"
#include "tests/harness/caller_session.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "widgets/menu.h"

namespace {

const std::string esc = "\x1b";
const std::string up = "\x1b[A", down = "\x1b[B";  // the caller's arrows
// The explicit length keeps the leading NUL, which would otherwise end the string at once.
const std::string localUp = std::string("\0H", 2), localDown = std::string("\0P", 2);

// Background 4 and foreground 15, the barColour and textColour of mainMenu; these constants must
// change together with that menu.
constexpr uint8_t litAttr = 0x4F;    // white on red
constexpr uint8_t unlitAttr = 0x0F;  // white on black

// Items count from 1. The texts are 19 and 4 characters long, so the padding of the shorter one
// shows in the bar.
MenuSpec mainMenu() {
    MenuSpec m;
    m.count = 2;
    m.items[1].text = "Enter a new message";
    m.items[1].hotkey = 'E';
    m.items[2].text = "Quit";
    m.items[2].hotkey = 'Q';
    m.bracketColour = 1;
    m.textColour = 15;
    m.barColour = 4;
    return m;
}

struct MenuRun {
    int result;
    std::string sent;  // what the caller got from the menu itself
};

// Runs the main menu at column 28, row 15 with the given steps of caller bytes
// (remote) or local keys (strings starting with "L:").
MenuRun runMenu(FakePlatform& fake, const std::vector<std::string>& steps, const MenuSpec& spec = mainMenu()) {
    for (const std::string& s : steps) {
        if (s.rfind("L:", 0) == 0) fake.thenKeys(s.substr(2));
        else fake.thenLink(s);
    }
    gotoXY(28, 15);
    fake.sent.clear();
    int r = menuSelect(spec);
    return {r, fake.sent};
}

// The row (15 or 16) whose item text carries the bar, 0 when none does.
int litRow() {
    // Column 32 is the menu's column 28 plus the four characters of "(K) ". Two lit rows give -1,
    // which equals no expected row, so a bar left behind on the old item is noticed.
    int found = 0;
    for (int row = 15; row <= 16; ++row)
        if (consoleAttr(32, row) == litAttr) found = found ? -1 : row;
    return found;
}

TEST(Menu, FirstDrawingAndABarMoveByteForByte) {
    FakePlatform fake;
    startCallerSession(fake);
    MenuRun run = runMenu(fake, {down, "\r"});
    EXPECT_EQ(run.result, 2);

    // Going from bright white back to blue needs a reset to drop the bold, and the reset also
    // loses the background, so 40 is named again.
    const std::string firstDrawing =
        esc + "[15;28H" + esc + "[34m(" + esc + "[1;37mE" + esc + "[0;34;40m)" + esc + "[1;37m Enter a new message\r\n" +
        esc + "[16;28H" + esc + "[0;34;40m(" + esc + "[1;37mQ" + esc + "[0;34;40m)" + esc + "[1;37m Quit\r\n";
    const std::string barOnFirst = esc + "[15;32H" + esc + "[41mEnter a new message\r\n";
    // The old item is repainted on black before the new one gets the bar. Quit now carries 15
    // spaces, as the texts are padded only after the first drawing. The foreground is already 15,
    // so only the background code is sent.
    const std::string barToSecond = esc + "[15;32H" + esc + "[40mEnter a new message\r\n" + esc + "[16;32H" + esc +
                                    "[41mQuit               \r\n";
    EXPECT_EQ(run.sent, firstDrawing + barOnFirst + barToSecond);

    EXPECT_EQ(consoleRow(15), std::string(27, ' ') + "(E) Enter a new message");
    EXPECT_EQ(consoleRow(16), std::string(27, ' ') + "(Q) Quit");
    EXPECT_EQ(consoleAttr(28, 16), 0x01);  // bracket blue
    EXPECT_EQ(consoleAttr(29, 16), 0x0F);  // hotkey white
    // The bar covers "Quit" and 15 spaces, the width of the longer text.
    for (int c = 32; c <= 50; ++c) EXPECT_EQ(consoleAttr(c, 16), litAttr) << c;
    // The bar starts at 32 and is 19 wide, so 51 is the first column behind it.
    EXPECT_NE(consoleAttr(51, 16), litAttr);
    for (int c = 32; c <= 50; ++c) EXPECT_EQ(consoleAttr(c, 15), unlitAttr) << c;
}

TEST(Menu, BarMovesBothWaysAndWraps) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int result;
    };
    // Three Ups from item 1 pass through 2 and 1 and end on 2.
    const Case cases[] = {
        {"enter at once", {"\r"}, 1},
        {"down", {down, "\r"}, 2},
        {"down wraps to first", {down, down, "\r"}, 1},
        {"up wraps to last", {up, "\r"}, 2},
        {"up twice comes back", {up, up, "\r"}, 1},
        {"local arrows", {"L:" + localDown, "L:\r"}, 2},
        {"local up wraps", {"L:" + localUp, "L:" + localUp, "L:" + localUp, "\r"}, 2},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        startCallerSession(fake);
        MenuRun run = runMenu(fake, c.keys);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(litRow(), 14 + c.result) << c.name;  // Enter leaves the bar on the chosen item
    }
}

TEST(Menu, HotkeysInEitherCaseChooseWithoutMovingTheBar) {
    struct Case {
        std::vector<std::string> keys;
        int result;
        int litRow;
    };
    // In the last case Down puts the bar on row 16, then e returns item 1 while the bar stays
    // there.
    const Case cases[] = {
        {{"e"}, 1, 15}, {{"E"}, 1, 15}, {{"q"}, 2, 15}, {{"Q"}, 2, 15},
        {{"L:q"}, 2, 15}, {{down, "e"}, 1, 16},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        startCallerSession(fake);
        MenuRun run = runMenu(fake, c.keys);
        EXPECT_EQ(run.result, c.result) << c.keys.back();
        EXPECT_EQ(litRow(), c.litRow) << c.keys.back();
    }
}

TEST(Menu, OtherKeysChangeNothing) {
    std::string plain;
    {
        FakePlatform fake;
        startCallerSession(fake);
        // Enter alone gives the reference output. Equal bytes later show that no ignored key
        // caused even a repaint of the bar in place.
        plain = runMenu(fake, {"\r"}).sent;
    }
    FakePlatform fake;
    startCallerSession(fake);
    // Letters that are no hotkey, digits, ESC sequences for Right, Left, Home.
    MenuRun run = runMenu(fake, {"x", "5", " ", "\x1b[C", "\x1b[D", "\x1b[H", "L:" + std::string("\0K", 2), "\r"});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.sent, plain);
}

TEST(Menu, HidesTheCursorWhileOpenAndLeavesTheSpecUnpadded) {
    FakePlatform fake;
    startCallerSession(fake);
    uint16_t shapeWhileOpen = 0;
    // The callback runs between the queued keys, while menuSelect waits for input and before Enter
    // lets it restore the cursor.
    fake.thenDo([&] { shapeWhileOpen = console.cursorShape; }).thenLink("\r");
    MenuSpec spec = mainMenu();
    gotoXY(28, 15);
    EXPECT_EQ(menuSelect(spec), 1);
    EXPECT_EQ(shapeWhileOpen, 0x2607);
    EXPECT_EQ(console.cursorShape, 0x0506);
    // menuSelect takes the spec by value, so the padding goes into its own copy.
    EXPECT_EQ(spec.items[2].text, "Quit");
}

TEST(Menu, LocalModeSendsNothingToTheLink) {
    FakePlatform fake;
    startCallerSession(fake, true);
    // Q alone would also return 2, but would leave the bar on row 15; row 16 shows that the local
    // Down was handled too.
    MenuRun run = runMenu(fake, {"L:" + localDown, "L:Q"});
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.sent, "");
    EXPECT_EQ(litRow(), 16);
    EXPECT_EQ(consoleRow(16), std::string(27, ' ') + "(Q) Quit");
}

}  // namespace
