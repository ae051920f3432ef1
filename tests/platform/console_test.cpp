/*
 * Writes to the shared console and moves its cursor, then reads the cells back. Columns and rows
 * count from 1, the cell array from 0. Each test resets the console first, since it is one object
 * for all of them.
 */
#include <gtest/gtest.h>

#include "platform/console.h"

namespace {

std::string row(int r) {
    std::string s;
    for (int c = 1; c <= screenColumns; ++c) s += static_cast<char>(console.cells[r - 1][c - 1].ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(TextWriter, WrapsAfterTheLastColumnAndScrollsTheWindow) {
    console.reset();
    console.window(1, 1, 80, 23);
    console.gotoXY(79, 23);
    // a and b fill columns 79 and 80; c finds no room, so rows 1 to 23 scroll up and it lands in
    // column 1 of row 23.
    console.write("abc");
    EXPECT_EQ(row(22), std::string(78, ' ') + "ab");
    EXPECT_EQ(row(23), "c");
    EXPECT_EQ(console.whereX(), 2);
    EXPECT_EQ(console.whereY(), 23);
    EXPECT_EQ(row(24), "");  // below the window: untouched
}

TEST(TextWriter, ControlBytes) {
    console.reset();
    console.write("ab\bX");
    EXPECT_EQ(row(1), "aX");
    console.write("\r\n");
    EXPECT_EQ(console.whereX(), 1);
    EXPECT_EQ(console.whereY(), 2);
    console.write("\b");  // at the left edge: stays
    EXPECT_EQ(console.whereX(), 1);
    unsigned bells = console.bellCount;
    console.write("\a");
    EXPECT_EQ(console.bellCount, bells + 1);
    EXPECT_EQ(row(2), "");
    console.writeChar(1);  // other control bytes are drawn as glyphs
    EXPECT_EQ(console.cells[1][0].ch, 1);
}

TEST(TextWriter, BottomRightCellWithTheEdgeMovedOut) {
    console.reset();
    console.gotoXY(80, 25);
    // With the edge at 81 the cursor can rest past column 80, where a wrap would scroll the
    // screen.
    console.winRight = 81;
    console.writeChar('Z');
    console.winRight = 80;
    EXPECT_EQ(console.cells[24][79].ch, 'Z');
    EXPECT_EQ(row(1), "");  // no scroll
    console.writeChar('Y');  // the next write wraps and scrolls first
    EXPECT_EQ(row(25), "Y");
    EXPECT_EQ(console.cells[23][79].ch, 'Z');
}

TEST(Console, GotoOutsideTheWindowIsIgnored) {
    console.reset();
    console.window(1, 1, 80, 23);
    console.gotoXY(5, 5);
    // Row 24 is on the screen but below the window; the move is dropped, not clamped to row 23.
    console.gotoXY(1, 24);
    EXPECT_EQ(console.whereY(), 5);
    console.gotoXY(81, 1);
    EXPECT_EQ(console.whereX(), 5);
}

}  // namespace
