// The sysop watching a call with `orvo --attach`: the door on a socket link
// with nobody at its terminal, watchers on ptys of their own.
#include "tests/harness/board_session.h"
#include "tests/harness/other_user.h"
#include "tests/harness/watched_call.h"
#include "tests/harness/watcher_process.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sys/syscall.h>
#include <thread>
#include <tuple>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;

namespace {

DoorProcess::Options socketCaller(const Board& board, std::vector<std::string> args = {}) {
    args.push_back("/H3");
    auto o = optionsIn(board, DoorProcess::Link::socket, std::move(args), false);
    o.socketFd = 3;
    return o;
}

WatcherProcess::Options watcherIn(const Board& board, int rows = 25, int columns = 80) {
    WatcherProcess::Options o;
    o.workDir = board.dir.path();
    o.rows = rows;
    o.columns = columns;
    return o;
}

bool watcherShowsWithin(WatcherProcess& w, DoorProcess& door, const std::string& text, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        for (int r = 1; r <= w.screen().rows(); ++r)
            if (w.screen().rowText(r).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        w.pump(10);
        door.pump(5);
    }
}

// A caller who sends without pause at bytesPerSecond, in slices of 10 ms,
// from a thread of its own; what the link took is counted.
class Flood {
public:
    Flood(int fd, const std::string& pattern, std::size_t bytesPerSecond)
        : thread_([this, fd, pattern, bytesPerSecond] {
              std::string slice;
              while (slice.size() < bytesPerSecond / 100) slice += pattern;
              auto next = std::chrono::steady_clock::now();
              while (!stop_) {
                  std::size_t off = 0;
                  while (off < slice.size() && !stop_) {
                      ssize_t n = ::send(fd, slice.data() + off, slice.size() - off, MSG_DONTWAIT | MSG_NOSIGNAL);
                      if (n > 0) {
                          off += static_cast<std::size_t>(n);
                          sent_ += static_cast<std::size_t>(n);
                      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                          return;  // the door has gone
                      } else {
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      }
                  }
                  next += std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(next);
              }
          }) {}
    ~Flood() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::size_t sent() const { return sent_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

struct Call {
    Board board;
    DoorProcess door;
    Screens sc;
    explicit Call(int minutes = 60) : door((prepare(board, minutes), socketCaller(board))) {
        door.start();
    }
    static void prepare(Board& b, int minutes) {
        b.doorSys("DOOR.SYS", "COM1:", minutes, "\r\n");
        if (b.init() != 0) throw std::runtime_error("setup failed");
    }
};

// A call at the menu and one watcher that shows it.
struct WatchedCall {
    Call call;
    WatcherProcess w{watcherIn(call.board)};
    ::testing::AssertionResult atTheMenu() {
        if (!waitCallerScreen(call.door, call.sc, "(Q) Quit")) return ::testing::AssertionFailure() << "no menu at the caller";
        w.start();
        if (!watcherShows(w, call.door, call.sc, "(Q) Quit"))
            return ::testing::AssertionFailure() << "no menu at the watcher: " << w.errors();
        return ::testing::AssertionSuccess();
    }
};

TEST(Attach, AWatcherSeesTheCallChatsBothWaysAndDetachesLeavingTheCallAlone) {
    Call call;
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "(Q) Quit"));

    WatcherProcess w(watcherIn(call.board));
    w.start();
    ASSERT_TRUE(watcherShows(w, call.door, call.sc, "(Q) Quit")) << screenDump(w.screen()) << w.errors();
    // The status bar with the caller's name, on the view's last two rows.
    bool nameOnBar = w.screen().rowText(24).find("Jo Caller") != std::string::npos ||
                     w.screen().rowText(25).find("Jo Caller") != std::string::npos;
    EXPECT_TRUE(nameOnBar) << screenDump(w.screen());

    // Alt-C from the watcher is the local keyboard's: chat both ways.
    w.type("\x1b" "c");
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "[chat mode initiated]")) << dump(call.sc.caller);
    ASSERT_TRUE(watcherShows(w, call.door, call.sc, "[chat mode initiated]")) << screenDump(w.screen());
    w.type("hi");
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "hi")) << dump(call.sc.caller);
    call.door.sendCaller("yo");
    ASSERT_TRUE(watcherShows(w, call.door, call.sc, "hiyo")) << screenDump(w.screen());
    // The watcher's typing in the sysop's colour, the caller's in the caller's.
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "hiyo")) << dump(call.sc.caller);
    for (int r = 1; r <= 25; ++r) {
        std::size_t c = call.sc.caller.rowText(r).find("hiyo");
        if (c == std::string::npos) continue;
        EXPECT_EQ(call.sc.caller.attrAt(static_cast<int>(c) + 1, r) & 0x0F, 15);
        EXPECT_EQ(call.sc.caller.attrAt(static_cast<int>(c) + 3, r) & 0x0F, 7);
    }
    // Control bytes from the caller reach the watcher's terminal as glyphs only.
    call.door.sendCaller("" "c!");
    ASSERT_TRUE(watcherShows(w, call.door, call.sc, "!")) << screenDump(w.screen());
    const std::string& out = w.output();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b) {
            EXPECT_EQ(out[i + 1], '[') << "only CSI sequences of the view itself, at " << i;
        } else if (b < 0x20) {
            EXPECT_TRUE(b == '\r' || b == '\n' || b == '\a') << "raw control byte " << int(b) << " at " << i;
        }
    }
    w.type("\x1b" "c");
    // The chat over, the screen under it is given back whole.
    ASSERT_TRUE(waitUntil(call.door, call.sc, [&] { return !shows(call.sc.caller, "chat mode") && shows(call.sc.caller, "(Q) Quit"); }))
        << dump(call.sc.caller);

    // Ctrl-] detaches: 0, the terminal as it was, the call goes on.
    w.type("\x1d");
    EXPECT_EQ(w.waitExit(exitMs), 0) << w.errors();
    termios before, after;
    w.termiosAtStart(before);
    ASSERT_TRUE(w.termiosNow(after));
    EXPECT_TRUE(sameModes(before, after));
    call.door.sendCaller("q");
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "Returning to the board..")) << dump(call.sc.caller);
    EXPECT_EQ(call.door.waitExit(exitMs), 0);
}

TEST(Attach, SeveralWatchersAKilledOneNeverHurtsTheCallAndAllSeeTheEnd) {
    Call call;
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "(Q) Quit"));
    WatcherProcess a(watcherIn(call.board)), killed(watcherIn(call.board)), stopped(watcherIn(call.board));
    a.start();
    killed.start();
    stopped.start();
    ASSERT_TRUE(watcherShows(a, call.door, call.sc, "(Q) Quit")) << a.errors();
    ASSERT_TRUE(watcherShows(killed, call.door, call.sc, "(Q) Quit")) << killed.errors();
    ASSERT_TRUE(watcherShows(stopped, call.door, call.sc, "(Q) Quit")) << stopped.errors();
    killed.signal(SIGKILL);
    EXPECT_EQ(killed.waitExit(exitMs), 128 + SIGKILL);
    stopped.signal(SIGSTOP);  // reads nothing from here on

    // The caller's session goes on: the screen still answers its keys.
    call.door.sendCaller("q");
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "Returning to the board..")) << dump(call.sc.caller);
    EXPECT_EQ(call.door.waitExit(exitMs), 0);
    // The watcher still there shows the door's last screen, then ends.
    EXPECT_EQ(a.waitExit(exitMs), 0) << a.errors();
    EXPECT_TRUE(a.waitScreen("Returning to the board..", 100)) << screenDump(a.screen());
    stopped.signal(SIGCONT);
    stopped.waitExit(exitMs);
}

TEST(Attach, AHangUpFromTheWatcherEndsTheCallAndTheWatcher) {
    WatchedCall t;
    ASSERT_TRUE(t.atTheMenu());
    Call& call = t.call;
    WatcherProcess& w = t.w;
    w.type("\x1b" "h");
    EXPECT_EQ(call.door.waitExit(exitMs), 0);
    EXPECT_EQ(w.waitExit(exitMs), 0) << w.errors();
}

// The fault: a caller who kept sending held the door on the link (a read
// and polls for every byte, the attach socket never looked at): the
// watchers' screens stood still and a watcher's Alt-H did nothing for as
// long as the flood lasted.
TEST(Attach, ACallerFloodingTheLineEditorLeavesTheWatchersScreenAndKeysWorking) {
    WatchedCall t;
    ASSERT_TRUE(t.atTheMenu());
    Call& call = t.call;
    WatcherProcess& w = t.w;
    call.door.sendCaller("E");
    ASSERT_TRUE(watcherShowsWithin(w, call.door, "Blank to quit", waitMs)) << screenDump(w.screen());

    // A character and its Backspace: the editor echoes both and never ends.
    constexpr std::size_t rate = 1u << 20;
    Flood flood(call.door.callerFd(), "x\b", rate);
    watcherShowsWithin(w, call.door, "no such text", 1000);  // the flood is on
    const std::size_t before = flood.sent();

    // The watcher's keys act and its screen follows within the usual time:
    // Alt-Z puts the key help on the status bar and takes it away again.
    w.type("\x1b" "z");
    EXPECT_TRUE(watcherShowsWithin(w, call.door, "alt-k / kick", 3000)) << screenDump(w.screen());
    w.type("\x1b" "z");
    EXPECT_TRUE(watcherShowsWithin(w, call.door, "[time]", 3000)) << screenDump(w.screen());
    // The door kept taking the flood meanwhile.
    EXPECT_GT(before, 0u);
    EXPECT_GT(flood.sent(), before);

    // Alt-H hangs the call up in the middle of it.
    w.type("\x1b" "h");
    EXPECT_EQ(call.door.waitExit(3000), 0) << "the call hung up within the usual time";
    flood.stop();
    EXPECT_EQ(w.waitExit(exitMs), 0) << w.errors();
}

// A watcher's terminal that sends Meta as the eighth bit, or as that byte's
// UTF-8 form (stock xterm's Alt-C is "ã"), gave nothing for the sysop's Alt
// keys; F1 and Page Up typed ";" and "I" at the caller.
TEST(Attach, AltAsTheEighthBitOrItsUtf8FormActsAndF1TypesNothing) {
    WatchedCall t;
    ASSERT_TRUE(t.atTheMenu());
    Call& call = t.call;
    WatcherProcess& w = t.w;
    w.type("\xc3\xa3");  // Alt-C as UTF-8
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "[chat mode initiated]")) << dump(call.sc.caller);
    w.type("\x1bOP\x1b[5~ok");
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "ok")) << dump(call.sc.caller);
    for (int r = 1; r <= 25; ++r) {
        if (call.sc.caller.rowText(r).find("ok") != std::string::npos) {
            EXPECT_EQ(call.sc.caller.rowText(r).find(";I"), std::string::npos) << dump(call.sc.caller);
        }
    }
    w.type("\xe3");  // Alt-C as one byte
    // The chat over, the screen under it is given back whole.
    ASSERT_TRUE(waitUntil(call.door, call.sc, [&] { return !shows(call.sc.caller, "chat mode") && shows(call.sc.caller, "(Q) Quit"); }))
        << dump(call.sc.caller);
    w.type("\xeb");  // Alt-K as one byte
    EXPECT_EQ(call.door.waitExit(exitMs), 69);
    EXPECT_EQ(w.waitExit(exitMs), 0) << w.errors();
}

// Processes that connect to a door's socket and close again at once, in a
// loop, each in a child of its own; killed when this ends.
struct ConnectCloseLoops {
    std::vector<pid_t> pids;
    ConnectCloseLoops(const std::string& socketPath, int count) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (;;) {
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    if (fd < 0) continue;
                    (void)!::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
                    ::close(fd);
                }
            }
            if (pid > 0) pids.push_back(pid);
        }
    }
    ~ConnectCloseLoops() {
        for (pid_t pid : pids) ::kill(pid, SIGKILL);
        for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
    }
};

// The fault: eight processes of the door's user connecting to the watchers'
// socket and closing again in a loop held the door in taking them one after
// another: most of a caller's keys were not echoed within seconds.
TEST(Attach, AConnectAndCloseLoopAtTheSocketNeverStallsTheCall) {
    Call call;
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "(Q) Quit"));
    call.door.sendCaller("E");
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "Blank to quit")) << dump(call.sc.caller);
    ASSERT_TRUE(call.board.dir.exists(".orvo-attach/node1"));
    ConnectCloseLoops loops(call.board.dir.path() + "/.orvo-attach/node1", 8);
    ASSERT_EQ(loops.pids.size(), 8u);
    call.door.pump(300);  // the loops are on

    const std::string keys = "abcdefghijklmno";
    int late = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        call.door.sendCaller(keys.substr(i, 1));
        if (!waitCallerScreen(call.door, call.sc, keys.substr(0, i + 1), 3000)) ++late;
    }
    EXPECT_EQ(late, 0) << "keys not echoed within 3 s: " << late << " of " << keys.size() << "\n"
                       << dump(call.sc.caller);
    call.door.signal(SIGTERM);
    EXPECT_EQ(call.door.waitExit(exitMs), 128 + SIGTERM);
}

// The other sysop keys from a watcher: Alt-K kicks the caller with the
// door's kick code, Alt-Z shows the key help on the status bar and takes it
// away again.
TEST(Attach, KickAndKeyHelpFromTheWatcher) {
    WatchedCall t;
    ASSERT_TRUE(t.atTheMenu());
    Call& call = t.call;
    WatcherProcess& w = t.w;
    w.type("\x1b" "z");
    EXPECT_TRUE(watcherShows(w, call.door, call.sc, "alt-k / kick")) << w.errors();
    w.type("\x1b" "z");
    EXPECT_TRUE(watcherShows(w, call.door, call.sc, "[time]")) << w.errors();
    w.type("\x1b" "k");
    EXPECT_EQ(call.door.waitExit(exitMs), 69);
    EXPECT_EQ(w.waitExit(exitMs), 0) << w.errors();
}

// A door whose node came from its DOOR.SYS listened for watchers as node 1:
// `--attach 2` found nothing, and two such nodes in one folder collided.
TEST(Attach, EachNodeNamedByItsDropFileIsWatchedUnderThatNode) {
    Board board;
    for (const char* node : {"2", "3"}) {
        auto lines = doorSysLines("COM1:", 60, std::string("Caller of node ") + node);
        lines[3] = node;
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        board.dir.write(std::string("node") + node + "/DOOR.SYS", text);
    }
    ASSERT_EQ(board.init(), 0);
    DoorProcess two(socketCaller(board, {"/Pnode2\\"}));
    DoorProcess three(socketCaller(board, {"/Pnode3\\"}));
    Screens twoScreens, threeScreens;
    two.start();
    three.start();
    ASSERT_TRUE(waitCallerScreen(two, twoScreens, "(Q) Quit"));
    ASSERT_TRUE(waitCallerScreen(three, threeScreens, "(Q) Quit"));
    for (auto [node, door, screens] : {std::tuple{"2", &two, &twoScreens}, std::tuple{"3", &three, &threeScreens}}) {
        SCOPED_TRACE(std::string("node ") + node);
        auto o = watcherIn(board);
        o.args = {"--attach", node};
        WatcherProcess w(o);
        w.start();
        EXPECT_TRUE(watcherShows(w, *door, *screens, std::string("Caller of node ") + node)) << w.errors();
        w.type("\x1d");  // Ctrl-]: detach
        EXPECT_EQ(w.waitExit(exitMs), 0) << w.errors();
    }
    for (DoorProcess* door : {&two, &three}) {
        door->sendCaller("Q");
        EXPECT_EQ(door->waitExit(exitMs), 0);
    }
}

// A door killed outright leaves its socket behind; its watcher says the door
// went away, and the next door on the node takes the socket over.
TEST(Attach, AKilledDoorsSocketIsTakenOverByTheNextDoor) {
    Call first;
    ASSERT_TRUE(waitCallerScreen(first.door, first.sc, "(Q) Quit"));
    WatcherProcess w(watcherIn(first.board));
    w.start();
    ASSERT_TRUE(watcherShows(w, first.door, first.sc, "(Q) Quit")) << w.errors();
    first.door.signal(SIGKILL);
    EXPECT_EQ(first.door.waitExit(exitMs), 128 + SIGKILL);
    EXPECT_EQ(w.waitExit(exitMs), 1);
    EXPECT_NE(w.errors().find("the door went away"), std::string::npos) << w.errors();
    termios before, after;
    w.termiosAtStart(before);
    ASSERT_TRUE(w.termiosNow(after));
    EXPECT_TRUE(sameModes(before, after));

    DoorProcess next(socketCaller(first.board));
    next.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(next, sc, "(Q) Quit"));
    WatcherProcess again(watcherIn(first.board));
    again.start();
    ASSERT_TRUE(watcherShows(again, next, sc, "(Q) Quit")) << again.errors();
    next.sendCaller("q");
    EXPECT_EQ(next.waitExit(exitMs), 0);
    EXPECT_EQ(again.waitExit(exitMs), 0);
}

// A board whose art is 2 MiB of numbered screens, its door on a socket
// caller who reads nothing yet, and a watcher that has shown the art.
struct LongArtWatched {
    Board board;
    std::string art;
    std::optional<DoorProcess> door;
    std::optional<WatcherProcess> w;
    ::testing::AssertionResult start() {
        board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
        if (board.init() != 0) return ::testing::AssertionFailure() << "setup failed";
        art = numberedScreensArt();
        board.dir.write("orvo.ans", art);
        door.emplace(socketCaller(board));
        door->start();
        for (int i = 0; i < 500 && !board.dir.exists(".orvo-attach/node1"); ++i) usleep(10000);
        w.emplace(watcherIn(board));
        w->start();
        if (!w->waitScreen("screen ", waitMs))
            return ::testing::AssertionFailure() << screenDump(w->screen()) << w->errors();
        return ::testing::AssertionSuccess();
    }
    void end() {
        door->signal(SIGTERM);
        EXPECT_EQ(door->waitExit(exitMs), 128 + SIGTERM);
        EXPECT_EQ(w->waitExit(exitMs), 0) << w->errors();
    }
};

// The fault: while a long art waited for a slow caller, the door sat in the
// link's own wait, and a watcher was neither taken nor sent anything until
// the caller had read it all.
TEST(Attach, AWatcherFollowsALongOutputToACallerWhoDoesNotRead) {
    LongArtWatched t;
    EXPECT_TRUE(t.start());
    t.end();
}

// The watchers' screen comes from the local screen, which draws the art
// after the caller has it, when an update may go to them (every 40 ms) and
// no more often. The fault this keeps away: a held backlog that no wait
// drew, so the watcher saw the art's first screen and then its end.
TEST(Attach, AWatcherFollowsAnArtTheCallerTakesSlowly) {
    LongArtWatched t;
    ASSERT_TRUE(t.start());
    WatcherProcess& w = *t.w;
    auto shownScreen = [&] { return screenNumberIn(w.screen().rowText(1)); };
    const int first = shownScreen();
    // The caller takes 64 KiB every 50 ms, less than half the art in all.
    std::size_t taken = 0;
    const int shown = takeSlowlyUntilPast(
        t.door->callerFd(), t.art.size() / 2, first, [&](int ms) { w.pump(ms); }, shownScreen, taken);
    EXPECT_GT(shown, first + 1) << "the watcher still shows screen " << shown << " after the caller took " << taken
                                << " bytes\n"
                                << screenDump(w.screen());
    t.end();
}

// The fault: with no terminal of its own the door never gave a watcher's
// lone ESC its time-out (and woke at once in a loop meanwhile), so ESC and
// a "c" typed much later became Alt-C and opened chat.
TEST(Attach, ALoneEscFromAWatcherIsTheEscKey) {
    WatchedCall t;
    ASSERT_TRUE(t.atTheMenu());
    Call& call = t.call;
    WatcherProcess& w = t.w;
    w.type("\x1b");
    for (int i = 0; i < 10; ++i) {
        w.pump(20);
        call.door.pump(20);
    }
    w.type("c");
    for (int i = 0; i < 25; ++i) {
        w.pump(20);
        call.door.pump(20);
    }
    call.sc.update(call.door);
    EXPECT_FALSE(shows(call.sc.caller, "[chat mode initiated]")) << dump(call.sc.caller);
    call.door.sendCaller("q");
    EXPECT_EQ(call.door.waitExit(exitMs), 0);
    EXPECT_EQ(w.waitExit(exitMs), 0);
}

TEST(Attach, WithoutADoorOnTheNodeTheWatcherSaysSo) {
    Board board;
    for (const auto& args : std::vector<std::vector<std::string>>{{"--attach"}, {"--attach", "2"}}) {
        WatcherProcess::Options o = watcherIn(board);
        o.args = args;
        WatcherProcess w(o);
        w.start();
        EXPECT_EQ(w.waitExit(exitMs), 1);
        EXPECT_NE(w.errors().find("no door runs on this node"), std::string::npos) << w.errors();
        EXPECT_NE(w.errors().find(args.size() == 1 ? "node 1" : "node 2"), std::string::npos) << w.errors();
    }
    WatcherProcess::Options bad = watcherIn(board);
    bad.args = {"--attach", "x1"};
    WatcherProcess w(bad);
    w.start();
    EXPECT_EQ(w.waitExit(exitMs), 1);
    EXPECT_NE(w.errors().find("usage"), std::string::npos) << w.errors();
}

// Another user on the machine cannot reach the door's socket; the call does
// not notice.
TEST(Attach, AnotherUserIsRefused) {
    Call call;
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "(Q) Quit"));
    ASSERT_EQ(::chmod(call.board.dir.path().c_str(), 0755), 0);
    std::string whyNot;
    if (!canRunAsOtherUser(orvoBinary(), call.board.dir.path(), whyNot)) GTEST_SKIP() << whyNot;
    WatcherProcess::Options o = watcherIn(call.board);
    o.uid = otherUserId;
    WatcherProcess other(o);
    other.start();
    EXPECT_EQ(other.waitExit(exitMs), 1);
    EXPECT_NE(other.errors().find("only the user the door runs as may attach"), std::string::npos) << other.errors();
    call.door.sendCaller("q");
    EXPECT_EQ(call.door.waitExit(exitMs), 0);
}

TEST(Attach, AShortWatcherTerminalKeepsTheStatusBarAndAResizeRedraws) {
    Call call;
    ASSERT_TRUE(waitCallerScreen(call.door, call.sc, "(Q) Quit"));
    WatcherProcess w(watcherIn(call.board, 24, 80));
    w.start();
    ASSERT_TRUE(watcherShows(w, call.door, call.sc, "Jo Caller")) << screenDump(w.screen());
    EXPECT_NE(w.screen().rowText(22).find("needs 80x25"), std::string::npos) << screenDump(w.screen());
    bool barAtBottom = w.screen().rowText(23).find("Jo Caller") != std::string::npos ||
                       w.screen().rowText(24).find("Jo Caller") != std::string::npos;
    EXPECT_TRUE(barAtBottom) << screenDump(w.screen());

    w.resize(50, 132);
    ASSERT_TRUE(watcherShows(w, call.door, call.sc, "(Q) Quit")) << screenDump(w.screen());
    for (int r = 1; r <= 50; ++r) EXPECT_EQ(w.screen().rowText(r).find("needs 80x25"), std::string::npos) << r;
    bool barOnRows24And25 = w.screen().rowText(24).find("Jo Caller") != std::string::npos ||
                            w.screen().rowText(25).find("Jo Caller") != std::string::npos;
    EXPECT_TRUE(barOnRows24And25) << screenDump(w.screen());
    w.type("\x1d");
    EXPECT_EQ(w.waitExit(exitMs), 0);
    call.door.sendCaller("q");
    EXPECT_EQ(call.door.waitExit(exitMs), 0);
}

}  // namespace

namespace {

// Whether the process sits in a write to its standard output (the first
// field of /proc/PID/syscall is the call's number, the second its first
// argument).
bool blockedWritingItsTerminal(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, fd;
    return static_cast<bool>(in >> number >> fd) && number == std::to_string(SYS_write) && fd == "0x1";
}

}  // namespace

// Fault: a watcher whose terminal stopped taking bytes (a hung terminal
// program, a stalled remote login) sat in its write for ever and ignored
// SIGTERM and SIGHUP. It ends on both with the signal's code, the
// terminal's modes put back; the call goes on.
TEST(Attach, AWatcherWhoseTerminalStopsTakingBytesEndsOnTermAndHangUp) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        WatchedCall t;
        ASSERT_TRUE(t.atTheMenu());
        WatcherProcess& w = t.w;
        // Each new size is a whole redraw; nobody reads the terminal now.
        bool blocked = false;
        for (int i = 0; i < 2000 && !blocked; ++i) {
            w.resize(i % 2 ? 25 : 40, i % 2 ? 80 : 132);
            usleep(2000);
            blocked = blockedWritingItsTerminal(w.pid());
        }
        ASSERT_TRUE(blocked) << "the watcher's terminal never filled";
        w.signal(sig);
        EXPECT_EQ(w.waitExitUnread(5000), 128 + sig) << w.errors();
        termios before, after;
        w.termiosAtStart(before);
        ASSERT_TRUE(w.termiosNow(after));
        EXPECT_TRUE(sameModes(before, after)) << "the terminal's modes put back";
        t.call.door.sendCaller("q");
        EXPECT_EQ(t.call.door.waitExit(exitMs), 0);
    }
}
