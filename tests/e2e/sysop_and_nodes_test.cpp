// Chat between the sysop and the caller, and two nodes on one store.
#include "tests/harness/board_session.h"

#include <filesystem>

using namespace e2e;

namespace {

uint8_t fg(uint8_t attr) { return attr & 0x0F; }

DoorProcess::Options socketCaller(const Board& board, std::vector<std::string> args, bool sysop) {
    args.push_back("/H3");
    auto o = optionsIn(board, DoorProcess::Link::socket, std::move(args), sysop);
    o.socketFd = 3;
    return o;
}

// The row and column where text stands on the screen; {0, 0} when it does not.
std::pair<int, int> find(const VtermScreen& s, const std::string& text) {
    for (int r = 1; r <= s.rows(); ++r) {
        size_t c = s.rowText(r).find(text);
        if (c != std::string::npos) return {r, static_cast<int>(c) + 1};
    }
    return {0, 0};
}

TEST(Chat, SysopStartsAndEndsItKeysFromBothEndsThenTheMenuGoesOn) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    const std::string fresh = board.store();
    DoorProcess door(socketCaller(board, {}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));

    door.sendSysop("\x1b" "c");
    ASSERT_TRUE(waitCallerScreen(door, sc, "[chat mode initiated]")) << dump(sc.caller);
    ASSERT_TRUE(waitSysopScreen(door, sc, "[chat mode initiated]")) << dump(sc.sysop);
    door.sendSysop("hi");
    ASSERT_TRUE(waitCallerScreen(door, sc, "hi")) << dump(sc.caller);
    door.sendCaller("yo");
    ASSERT_TRUE(waitCallerScreen(door, sc, "hiyo")) << dump(sc.caller);
    ASSERT_TRUE(waitSysopScreen(door, sc, "hiyo")) << dump(sc.sysop);
    // Each end's keys in its own colours, on both screens.
    for (const VtermScreen* s : {&sc.caller, &sc.sysop}) {
        auto [r, c] = find(*s, "hiyo");
        EXPECT_EQ(fg(s->attrAt(c, r)), 15);
        EXPECT_EQ(fg(s->attrAt(c + 2, r)), 7);
    }
    // The caller's Enter is a new line; a Backspace wipes the character.
    door.sendCaller("x\b\rok");
    ASSERT_TRUE(waitUntil(door, sc, [&] {
        auto [r, c] = find(sc.caller, "hiyo");
        return r > 0 && sc.caller.rowText(r, true).substr(static_cast<size_t>(c) - 1, 5) == "hiyo " &&
               row(sc.caller, r + 1).substr(0, 2) == "ok";
    })) << dump(sc.caller);

    door.sendSysop("\x1b" "c");
    ASSERT_TRUE(waitCallerScreen(door, sc, "[chat mode terminated]")) << dump(sc.caller);
    // The menu's wait goes on: its hotkey still answers.
    door.sendCaller("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(board.store(), fresh);
}

// Two copies on two nodes, both posting at once: the store holds one whole
// record, the one written back last.
class TwoNodes : public ::testing::TestWithParam<int> {};

TEST_P(TwoNodes, TheStoreHoldsTheRecordWrittenLast) {
    const int lastToQuit = GetParam();
    Board board;
    board.doorSys("node1/DOOR.SYS", "COM1:", 60, "\r\n");
    board.doorSys("node2/DOOR.SYS", "COM2:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    const std::string fresh = board.store();

    DoorProcess a(socketCaller(board, {"/N1", "/Pnode1"}, false));
    DoorProcess b(socketCaller(board, {"/N2", "/Pnode2"}, false));
    a.start();
    b.start();
    Screens sa, sb;
    ASSERT_TRUE(waitCallerScreen(a, sa, "(Q) Quit"));
    ASSERT_TRUE(waitCallerScreen(b, sb, "(Q) Quit"));
    // Both in the editor at the same time, then both confirm.
    a.sendCaller("efrom node one");
    b.sendCaller("efrom node two");
    ASSERT_TRUE(waitCallerScreen(a, sa, "from node one"));
    ASSERT_TRUE(waitCallerScreen(b, sb, "from node two"));
    a.sendCaller("\r\r");
    b.sendCaller("\r\r");
    ASSERT_TRUE(waitCallerScreen(a, sa, "Are you sure?"));
    ASSERT_TRUE(waitCallerScreen(b, sb, "Are you sure?"));
    a.sendCaller("y");
    ASSERT_TRUE(waitUntil(a, sa, [&] { return row(sa.caller, 3).find("from node one") != std::string::npos && shows(sa.caller, "(Q) Quit"); }));
    b.sendCaller("y");
    ASSERT_TRUE(waitUntil(b, sb, [&] { return row(sb.caller, 3).find("from node two") != std::string::npos && shows(sb.caller, "(Q) Quit"); }));
    // The bulletin is the posting confirmed last.
    EXPECT_EQ(board.dir.read("bulletin.ans"), expectedBulletin(board, {"from node two"}, ""));

    DoorProcess& first = lastToQuit == 2 ? a : b;
    DoorProcess& last = lastToQuit == 2 ? b : a;
    const std::string firstRecord = withMessage(fresh, {lastToQuit == 2 ? "from node one" : "from node two"}, "");
    const std::string lastRecord = withMessage(fresh, {lastToQuit == 2 ? "from node two" : "from node one"}, "");
    first.sendCaller("q");
    ASSERT_EQ(first.waitExit(exitMs), 0);
    EXPECT_EQ(board.store(), firstRecord);
    last.sendCaller("q");
    ASSERT_EQ(last.waitExit(exitMs), 0);
    const std::string store = board.store();
    EXPECT_EQ(store.size(), recordSize);
    EXPECT_EQ(store, lastRecord);
}

INSTANTIATE_TEST_SUITE_P(E2e, TwoNodes, ::testing::Values(1, 2),
                         [](const auto& info) { return "node" + std::to_string(info.param) + "QuitsLast"; });

}  // namespace
