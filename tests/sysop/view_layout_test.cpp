#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "sysop/console.h"
#include "sysop/sysop_terminal.h"
#include "sysop/view_layout.h"
#include "tests/harness/pty_tools.h"
#include "tests/harness/vterm_screen.h"

namespace {

TEST(ViewLayout, TheScreenTheStatusBarAndTheNoticeAtEachSize) {
    const struct {
        int rows, columns;
        int row1, row21, row22, row23, row24, row25;  // terminal rows of these console rows (0: not shown)
        int notice, columnsShown, last;
    } cases[] = {
        {25, 80, 1, 21, 22, 23, 24, 25, 0, 80, 25},
        {50, 132, 1, 21, 22, 23, 24, 25, 0, 80, 25},
        {24, 80, 1, 21, 0, 0, 23, 24, 22, 80, 24},
        {30, 60, 1, 21, 22, 23, 24, 25, 26, 60, 26},
        {25, 79, 1, 21, 22, 0, 24, 25, 23, 79, 25},
        {10, 80, 1, 0, 0, 0, 9, 10, 8, 80, 10},
        {3, 80, 0, 0, 0, 0, 2, 3, 1, 80, 3},
        {2, 80, 0, 0, 0, 0, 1, 2, 0, 80, 2},
        {1, 80, 0, 0, 0, 0, 1, 0, 0, 80, 1},
    };
    for (const auto& c : cases) {
        ViewLayout v = ViewLayout::forTerminal(c.rows, c.columns);
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        EXPECT_EQ(v.terminalRowOf(1), c.row1);
        EXPECT_EQ(v.terminalRowOf(21), c.row21);
        EXPECT_EQ(v.terminalRowOf(22), c.row22);
        EXPECT_EQ(v.terminalRowOf(23), c.row23);
        EXPECT_EQ(v.terminalRowOf(24), c.row24);
        EXPECT_EQ(v.terminalRowOf(25), c.row25);
        EXPECT_EQ(v.noticeRow, c.notice);
        EXPECT_EQ(v.columns, c.columnsShown);
        EXPECT_EQ(v.lastRow(), c.last);
        // No two console rows share a terminal row, and the notice has its own.
        for (int a = 1; a <= screenRows; ++a) {
            int ta = v.terminalRowOf(a);
            if (ta == 0) continue;
            EXPECT_LE(ta, c.rows);
            EXPECT_NE(ta, v.noticeRow);
            for (int b = a + 1; b <= screenRows; ++b) EXPECT_NE(ta, v.terminalRowOf(b));
        }
    }
}

// A console with a main screen, a status bar on rows 24 and 25 and the
// cursor on row 5.
void fillConsole() {
    console.reset();
    console.gotoXY(1, 1);
    console.write("top row");
    console.gotoXY(1, 21);
    console.write("row twenty-one");
    console.gotoXY(1, 23);
    console.write("row twenty-three");
    console.gotoXY(1, 24);
    console.write("status: Jo Caller");
    console.gotoXY(1, 25);
    console.write("minutes left: 42");
    console.gotoXY(3, 5);
}

// The sysop's view drawn into a pipe for a terminal of the given size, as
// libvterm of that size shows it.
class ViewAtSize : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
    void TearDown() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    std::string draw(SysopView& view) {
        view.draw(fds_[1]);
        return readFor(fds_[0], 200, 20);
    }
    int fds_[2];
};

// At 80x24 the first status row used to scroll off: the status bar keeps the
// bottom rows and a notice says the view needs 80x25.
TEST_F(ViewAtSize, ShortTerminalsKeepTheStatusBarAndShowTheNotice) {
    fillConsole();
    SysopView view;
    view.begin(fds_[1]);
    readFor(fds_[0], 100, 10);
    view.resize(24, 80);
    VtermScreen vt(24, 80);
    vt.feedUtf8(draw(view));
    EXPECT_EQ(vt.rowText(1), "top row");
    EXPECT_EQ(vt.rowText(21), "row twenty-one");
    EXPECT_NE(vt.rowText(22).find("needs 80x25"), std::string::npos) << vt.rowText(22);
    EXPECT_EQ(vt.rowText(23), "status: Jo Caller");
    EXPECT_EQ(vt.rowText(24), "minutes left: 42");
    EXPECT_EQ(vt.cursorY(), 5);
    EXPECT_EQ(vt.cursorX(), 3);

    // A resize to 80x25 redraws the whole screen in place, the notice gone.
    view.resize(25, 80);
    VtermScreen big(25, 80);
    big.feedUtf8(draw(view));
    EXPECT_EQ(big.rowText(23), "row twenty-three");
    EXPECT_EQ(big.rowText(24), "status: Jo Caller");
    EXPECT_EQ(big.rowText(25), "minutes left: 42");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(big.rowText(r).find("needs"), std::string::npos) << r;
}

TEST_F(ViewAtSize, LargeTerminalsHoldTheScreenAtTheTopLeft) {
    fillConsole();
    SysopView view;
    view.resize(50, 132);
    view.begin(fds_[1]);
    std::string out = readFor(fds_[0], 100, 10);
    out += draw(view);
    VtermScreen vt(50, 132);
    vt.feedUtf8(out);
    EXPECT_EQ(vt.rowText(1), "top row");
    EXPECT_EQ(vt.rowText(24), "status: Jo Caller");
    EXPECT_EQ(vt.rowText(25), "minutes left: 42");
    for (int r = 26; r <= 50; ++r) EXPECT_EQ(vt.rowText(r), "") << r;
    // The end leaves the cursor below the last line of text, which stays
    // readable; the status bar under it goes.
    view.end(fds_[1]);
    vt.feedUtf8(readFor(fds_[0], 100, 10));
    EXPECT_EQ(vt.cursorY(), 24);
    EXPECT_EQ(vt.rowText(23), "row twenty-three");
    EXPECT_EQ(vt.rowText(24), "");
}

// The fault: the end moved to the last row and scrolled, so on an 80x25
// terminal a farewell on the top row scrolled away and the screen was blank.
TEST_F(ViewAtSize, TheEndKeepsAFarewellOnTheTopRowInView) {
    console.reset();
    console.gotoXY(1, 1);
    console.write("Returning to the board..");
    console.gotoXY(1, 24);
    console.write("Bye bye!");
    for (int rows : {25, 24}) {
        SysopView view;
        view.resize(rows, 80);
        view.begin(fds_[1]);
        std::string out = readFor(fds_[0], 100, 10) + draw(view);
        view.end(fds_[1]);
        out += readFor(fds_[0], 100, 10);
        VtermScreen vt(rows, 80);
        vt.feedUtf8(out);
        vt.feedUtf8("$ prompt");
        EXPECT_EQ(vt.rowText(1), "Returning to the board..") << rows;
        EXPECT_EQ(vt.rowText(2), "$ prompt") << rows;
    }
}

TEST_F(ViewAtSize, TheCursorIsHiddenWhenItsRowIsNotShown) {
    fillConsole();
    console.gotoXY(1, 22);
    SysopView view;
    view.resize(24, 80);
    view.begin(fds_[1]);
    readFor(fds_[0], 100, 10);
    std::string out = draw(view);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

}  // namespace
