// A caller who stops reading while the door draws a large art: the door's
// output waits for room on the link, and the caller's time limit still ends
// the call there, on a socket and on a pty. A caller who reads late still
// gets every byte.
#include "tests/faults/faults_support.h"

#include <poll.h>

using namespace faults;

namespace {

// 4 MiB of art without line feeds (so no More prompt), far more than a
// socket's or a pty's buffers hold.
std::string largeArt() {
    std::string art = "\x1b[2J";
    const char shades[4] = {'\xb0', '\xb1', '\xb2', '\xdb'};
    for (size_t i = 0; art.size() < (4u << 20); ++i) {
        if (i % 79 == 0) art += "\x1b[" + std::to_string(i / 79 % 24 + 1) + ";1H";
        art += shades[i % 4];
    }
    return art;
}

// A caller with no time left who never reads held the node for ever: the
// door sat in its output wait, where the time limit was never looked at.
TEST(StalledCaller, TimeLimitEndsTheCallWhileOutputWaitsForRoom) {
    for (DoorProcess::Link link : {DoorProcess::Link::socket, DoorProcess::Link::stdioPty}) {
        SCOPED_TRACE(link == DoorProcess::Link::socket ? "socket" : "pty");
        Board board;
        board.dir.write("orvo.ans", largeArt());
        board.e2e::Board::doorSys("DOOR.SYS", "COM1:", 0, "\r\n");
        DoorProcess door(e2e::optionsIn(board, link, link == DoorProcess::Link::socket
                                                         ? std::vector<std::string>{"/H3"}
                                                         : std::vector<std::string>{}));
        door.start();
        EXPECT_EQ(door.waitExitUnread(exitMs), 0) << "time up ends the call";
    }
}

// The stall's bounds must not cost a reading caller anything: one who pauses
// for a while and then reads gets the whole art and the menu after it.
TEST(StalledCaller, CallerReadingLateGetsEveryByte) {
    for (DoorProcess::Link link : {DoorProcess::Link::socket, DoorProcess::Link::stdioPty}) {
        SCOPED_TRACE(link == DoorProcess::Link::socket ? "socket" : "pty");
        Board board;
        const std::string art = largeArt();
        board.dir.write("orvo.ans", art);
        board.doorSys();
        DoorProcess door(e2e::optionsIn(board, link, link == DoorProcess::Link::socket
                                                         ? std::vector<std::string>{"/H3"}
                                                         : std::vector<std::string>{}));
        door.start();
        poll(nullptr, 0, 1500);  // not reading
        ASSERT_TRUE(door.waitCaller("Quit", waitMs)) << "the menu after the art";
        const std::string& got = door.callerOutput();
        EXPECT_NE(got.find(art.substr(4)), std::string::npos) << "the art whole, in order";
        door.sendCaller("Q");
        EXPECT_EQ(door.waitExit(exitMs), 0);
    }
}

}  // namespace
