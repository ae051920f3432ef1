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
    // The chat over, the screen under it is given back whole.
    ASSERT_TRUE(waitUntil(door, sc, [&] { return !shows(sc.caller, "chat mode") && shows(sc.caller, "(Q) Quit"); }))
        << dump(sc.caller);
    // The menu's wait goes on: its hotkey still answers.
    door.sendCaller("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(board.store(), fresh);
}

// Two copies on two nodes of one store. Each copy wrote back the record it
// read at its start when it quit, so a node that sat at the menu, or had
// posted earlier, put its older record over the other node's newer posting.
// The latest confirmed posting is what stays, whatever the order of quits.
class TwoNodes : public ::testing::Test {
protected:
    void SetUp() override {
        board.doorSys("node1/DOOR.SYS", "COM1:", 60, "\r\n");
        board.doorSys("node2/DOOR.SYS", "COM2:", 60, "\r\n");
        ASSERT_EQ(board.init(), 0);
        fresh = board.store();
        a.start();
        b.start();
        ASSERT_TRUE(waitCallerScreen(a, sa, "(Q) Quit"));
        ASSERT_TRUE(waitCallerScreen(b, sb, "(Q) Quit"));
    }
    // Types a one-line posting, confirms it and waits for the main screen
    // that shows it.
    void post(DoorProcess& d, Screens& s, const std::string& text) {
        d.sendCaller("e" + text + "\r\r");
        confirm(d, s, text);
    }
    void confirm(DoorProcess& d, Screens& s, const std::string& text) {
        d.sendCaller("y");
        ASSERT_TRUE(waitUntil(d, s, [&] {
            return row(s.caller, 3).find(text) != std::string::npos && shows(s.caller, "(Q) Quit");
        })) << dump(s.caller);
    }
    void quit(DoorProcess& d) {
        d.sendCaller("q");
        ASSERT_EQ(d.waitExit(exitMs), 0);
    }
    // The store and the bulletin both hold this posting.
    void holds(const std::string& text) {
        EXPECT_EQ(board.store(), withMessage(fresh, {text}, "Jo Caller"));
        EXPECT_EQ(board.dir.read("bulletin.ans"), expectedBulletin(board, {text}, "Jo Caller"));
    }
    Board board;
    std::string fresh;
    DoorProcess a{socketCaller(board, {"/N1", "/Pnode1"}, false)};
    DoorProcess b{socketCaller(board, {"/N2", "/Pnode2"}, false)};
    Screens sa, sb;
};

TEST_F(TwoNodes, ANodeThatSatAtTheMenuQuitsWithoutUndoingAPosting) {
    post(a, sa, "from node one");
    quit(a);
    holds("from node one");
    quit(b);
    holds("from node one");
}

TEST_F(TwoNodes, AnEarlierPosterQuittingLastKeepsTheNewerPosting) {
    post(a, sa, "from node one");
    post(b, sb, "from node two");
    quit(b);
    holds("from node two");
    quit(a);
    holds("from node two");
}

TEST_F(TwoNodes, BothInTheEditorAtOnceThePostingConfirmedLastStays) {
    a.sendCaller("efrom node one");
    b.sendCaller("efrom node two");
    ASSERT_TRUE(waitCallerScreen(a, sa, "from node one"));
    ASSERT_TRUE(waitCallerScreen(b, sb, "from node two"));
    a.sendCaller("\r\r");
    b.sendCaller("\r\r");
    ASSERT_TRUE(waitCallerScreen(a, sa, "Are you sure?"));
    ASSERT_TRUE(waitCallerScreen(b, sb, "Are you sure?"));
    confirm(a, sa, "from node one");
    holds("from node one");
    confirm(b, sb, "from node two");
    holds("from node two");
    quit(b);
    quit(a);
    holds("from node two");
}

}  // namespace
