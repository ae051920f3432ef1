// A caller sending random bytes, 64 at a time for 150 rounds: the door never
// crashes, never sends the caller a cursor position beyond 25;80, keeps the
// caller's screen the same as the sysop's, and still answers the Quit key.
#include "tests/faults/faults_support.h"

#include <random>

using namespace faults;

namespace {

// The first cursor position (CSI row;column H or f) beyond row 25 or column
// 80 in the bytes, as text; empty when there is none. A terminal clamps such
// a position, so the screen alone could never show it.
std::string positionBeyondTheScreen(const std::string& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
        size_t j = i + 2;
        int values[2] = {1, 1};
        int n = 0;
        std::string digits;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
            if (bytes[j] == ';') {
                if (n < 2 && !digits.empty()) values[n] = std::stoi(digits);
                ++n;
                digits.clear();
            } else if (digits.size() < 6) {
                digits += bytes[j];
            }
            ++j;
        }
        if (n < 2 && !digits.empty()) values[n] = std::stoi(digits);
        if (j < bytes.size() && (bytes[j] == 'H' || bytes[j] == 'f') && (values[0] > 25 || values[1] > 80))
            return bytes.substr(i + 1, j - i);
        i = j;
    }
    return "";
}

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
    DoorProcess door(socketCaller(board, {"/H3"}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);

    // The same bytes on every run and machine, so a failure repeats.
    std::mt19937 rng(20261222);
    size_t sent = 0;
    for (int round = 0; round < 150; ++round) {
        const std::string bytes = noise(rng, 64);
        door.sendCaller(bytes);
        sent += bytes.size();
        door.pump(10);
        ASSERT_EQ(door.waitExit(0), -1) << "the door ended on noise after " << sent << " bytes";
    }
    door.settle(200);
    EXPECT_EQ(positionBeyondTheScreen(door.callerOutput()), "");
    // The caller sees what the sysop sees above the status bar.
    sc.update(door);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(e2e::row(sc.caller, r), e2e::row(sc.sysop, r)) << "row " << r;
    EXPECT_EQ(sc.caller.cursorX(), sc.sysop.cursorX());
    EXPECT_EQ(sc.caller.cursorY(), sc.sysop.cursorY());
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0) << dump(sc.caller);
    sc.update(door);
    EXPECT_NE(door.callerOutput().find("Returning to the board.."), std::string::npos);
    EXPECT_EQ(positionBeyondTheScreen(door.callerOutput()), "");
}

}  // namespace
