// SIGTERM, SIGINT and SIGHUP at each of the door's waits (menu, editor,
// confirmation, More prompt) with the caller on a pty as standard
// input/output: a clean end with the stated exit code (128 + the signal;
// SIGHUP is the caller's line hanging up, so carrier lost, 10) and the
// caller pty's modes as they were at the start.
#include "tests/faults/faults_support.h"

#include <csignal>

using namespace faults;

namespace {

enum class WaitPoint { menu, editor, confirmation, morePrompt };

// Brings the door to the wait; false when it never got there.
bool reach(DoorProcess& door, Screens& sc, WaitPoint at) {
    switch (at) {
    case WaitPoint::morePrompt: return waitCallerScreen(door, sc, "More [Y/n]?");
    case WaitPoint::menu: return waitCallerScreen(door, sc, "(Q) Quit");
    case WaitPoint::editor:
        if (!waitCallerScreen(door, sc, "(Q) Quit")) return false;
        door.sendCaller("E");
        return waitCallerScreen(door, sc, "5 lines max.");
    case WaitPoint::confirmation:
        if (!waitCallerScreen(door, sc, "(Q) Quit")) return false;
        door.sendCaller("E");
        if (!waitCallerScreen(door, sc, "5 lines max.")) return false;
        door.sendCaller("a line\r\r");
        return waitCallerScreen(door, sc, "Are you sure?");
    }
    return false;
}

TEST(Signals, EachSignalAtEachWaitEndsCleanlyWithModesRestored) {
    struct Point { const char* name; WaitPoint at; };
    const Point points[] = {{"menu", WaitPoint::menu}, {"editor", WaitPoint::editor},
                            {"confirmation", WaitPoint::confirmation}, {"More prompt", WaitPoint::morePrompt}};
    struct Sig { const char* name; int number; int code; };
    const Sig signals[] = {{"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGINT", SIGINT, 128 + SIGINT}, {"SIGHUP", SIGHUP, 10}};
    for (const Point& p : points) {
        for (const Sig& s : signals) {
            SCOPED_TRACE(std::string(s.name) + " at the " + p.name);
            Board board;
            board.doorSys();
            if (p.at == WaitPoint::morePrompt) {
                std::string art;
                for (int i = 1; i <= 60; ++i) art += "art line " + std::to_string(i) + "\r\n";
                board.dir.write("orvo.ans", art);
            }
            const std::string before = board.store();
            DoorProcess::Options o;
            o.workDir = board.dir.path();
            o.link = DoorProcess::Link::stdioPty;
            DoorProcess door(o);
            door.start();
            Screens sc;
            ASSERT_TRUE(reach(door, sc, p.at)) << dump(sc.caller);
            door.settle(100);
            termios during{};
            ASSERT_TRUE(door.callerTermios(during));
            EXPECT_FALSE(sameModes(during, door.callerTermiosAtStart())) << "the door took the line raw";
            door.signal(s.number);
            EXPECT_EQ(door.waitExit(exitMs), s.code);
            termios now{};
            ASSERT_TRUE(door.callerTermios(now));
            EXPECT_TRUE(sameModes(now, door.callerTermiosAtStart())) << "the caller pty's modes restored";
            EXPECT_EQ(board.store(), before) << "no half-written store";
        }
    }
}

}  // namespace
