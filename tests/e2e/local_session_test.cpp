// A fresh board set up with INIT, then the sysop's local login on a terminal:
// the main screen, a posting, Quit; the files byte for byte; the status bar.
#include "tests/harness/board_session.h"

using namespace e2e;

namespace {

uint8_t fg(uint8_t attr) { return attr & 0x0F; }
uint8_t bg(uint8_t attr) { return (attr >> 4) & 0x07; }

TEST(LocalSession, FreshSetupLocalLoginPostingAndQuit) {
    Board board;
    ASSERT_EQ(board.init("bulletin.ans"), 0);
    const std::string fresh = freshRecord(board, "bulletin.ans");
    ASSERT_EQ(board.store(), fresh) << "setup mode's record";

    DoorProcess door(optionsIn(board, DoorProcess::Link::none, {"/L"}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitSysopScreen(door, sc, "local login")) << dump(sc.sysop);
    ASSERT_TRUE(waitSysopScreen(door, sc, "enter your name (or <enter> for The Sysop")) << dump(sc.sysop);
    door.sendSysop("Ann Local\r");

    // The main screen after a fresh setup: no message, no author.
    ASSERT_TRUE(waitSysopScreen(door, sc, "Answer the question!")) << dump(sc.sysop);
    ASSERT_TRUE(waitSysopScreen(door, sc, "(Q) Quit")) << dump(sc.sysop);
    const VtermScreen& s = sc.sysop;
    EXPECT_EQ(row(s, 9).substr(0, 16), "\xba    Posted by: ") << dump(s);
    EXPECT_EQ(row(s, 15).substr(27, 23), "(E) Enter a new message") << dump(s);
    EXPECT_EQ(row(s, 16).substr(27, 8), "(Q) Quit") << dump(s);
    for (int r = 3; r <= 7; ++r) EXPECT_EQ(row(s, r).substr(1, 70), std::string(70, ' ')) << "row " << r;
    // The first item carries the bar (red), the second does not.
    EXPECT_EQ(bg(s.attrAt(32, 15)), 4) << dump(s);
    EXPECT_EQ(bg(s.attrAt(32, 16)), 0);

    // The status bar: row 24 the status text, row 25 the typed name, the
    // door name, the minutes and the help reminder, all on blue.
    EXPECT_EQ(row(s, 24), " [user status] Answer the question!");
    const std::string bar = s.rowText(25, true);
    ASSERT_EQ(bar.size(), 80u);
    EXPECT_EQ(bar.substr(0, 7), " [user]");
    EXPECT_EQ(bar.substr(8, 9), "Ann Local");
    EXPECT_EQ(bar.substr(52, 6), "[time]");
    EXPECT_EQ(bar.substr(59, 3), "999");
    EXPECT_EQ(bar.substr(64, 1), "\xb3");
    EXPECT_EQ(bar.substr(66, 12), "alt-z / help");
    EXPECT_NE(bar.find("Orvo's PLOV"), std::string::npos);
    for (int c : {1, 16, 40, 80}) {
        EXPECT_EQ(bg(s.attrAt(c, 24)), 1) << "column " << c;
        EXPECT_EQ(bg(s.attrAt(c, 25)), 1) << "column " << c;
    }
    EXPECT_EQ(fg(s.attrAt(2, 24)), 8);   // bracket
    EXPECT_EQ(fg(s.attrAt(3, 24)), 15);  // "u"
    EXPECT_EQ(fg(s.attrAt(4, 24)), 7);   // "ser"
    EXPECT_EQ(fg(s.attrAt(9, 25)), 15);  // the name

    // A posting of three lines, a blank fourth, and "y".
    const std::vector<std::string> lines = {"Hello from the sysop", "a second line", "and the third"};
    door.sendSysop("e");
    ASSERT_TRUE(waitSysopScreen(door, sc, "5 lines max.")) << dump(s);
    EXPECT_EQ(row(s, 24), " [user status] Entering a new message");
    for (const auto& l : lines) door.sendSysop(l + "\r");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return row(s, 5).find(lines[2]) != std::string::npos; })) << dump(s);
    door.sendSysop("\r");
    ASSERT_TRUE(waitSysopScreen(door, sc, "Are you sure? [N]")) << dump(s);
    door.sendSysop("y");

    // The main screen again, with the new message and its author.
    ASSERT_TRUE(waitUntil(door, sc, [&] { return row(s, 9).find("Posted by: SysOp") != std::string::npos; }))
        << dump(s);
    ASSERT_TRUE(waitSysopScreen(door, sc, "(Q) Quit")) << dump(s);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(row(s, 3 + static_cast<int>(i)).substr(5, lines[i].size()), lines[i]);
    // The bulletin and the store are written at the posting, before the
    // main screen shows it.
    EXPECT_EQ(board.dir.read("bulletin.ans"), expectedBulletin(board, lines, "SysOp"));
    EXPECT_EQ(board.store(), withMessage(fresh, lines, "SysOp"));

    door.sendSysop("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    sc.update(door);
    EXPECT_NE(door.sysopOutput().find("Returning to the board.."), std::string::npos);
    EXPECT_EQ(board.store(), withMessage(fresh, lines, "SysOp"));
    EXPECT_EQ(board.dir.read("bulletin.ans"), expectedBulletin(board, lines, "SysOp"));

    termios now{};
    ASSERT_TRUE(door.sysopTermios(now));
    EXPECT_TRUE(sameModes(now, door.sysopTermiosAtStart())) << "the sysop's terminal modes restored";
}

}  // namespace

namespace {

// Keys the sysop typed ahead (a paste) beyond the key queue's 32 places were
// dropped. They wait in the terminal's buffer until the door reads them.
TEST(LocalSession, SysopKeysTypedAheadBeyondTheKeyQueueAllArrive) {
    Board board;
    ASSERT_EQ(board.init(), 0);
    DoorProcess door(optionsIn(board, DoorProcess::Link::none, {"/L"}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitSysopScreen(door, sc, "enter your name")) << dump(sc.sysop);
    door.sendSysop("\r");
    ASSERT_TRUE(waitSysopScreen(door, sc, "(Q) Quit")) << dump(sc.sysop);

    // One write: the menu key, five full lines, the confirmation and Quit.
    std::vector<std::string> lines;
    std::string keys = "e";
    for (char c = 'a'; c < 'a' + 5; ++c) {
        lines.push_back(std::string(70, c));
        keys += lines.back() + "\r";
    }
    keys += "yq";
    door.sendSysop(keys);
    ASSERT_EQ(door.waitExit(exitMs), 0) << dump(sc.sysop);
    const std::string fresh = freshRecord(board, "bulletin.ans");
    EXPECT_EQ(board.store(), withMessage(fresh, lines, "SysOp"));
}

}  // namespace
