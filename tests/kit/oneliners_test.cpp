// The example door built on the kit alone, run as boards start it: DOOR32.SYS
// with the caller's socket, callers on several nodes at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/board_session.h"
#include "tests/harness/watched_call.h"
#include "tests/harness/watcher_process.h"

using namespace e2e;

namespace {

std::string door32(int node, const std::string& alias) {
    const std::vector<std::string> lines = {"2", "5", "115200", "Test BBS", "17", "Jack Caller", alias,
                                            "50", "42", "1", std::to_string(node)};
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// A folder for the one-liners door: its configuration (DOOR32.SYS in
// node<N>/) and a DOOR32.SYS per node.
struct OneLinersBoard {
    TempDir dir;
    explicit OneLinersBoard(int nodes) {
        dir.write("oneliners.cfg", "4\nnode\nThe Sysop\nTest Board\n");
        for (int n = 1; n <= nodes; ++n)
            dir.write("node" + std::to_string(n) + "/DOOR32.SYS", door32(n, "Caller" + std::to_string(n)));
    }
    DoorProcess::Options caller(int node) const {
        DoorProcess::Options o;
        o.workDir = dir.path();
        o.binary = ORVO_ONELINERS_BINARY;
        o.args = {"/P" + dir.path() + "/node" + std::to_string(node)};
        o.link = DoorProcess::Link::socket;
        o.socketFd = 5;
        return o;
    }
};

// Adds a line as the caller of `door`, from the main menu back to it.
void addLine(DoorProcess& door, Screens& sc, const std::string& line) {
    door.sendCaller("a");
    ASSERT_TRUE(waitCallerScreen(door, sc, "Your line:")) << dump(sc.caller);
    door.sendCaller(line + "\r");
    ASSERT_TRUE(waitCallerScreen(door, sc, line)) << dump(sc.caller);
}

}  // namespace

TEST(OneLiners, TheNextCallerSeesTheLineWithItsAuthor) {
    OneLinersBoard board(1);
    {
        DoorProcess first(board.caller(1));
        first.start();
        Screens sc;
        ASSERT_TRUE(waitCallerScreen(first, sc, "(Q) Quit")) << dump(sc.caller);
        EXPECT_TRUE(shows(sc.caller, "(A) Add a one-liner")) << dump(sc.caller);
        EXPECT_TRUE(shows(sc.caller, "Nobody has left a line yet.")) << dump(sc.caller);
        addLine(first, sc, "Hello from the first caller");
        // An empty line stores nothing.
        first.sendCaller("A");
        ASSERT_TRUE(waitCallerScreen(first, sc, "Your line:")) << dump(sc.caller);
        first.sendCaller("\r");
        ASSERT_TRUE(waitCallerScreen(first, sc, "(Q) Quit")) << dump(sc.caller);
        first.sendCaller("q");
        EXPECT_EQ(first.waitExit(exitMs), 0) << first.errorOutput();
    }
    EXPECT_EQ(board.dir.read("oneliners.dat").size(), 92u) << "one record of 92 bytes";

    DoorProcess second(board.caller(1));
    second.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(second, sc, "(Q) Quit")) << dump(sc.caller);
    EXPECT_TRUE(shows(sc.caller, "Caller1: Hello from the first caller")) << dump(sc.caller);
    second.sendCaller("Q");
    EXPECT_EQ(second.waitExit(exitMs), 0);
}

// Nodes adding at the same moment each keep their line whole: the count and
// the write happen under the store's exclusive lock.
TEST(OneLiners, CallersOnSeveralNodesAtOnceLoseNoLine) {
    constexpr int nodes = 6;
    OneLinersBoard board(nodes);
    std::vector<std::unique_ptr<DoorProcess>> doors;
    std::vector<Screens> screens(nodes);
    for (int n = 1; n <= nodes; ++n) {
        doors.push_back(std::make_unique<DoorProcess>(board.caller(n)));
        doors.back()->start();
    }
    for (int i = 0; i < nodes; ++i) {
        ASSERT_TRUE(waitCallerScreen(*doors[i], screens[i], "(Q) Quit")) << dump(screens[i].caller);
        doors[i]->sendCaller("A");
        ASSERT_TRUE(waitCallerScreen(*doors[i], screens[i], "Your line:")) << dump(screens[i].caller);
        doors[i]->sendCaller("line of node " + std::to_string(i + 1));
    }
    for (auto& d : doors) d->sendCaller("\r");
    for (int i = 0; i < nodes; ++i) {
        ASSERT_TRUE(waitCallerScreen(*doors[i], screens[i], "(Q) Quit")) << dump(screens[i].caller);
        doors[i]->sendCaller("Q");
        EXPECT_EQ(doors[i]->waitExit(exitMs), 0) << doors[i]->errorOutput() << doors[i]->callerOutput();
    }
    const std::string store = board.dir.read("oneliners.dat");
    ASSERT_EQ(store.size(), 92u * nodes);
    for (int n = 1; n <= nodes; ++n) {
        const std::string line = "line of node " + std::to_string(n);
        const std::string author = "Caller" + std::to_string(n);
        bool found = false;
        for (int r = 0; r < nodes; ++r) {
            const std::string rec = store.substr(92u * r, 92);
            if (rec.substr(1, static_cast<uint8_t>(rec[0])) == author &&
                rec.substr(32, static_cast<uint8_t>(rec[31])) == line)
                found = true;
        }
        EXPECT_TRUE(found) << author << " " << line;
    }
}

// What the kit does without the door doing anything: the status bar with the
// caller, a watcher in the door's folder, and the sysop's hang-up from it.
TEST(OneLiners, AWatcherSeesTheKitDoorAndItsAltHEndsTheCall) {
    OneLinersBoard board(1);
    DoorProcess door(board.caller(1));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);

    WatcherProcess::Options o;
    o.workDir = board.dir.path();
    WatcherProcess w(o);
    w.start();
    ASSERT_TRUE(watcherShows(w, door, sc, "One-Liners")) << screenDump(w.screen()) << w.errors();
    EXPECT_TRUE(watcherShows(w, door, sc, "Jack Caller")) << "the caller on the status bar\n" << screenDump(w.screen());
    w.type("\x1b" "h");
    EXPECT_EQ(door.waitExit(exitMs), 0) << door.errorOutput();
    EXPECT_EQ(w.waitExit(exitMs), 0) << w.errors();
}
