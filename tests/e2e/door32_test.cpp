// Boards that write DOOR32.SYS: the caller's link named only by the file's
// comm type and handle (no /H, no ORVO_LINK), on an inherited socket and on
// an inherited terminal line.
#include "tests/harness/board_session.h"

#include <termios.h>

using namespace e2e;

namespace {

std::string door32(const std::string& commType, int handle, const std::string& alias) {
    const std::vector<std::string> lines = {commType, std::to_string(handle), "115200", "Test BBS 2.0", "17",
                                            "Jack Caller", alias, "50", "42", "1", "2"};
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

TEST(Door32, TelnetCallerOnTheInheritedSocketPostsUnderTheAliasWhileTheSysopWatches) {
    Board board;
    board.config("4", "drop");
    board.dir.write("drop/door32.sys", door32("2", 5, "JackH"));
    ASSERT_EQ(board.init(), 0);
    const std::string fresh = board.store();

    auto o = optionsIn(board, DoorProcess::Link::socket, {}, true);
    o.socketFd = 5;
    DoorProcess door(o);
    door.start();
    Screens sc;
    const VtermScreen& s = sc.caller;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(s);
    // The board's terminal is the sysop's: the view with the caller on its status bar.
    EXPECT_TRUE(waitSysopScreen(door, sc, "[user] Jack Caller")) << dump(sc.sysop);
    door.sendCaller("E");
    ASSERT_TRUE(waitCallerScreen(door, sc, "5 lines max.")) << dump(s);
    door.sendCaller("through door32\r\r");
    ASSERT_TRUE(waitCallerScreen(door, sc, "Are you sure? [N]")) << dump(s);
    door.sendCaller("Y");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return row(s, 9).find("Posted by: JackH") != std::string::npos; }))
        << dump(s);
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0) << door.callerOutput();
    EXPECT_EQ(board.store(), withMessage(fresh, {"through door32"}, "JackH"));
    EXPECT_EQ(board.dir.read("bulletin.ans"), expectedBulletin(board, {"through door32"}, "JackH"));
}

TEST(Door32, SerialCallerOnAnInheritedTerminalLine) {
    Board board;
    board.config("4", "node1");
    board.dir.write("node1/DOOR32.SYS", door32("1", 6, ""));
    ASSERT_EQ(board.init(), 0);

    auto o = optionsIn(board, DoorProcess::Link::inheritedPty);
    o.socketFd = 6;
    DoorProcess door(o);
    door.start();
    Screens sc;
    const VtermScreen& s = sc.caller;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(s);
    // The line was put in raw mode: a key arrives without a line end.
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0) << door.callerOutput();
    EXPECT_NE(door.callerOutput().find("Returning to the board.."), std::string::npos);
    termios now{};
    ASSERT_TRUE(door.callerTermios(now));
    EXPECT_TRUE(sameModes(now, door.callerTermiosAtStart())) << "the line's modes restored";
}

TEST(Door32, HandleThatIsNotOpenIsNamedOnTheSysopsScreen) {
    Board board;
    board.config("4", "node1");
    board.dir.write("node1/DOOR32.SYS", door32("2", 77, "JackH"));
    ASSERT_EQ(board.init(), 0);

    DoorProcess door(optionsIn(board, DoorProcess::Link::none, {}, true));
    door.start();
    Screens sc;
    EXPECT_TRUE(waitSysopScreen(door, sc, "comm handle 77 in node1\\DOOR32.SYS is not an open descriptor!"))
        << dump(sc.sysop);
    EXPECT_EQ(door.waitExit(exitMs), 5);
}

}  // namespace
