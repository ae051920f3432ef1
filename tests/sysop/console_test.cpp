/*
 * Writes text to the one global console and reads its cells, cursor and counters back to pin down
 * wrapping, scrolling, control bytes and cursor limits. The tests share that object, so each calls
 * reset before it sets a window or cursor and writes. Cursor positions count from 1 while the
 * cells array counts from 0, so column 80 of row 25 is cells[24][79].
 */
#include <gtest/gtest.h>

#include <vector>

#include "sysop/console.h"

namespace {

// Takes a row number from 1 and drops trailing blanks, so an untouched row and one holding only
// spaces both read as "". Leading blanks stay, which lets a test check the column too.
std::string row(int r) {
    std::string s;
    for (int c = 1; c <= screenColumns; ++c) s += static_cast<char>(console.cells[r - 1][c - 1].ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// From column 79, 'a' and 'b' fill columns 79 and 80 and 'c' has to wrap. Row 23 is the window's
// last, so the window scrolls, "ab" moves up to row 22 and 'c' lands in column 1.
TEST(TextWriter, WrapsAfterTheLastColumnAndScrollsTheWindow) {
    console.reset();
    console.window(1, 1, 80, 23);
    console.gotoXY(79, 23);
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
    // Compared with the count just before the write, so the check does not rest on reset clearing
    // the counter.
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
    // With the edge at 81, the cursor can step past column 80 without wrapping. The edge is put
    // back before the next write, which then finds the cursor outside.
    console.winRight = 81;
    console.writeChar('Z');
    console.winRight = 80;
    EXPECT_EQ(console.cells[24][79].ch, 'Z');
    EXPECT_EQ(row(1), "");  // no scroll
    console.writeChar('Y');  // the next write wraps and scrolls first
    EXPECT_EQ(row(25), "Y");
    EXPECT_EQ(console.cells[23][79].ch, 'Z');
}

TEST(TextWriter, HeldBottomRightCellLeavesTheCursorBeyondTheEdge) {
    console.reset();
    console.gotoXY(80, 25);
    console.writeChar('Z', BottomRight::hold);
    EXPECT_EQ(console.cells[24][79].ch, 'Z');
    EXPECT_EQ(row(1), "");  // no scroll
    EXPECT_EQ(console.winRight, 80);
    EXPECT_EQ(console.curX, 81);
    console.writeChar('Y', BottomRight::hold);  // the next write wraps and scrolls first
    EXPECT_EQ(row(25), "Y");
    EXPECT_EQ(console.cells[23][79].ch, 'Z');

    console.reset();
    console.gotoXY(80, 25);
    console.writeChar('Z');  // the console's own writes scroll at once
    EXPECT_EQ(row(24), std::string(79, ' ') + "Z");
    EXPECT_EQ(console.whereX(), 1);
}

// A run is drawn in row spans; it must leave what writeChar of each character
// leaves, wherever the run starts and ends against the window's edges.
TEST(TextWriter, RunsLeaveWhatTheirCharactersLeaveOneByOne) {
    struct Window {
        int x1, y1, x2, y2;
    } windows[] = {{1, 1, 80, 25}, {1, 1, 80, 23}, {5, 3, 20, 6}, {1, 1, 1, 1}};
    // Holds both bytes of each cell, so a wrong attribute fails as surely as a wrong character.
    struct State {
        std::vector<uint8_t> cells;
        int curX, curY;
        uint64_t generation;
    };
    auto state = [] {
        State s{{}, console.curX, console.curY, console.generation};
        for (const auto& r : console.cells)
            for (const Cell& c : r) {
                s.cells.push_back(c.ch);
                s.cells.push_back(c.attr);
            }
        return s;
    };
    std::vector<uint8_t> text(300);
    // Starts 0xB0, 'b', 0xB2, 'd', 0xB1: no control bytes, and neighbours differ, so a run shifted
    // by one cell shows up.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i % 2 ? 'a' + i % 26 : 0xB0 + i % 3);
    for (BottomRight corner : {BottomRight::scroll, BottomRight::hold})
        for (const Window& w : windows)
            for (int start : {1, 2, 0})  // 0: at the window's last cell, then beyond it
                for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{79}, size_t{80}, size_t{81}, size_t{300}}) {
                    SCOPED_TRACE(testing::Message() << "window " << w.x1 << "," << w.y1 << "-" << w.x2 << "," << w.y2
                                                    << " start " << start << " n " << n << " hold "
                                                    << (corner == BottomRight::hold));
                    auto place = [&] {
                        console.reset();
                        // The letters step by one per row and column, so a wrong scroll or a write
                        // outside the window changes what is compared.
                        for (int r = 0; r < screenRows; ++r)
                            for (int c = 0; c < screenColumns; ++c)
                                console.cells[r][c] = Cell{static_cast<uint8_t>('A' + (r + c) % 26), 0x1E};
                        console.window(w.x1, w.y1, w.x2, w.y2);
                        console.textAttr = 0x4F;
                        if (start == 0) {
                            console.gotoXY(w.x2 - w.x1 + 1, w.y2 - w.y1 + 1);
                            console.writeChar('*', corner);
                        } else {
                            // In the one-cell window a start of 2 lies outside, so gotoXY ignores
                            // it and the cursor stays where it was.
                            console.gotoXY(start, w.y2 - w.y1 + 1);
                        }
                    };
                    place();
                    // Read after place(), so only the growth caused by the text itself is
                    // compared.
                    uint64_t before = console.generation;
                    for (size_t i = 0; i < n; ++i) console.writeChar(text[i], corner);
                    State one = state();
                    one.generation -= before;
                    place();
                    before = console.generation;
                    console.writeRun(text.data(), n, corner);
                    State run = state();
                    run.generation -= before;
                    EXPECT_EQ(run.cells, one.cells);
                    EXPECT_EQ(run.curX, one.curX);
                    EXPECT_EQ(run.curY, one.curY);
                    EXPECT_EQ(run.generation, one.generation);
                }
}

// Each bad move has one coordinate out of range, and that one is checked: it keeps its old 5 and
// is not clamped to 23 or 80.
TEST(Console, GotoOutsideTheWindowIsIgnored) {
    console.reset();
    console.window(1, 1, 80, 23);
    console.gotoXY(5, 5);
    console.gotoXY(1, 24);
    EXPECT_EQ(console.whereY(), 5);
    console.gotoXY(81, 1);
    EXPECT_EQ(console.whereX(), 5);
}

}  // namespace
