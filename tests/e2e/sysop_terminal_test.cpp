// The sysop's own terminal: every ending seen before the terminal is given
// back, any terminal size, and the errors in the board's log.
#include "tests/harness/board_session.h"
#include "tests/harness/watcher_process.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/unique_fd.h"

using namespace e2e;

namespace {

// The sysop's terminal after the door ended and the shell wrote its prompt.
std::unique_ptr<VtermScreen> finalScreen(const DoorProcess& door) {
    auto s = std::make_unique<VtermScreen>(25, 80);
    s->feedUtf8(door.sysopOutput());
    s->feedUtf8("$ ");
    return s;
}

int rowOf(const VtermScreen& s, const std::string& text) {
    for (int r = 1; r <= s.rows(); ++r)
        if (s.rowText(r).find(text) != std::string::npos) return r;
    return 0;
}

struct Ending {
    const char* what;
    std::function<void(Board&)> prepare;
    std::vector<std::string> args;
    std::function<void(DoorProcess&, Screens&)> act;  // after the start
    int code;
    std::vector<std::string> seen;  // texts on the screen above the prompt, in this order
};

void login(DoorProcess& door, Screens& sc) {
    ASSERT_TRUE(waitSysopScreen(door, sc, "enter your name")) << dump(sc.sysop);
    door.sendSysop("\r");
    ASSERT_TRUE(waitSysopScreen(door, sc, "(Q) Quit")) << dump(sc.sysop);
}

// The sysop's terminal is drawn from the local screen, which draws the art
// after the caller has it. The fault this keeps away: while a caller took a
// long art slowly, the sysop's view stood on the screen it had drawn first,
// and art to a fast caller waited for the view at every wait of the link.
TEST(SysopView, FollowsAnArtTheCallerTakesSlowly) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    const std::string art = numberedScreensArt();
    board.dir.write("orvo.ans", art);
    auto options = optionsIn(board, DoorProcess::Link::socket, {"/H3"}, true);
    options.socketFd = 3;
    DoorProcess door(options);
    door.start();  // the caller reads nothing for now
    VtermScreen view(25, 80);
    std::size_t fed = 0;
    auto shownScreen = [&] {
        view.feedUtf8(door.sysopOutput().substr(fed));
        fed = door.sysopOutput().size();
        const int row = rowOf(view, "screen ");
        return row == 0 ? 0 : screenNumberIn(view.rowText(row));
    };
    int first = 0;
    for (int i = 0; i < 200 && first == 0; ++i) {
        door.pumpSysop(20);
        first = shownScreen();
    }
    ASSERT_GT(first, 0) << door.errorOutput();
    // The caller takes 64 KiB every 50 ms, less than half the art in all.
    std::size_t taken = 0;
    const int shown = takeSlowlyUntilPast(
        door.callerFd(), art.size() / 2, first, [&](int ms) { door.pumpSysop(ms); }, shownScreen, taken);
    EXPECT_GT(shown, first + 1) << "the sysop's view still shows screen " << shown << " after the caller took "
                                << taken << " bytes";
    door.signal(SIGTERM);
    EXPECT_EQ(door.waitExit(exitMs), 128 + SIGTERM);
}

// The fault: the farewell and every start-up error were drawn, then the
// closing line feed on the bottom row scrolled the top rows away (and the
// errors before the view existed were never drawn at all); the shell's
// prompt came up under a blank screen.
TEST(EveryEnding, TheLastScreenStaysReadableAboveThePrompt) {
    const auto setUp = [](Board& b) { ASSERT_EQ(b.init(), 0); };
    const Ending endings[] = {
        {"Quit and the farewell", setUp, {"/L"},
         [](DoorProcess& d, Screens& sc) {
             login(d, sc);
             d.sendSysop("q");
         },
         0, {"Returning to the board.."}},
        {"Alt-H", setUp, {"/L"},
         [](DoorProcess& d, Screens& sc) {
             login(d, sc);
             d.sendSysop("\x1b" "h");
         },
         0, {"(E) Enter a new message", "(Q) Quit"}},
        {"Alt-K", setUp, {"/L"},
         [](DoorProcess& d, Screens& sc) {
             login(d, sc);
             d.sendSysop("\x1b" "k");
         },
         69, {"returning to bbs"}},
        {"time up in a local session from the drop file",
         [](Board& b) {
             b.doorSys("DOOR.SYS", "COM0:", 0, "\r\n");
             ASSERT_EQ(b.init(), 0);
         },
         {}, nullptr, 0, {"Sorry, time's up!  Returning to BBS ..."}},
        {"SIGTERM", setUp, {"/L"},
         [](DoorProcess& d, Screens& sc) {
             login(d, sc);
             d.signal(SIGTERM);
         },
         128 + SIGTERM, {"(Q) Quit"}},
        {"no orvo.cfg", [](Board& b) { std::remove(b.dir.file("orvo.cfg").c_str()); }, {"/L"}, nullptr, 1,
         {"KICK HIS ASS!", "unable to find orvo.cfg!"}},
        {"a three-line orvo.cfg", [](Board& b) { b.dir.write("orvo.cfg", "3\n\nThe Sysop\n"); }, {"/L"}, nullptr, 2,
         {"not enough lines in .cfg file!"}},
        {"a wrong drop-file kind", [](Board& b) { b.config("7", "."); }, {"/L"}, nullptr, 2,
         {"invalid drop file type on line 1"}},
        {"the store missing: a run-time error",
         [](Board& b) { b.config("3", "."); }, {"/L"},
         [](DoorProcess& d, Screens& sc) {
             ASSERT_TRUE(waitSysopScreen(d, sc, "enter your name")) << dump(sc.sysop);
             d.sendSysop("\r");
         },
         2, {"Runtime error 2: File not found (orvo.dat)"}},
        {"the help screen", setUp, {"/?"}, nullptr, 0, {"command line help", "usage:"}},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        Board board;
        e.prepare(board);
        DoorProcess door(optionsIn(board, DoorProcess::Link::none, e.args, true));
        door.start();
        Screens sc;
        if (e.act) e.act(door, sc);
        EXPECT_EQ(door.waitExit(exitMs), e.code);
        door.pump(100);
        const auto s = finalScreen(door);
        int last = 0;
        for (const auto& text : e.seen) {
            int r = rowOf(*s, text);
            EXPECT_GT(r, last) << text << "\n" << dump(*s);
            last = r;
        }
        // The prompt below the last text, on the terminal as it was.
        EXPECT_GT(rowOf(*s, "$"), last) << dump(*s);
        termios now;
        ASSERT_TRUE(door.sysopTermios(now));
        EXPECT_TRUE(sameModes(now, door.sysopTermiosAtStart()));
    }
}

// A board that starts the door from the sysop's terminal with the caller on
// another descriptor: the drop-file error is on that terminal.
TEST(EveryEnding, AMissingDropFileIsSeenOnTheSysopsTerminal) {
    Board board;
    ASSERT_EQ(board.init(), 0);
    DoorProcess door(optionsIn(board, DoorProcess::Link::socket, {"/H3"}, true));
    door.start();
    EXPECT_EQ(door.waitExit(exitMs), 4);
    const auto s = finalScreen(door);
    EXPECT_GT(rowOf(*s, "unable to find .\\DOOR.SYS"), 0) << dump(*s);
    EXPECT_EQ(door.callerOutput(), "");
}

// A caller who hangs up ends the call with the lost-carrier code; the
// sysop's terminal keeps the door's last words in view.
TEST(EveryEnding, ACallerWhoHangsUpIsSeenOnTheSysopsTerminal) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    DoorProcess door(optionsIn(board, DoorProcess::Link::socket, {"/H3"}, true));
    door.start();
    ASSERT_TRUE(door.waitCaller("Quit"));
    door.hangUpCaller();
    EXPECT_EQ(door.waitExit(exitMs), 10);
    door.pump(100);
    const auto s = finalScreen(door);
    EXPECT_GT(rowOf(*s, "returning to bbs"), 0) << dump(*s);
}

struct Size {
    int rows, columns;
};

// At 80x24 the first status row used to scroll off; at any size the status
// bar stays in view, and a smaller terminal says the view needs 80x25.
TEST(SysopTerminalSize, TheStatusBarIsAlwaysInViewAndAResizeRedraws) {
    for (Size size : {Size{24, 80}, Size{25, 80}, Size{50, 132}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        Board board;
        ASSERT_EQ(board.init(), 0);
        auto o = optionsIn(board, DoorProcess::Link::none, {"/L"}, true);
        o.sysopRows = size.rows;
        o.sysopColumns = size.columns;
        DoorProcess door(o);
        door.start();
        VtermScreen s(size.rows, size.columns);
        std::size_t fed = 0;
        auto shows = [&](const std::string& text) {
            for (int i = 0; i < 300; ++i) {
                door.pump(20);
                s.feedUtf8(std::string_view(door.sysopOutput()).substr(fed));
                fed = door.sysopOutput().size();
                if (rowOf(s, text) > 0) return true;
            }
            return false;
        };
        ASSERT_TRUE(shows("enter your name")) << dump(s);
        door.sendSysop("\r");
        ASSERT_TRUE(shows("alt-z / help")) << dump(s);
        const int bar = size.rows < 25 ? size.rows : 25;
        EXPECT_NE(s.rowText(bar).find("alt-z / help"), std::string::npos) << dump(s);
        EXPECT_NE(s.rowText(bar - 1).find("[user status]"), std::string::npos) << dump(s);
        EXPECT_EQ(rowOf(s, "needs 80x25") != 0, size.rows < 25) << dump(s);

        if (size.rows == 24) {  // grown to 80x25: redrawn whole, the notice gone
            door.resizeSysop(25, 80);
            VtermScreen big(25, 80);
            for (int i = 0; i < 200 && rowOf(big, "alt-z / help") != 25; ++i) {
                door.pump(20);
                big.feedUtf8(std::string_view(door.sysopOutput()).substr(fed));
                fed = door.sysopOutput().size();
            }
            EXPECT_EQ(rowOf(big, "alt-z / help"), 25) << dump(big);
            EXPECT_EQ(rowOf(big, "needs 80x25"), 0) << dump(big);
            EXPECT_GT(rowOf(big, "(Q) Quit"), 0) << dump(big);
        }
        door.sendSysop("q");
        EXPECT_EQ(door.waitExit(exitMs), 0);
    }
}

// With standard error a file (a board's log), every start-up and run-time
// error is one plain line there; nothing of it goes to the caller.
TEST(BoardLog, ErrorsAreOnePlainLineOnStandardError) {
    const struct {
        const char* what;
        std::function<void(Board&)> prepare;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {"no orvo.cfg", [](Board& b) { std::remove(b.dir.file("orvo.cfg").c_str()); }, {"/N3"}, "orvo: node 3: unable to find orvo.cfg!\n"},
        {"a wrong drop-file kind", [](Board& b) { b.config("9", "."); }, {}, "orvo: node 1: invalid drop file type on line 1 of config file! line 1 of orvo.cfg holds \"9\"\n"},
        {"no drop file", [](Board& b) { b.config("3", "."); }, {"/N2"}, "orvo: node 2: unable to find .\\DOOR.SYS (looked for ./DOOR.SYS)\n"},
        {"a run-time error", [](Board& b) {
             b.config("3", ".");
             b.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
         }, {}, "orvo: node 1: Runtime error 2: File not found (orvo.dat)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        c.prepare(board);
        auto o = optionsIn(board, DoorProcess::Link::socket, c.args, false);
        o.args.push_back("/H3");
        DoorProcess door(o);
        door.start();
        door.waitExit(exitMs);
        std::string log = door.errorOutput();
        // The not-set-up warning comes first where the store is missing.
        std::size_t at = log.find(c.line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
        EXPECT_EQ(log.find('|'), std::string::npos) << log;
        EXPECT_EQ(door.callerOutput().find("unable"), std::string::npos);
    }
}

// In local mode the sysop's terminal is the console, and a watcher sees it too.
TEST(LocalModeAttach, AWatcherSeesTheLocalSession) {
    Board board;
    ASSERT_EQ(board.init(), 0);
    DoorProcess door(optionsIn(board, DoorProcess::Link::none, {"/L"}, true));
    door.start();
    Screens sc;
    login(door, sc);
    WatcherProcess::Options wo;
    wo.workDir = board.dir.path();
    WatcherProcess w(wo);
    w.start();
    bool seen = false;
    for (int i = 0; i < 300 && !seen; ++i) {
        w.pump(20);
        door.pump(10);
        seen = rowOf(w.screen(), "(Q) Quit") > 0;
    }
    ASSERT_TRUE(seen) << screenDump(w.screen()) << w.errors();
    w.type("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(w.waitExit(exitMs), 0);
    EXPECT_GT(rowOf(w.screen(), "Returning to the board.."), 0) << screenDump(w.screen());
}

}  // namespace

namespace {

// Every cause once gave the same "error initializing fossil driver!": now the
// setting and the system's reason follow it, on the sysop's terminal and in
// the board's log.
TEST(LinkErrors, ASettingThatCannotBeUsedIsNamedWithTheReason) {
    const int busyPort = freeTcpPort();
    UniqueFd busy(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(busyPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(busy.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(busy.get(), 1), 0);
    const std::string listenBusy = "listen:" + std::to_string(busyPort);
    const struct {
        std::vector<std::pair<std::string, std::string>> env;
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{{"ORVO_LINK1", "device:/dev/ttyS9-none"}}, {}, "ORVO_LINK1=device:/dev/ttyS9-none: No such file or directory"},
        {{{"ORVO_LINK", "device:/dev/null"}}, {}, "ORVO_LINK=device:/dev/null: Inappropriate ioctl for device"},
        {{{"ORVO_LINK", "fd:77"}}, {}, "ORVO_LINK=fd:77: Bad file descriptor"},
        {{{"ORVO_LINK", listenBusy}}, {}, "ORVO_LINK=" + listenBusy + ": Address already in use"},
        {{{"ORVO_LINK1", "telnet"}}, {}, "ORVO_LINK1=telnet: not a link"},
        {{{"ORVO_TELNET1", "yes"}}, {"/H77"}, "ORVO_TELNET1=yes: neither 0 nor 1"},
        {{}, {"/H77"}, "/H77: Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Board board;
        board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
        ASSERT_EQ(board.init(), 0);
        auto o = optionsIn(board, DoorProcess::Link::none, c.args, true);
        o.env = c.env;
        DoorProcess door(o);
        door.start();
        EXPECT_EQ(door.waitExit(exitMs), 5);
        door.pump(100);
        const auto s = finalScreen(door);
        const int said = rowOf(*s, "error initializing fossil driver!");
        EXPECT_GT(said, 0) << dump(*s);
        EXPECT_EQ(rowOf(*s, c.reason), said + 1) << dump(*s);
        const std::string log = door.errorOutput();
        EXPECT_NE(log.find("orvo: node 1: error initializing fossil driver! " + c.reason), std::string::npos) << log;
    }
}

// A listen: link says on the local screen where it waits, before any caller.
TEST(LinkErrors, AListenerSaysWhereItListens) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    const int port = freeTcpPort();
    auto o = optionsIn(board, DoorProcess::Link::none, {}, true);
    o.env.push_back({"ORVO_LINK", "listen:" + std::to_string(port)});
    DoorProcess door(o);
    door.start();
    Screens sc;
    ASSERT_TRUE(waitSysopScreen(door, sc, "waiting for a caller on 127.0.0.1:" + std::to_string(port))) << dump(sc.sysop);
    door.signal(SIGTERM);
    EXPECT_EQ(door.waitExit(exitMs), 128 + SIGTERM);

    // With every port's link elsewhere, a start-up error before the link is
    // on the sysop's terminal too.
    std::remove(board.dir.file("DOOR.SYS").c_str());
    DoorProcess early(o);
    early.start();
    EXPECT_EQ(early.waitExit(exitMs), 4);
    early.pump(100);
    const auto s = finalScreen(early);
    EXPECT_GT(rowOf(*s, "unable to find .\\DOOR.SYS"), 0) << dump(*s);
}

}  // namespace

namespace {

// The fault: with the caller on standard input/output through a pty, the
// caller first received the sysop view's start-up (autowrap off, a blank
// 80x25 grid) and its tear-down, some 2 KB, before the door's first byte,
// and the start-up errors of a run that never opened the link. The view
// waits for the link now, and the link is the caller's alone.
TEST(ViewPlacement, NothingOfTheSysopsViewReachesACallerOnStandardInputOutput) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    DoorProcess door(optionsIn(board, DoorProcess::Link::stdioPty));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
    door.sendCaller("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    door.pump(100);
    const std::string& out = door.callerOutput();
    // The view's bright colours are 90-97; the caller's are 1 and 30-37.
    for (const char* viewOnly : {"\x1b[?7l", "\x1b[?7h", "\x1b[?25l", "\x1b[0;9", "[user status]", "Bye bye!"})
        EXPECT_EQ(out.find(viewOnly), std::string::npos) << testing::PrintToString(std::string(viewOnly));
    EXPECT_NE(out.find("Returning to the board.."), std::string::npos);

    // A start-up error in such a run: nothing at all on the caller's line.
    Board broken;
    broken.config("7", ".");
    DoorProcess failing(optionsIn(broken, DoorProcess::Link::stdioPty));
    failing.start();
    EXPECT_EQ(failing.waitExit(exitMs), 2);
    failing.pump(100);
    EXPECT_EQ(failing.callerOutput(), "");
}

}  // namespace
