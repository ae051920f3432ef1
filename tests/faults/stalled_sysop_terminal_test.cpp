// The sysop's terminal stops taking bytes (a hung terminal program, a
// stalled remote login) while the door draws on it: a signal from the board
// still ends the door, with the terminal's modes put back.
#include "tests/faults/faults_support.h"

#include <csignal>
#include <fstream>
#include <sys/syscall.h>

using namespace faults;

namespace {

// Whether the process sits in a write to descriptor fd.
bool blockedWriting(pid_t pid, int fd) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, first;
    return static_cast<bool>(in >> number >> first) && number == std::to_string(SYS_write) &&
           first == "0x" + std::to_string(fd);
}

// Fault: the view's write went on after the signal's interruption and
// blocked again, so the door sat in it for ever (the board could only kill
// it, leaving the terminal raw).
TEST(StalledSysopTerminal, TheBoardsSignalStillEndsTheDoorWithTheModesBack) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        Board board;
        board.doorSys();
        DoorProcess door(socketCaller(board, {"/H3"}, true));
        door.start();
        Screens sc;
        ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
        // Each new size is a whole redraw; the sysop's terminal is read no more.
        bool blocked = false;
        for (int i = 0; i < 2000 && !blocked; ++i) {
            door.resizeSysop(i % 2 ? 25 : 40, i % 2 ? 80 : 132);
            usleep(2000);
            blocked = blockedWriting(door.pid(), 0) || blockedWriting(door.pid(), 1);
        }
        ASSERT_TRUE(blocked) << "the sysop's terminal never filled";
        door.signal(sig);
        EXPECT_EQ(door.waitExitUnread(5000), 128 + sig) << door.errorOutput();
        termios now{};
        ASSERT_TRUE(door.sysopTermios(now));
        EXPECT_TRUE(sameModes(now, door.sysopTermiosAtStart())) << "the sysop's terminal's modes put back";
    }
}

}  // namespace
