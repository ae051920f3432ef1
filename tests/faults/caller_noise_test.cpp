// A caller sending random bytes for a few seconds: the door never crashes,
// keeps the caller's screen inside 80x25, and still answers the Quit key.
#include "tests/faults/faults_support.h"

#include <chrono>
#include <random>

using namespace faults;

namespace {

// Any byte but the menu's hotkeys (E, Q) and the Enter key, so the noise
// never picks an item and the door must still be at its menu afterwards.
std::string noise(std::mt19937& rng, size_t n) {
    std::string bytes;
    while (bytes.size() < n) {
        const char b = static_cast<char>(rng() & 0xFF);
        if (b == 'e' || b == 'E' || b == 'q' || b == 'Q' || b == '\r' || b == '\n') continue;
        bytes += b;
    }
    return bytes;
}

TEST(CallerNoise, RandomBytesLeaveTheDoorAtItsMenuInsideTheScreen) {
    Board board;
    board.doorSys();
    DoorProcess door(socketCaller(board));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);

    std::mt19937 rng(20261222);
    const auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        const std::string bytes = noise(rng, 64);
        door.sendCaller(bytes);
        sent += bytes.size();
        door.pump(10);
        sc.update(door);
        ASSERT_GE(sc.caller.cursorX(), 1);
        ASSERT_LE(sc.caller.cursorX(), 80);
        ASSERT_GE(sc.caller.cursorY(), 1);
        ASSERT_LE(sc.caller.cursorY(), 25);
        ASSERT_EQ(door.waitExit(0), -1) << "the door ended on noise after " << sent << " bytes";
    }
    door.settle(200);
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0) << dump(sc.caller);
    sc.update(door);
    EXPECT_NE(door.callerOutput().find("Returning to the board.."), std::string::npos);
    EXPECT_GE(sc.caller.cursorY(), 1);
    EXPECT_LE(sc.caller.cursorY(), 25);
}

}  // namespace
