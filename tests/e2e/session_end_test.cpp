// Every way a session ends, with its exit code and what the store keeps.
#include "tests/harness/board_session.h"

#include <csignal>
#include <chrono>

using namespace e2e;

namespace {

// A board with a store that already holds a message, and a DOOR.SYS.
struct PostedBoard : Board {
    // The record as it stands in orvo.dat when the door starts. Tests without a confirmed posting
    // expect the store to equal it byte for byte at the end.
    std::string before;
    // The drop file takes the minutes and the port from the arguments, so PostedBoard(0) gives a
    // caller with no time left. A constructor cannot hold ASSERT_EQ, which returns from its
    // function, hence EXPECT_EQ: a failed setup is reported, yet the constructor runs on.
    explicit PostedBoard(int minutes = 60, const std::string& comPort = "COM1:") {
        doorSys("DOOR.SYS", comPort, minutes, "\r\n");
        EXPECT_EQ(init(), 0);
        // The old message is laid over the record that init() has just made, so setup must come
        // first. The write below then puts the result on disk, and file and member agree.
        before = withMessage(store(), {"the old message"}, "Old Poster");
        dir.write("orvo.dat", before);
    }
};

// The /H3 switch tells the door which descriptor holds the caller, and socketFd has the harness
// use that same number. Change one and the other must follow. With sysop true the door also gets a
// sysop terminal, which the Alt-key tests need.
DoorProcess::Options socketCaller(const Board& board, bool sysop = false) {
    auto o = optionsIn(board, DoorProcess::Link::socket, {"/H3"}, sysop);
    o.socketFd = 3;
    return o;
}

// Lost carrier: the caller hangs up at each kind of key wait.
struct CarrierCase {
    // Becomes the last part of the test's name through the lambda at the end of the suite, so it
    // must be unique there and hold only letters, digits and underscores.
    const char* name;
    // Has the test put long art on the board before the door starts, for the case that hangs up at
    // a paging prompt.
    bool longArt;
    // Drives the session to the wait where the caller hangs up.
    std::function<bool(DoorProcess&, Screens&)> reach;
};

class LostCarrier : public ::testing::TestWithParam<CarrierCase> {};

// Each case gets its own board and door, and reach() brings the session to one particular wait. No
// case confirms a posting, so the store must match the starting record and no bulletin file may
// have appeared.
TEST_P(LostCarrier, EndsWithTenAndTheStoreUnchanged) {
    PostedBoard board;
    if (GetParam().longArt) board.longArt(30);
    DoorProcess door(socketCaller(board));
    door.start();
    Screens sc;
    // The hang-up counts only at the intended wait, so a session that did not get there stops the
    // test here with a dump of the screen.
    ASSERT_TRUE(GetParam().reach(door, sc)) << dump(sc.caller);
    door.hangUpCaller();
    EXPECT_EQ(door.waitExit(exitMs), 10);
    EXPECT_EQ(board.store(), board.before);
    EXPECT_FALSE(board.dir.exists("bulletin.ans"));
}

// Serves both as a complete reach step and as the first step of the editor and confirmation cases.
bool atMenu(DoorProcess& d, Screens& sc) { return waitCallerScreen(d, sc, "(Q) Quit"); }

INSTANTIATE_TEST_SUITE_P(
    E2e, LostCarrier,
    ::testing::Values(
        CarrierCase{"atTheMenu", false, atMenu},
        CarrierCase{"inTheEditor", false,
                    [](DoorProcess& d, Screens& sc) {
                        if (!atMenu(d, sc)) return false;
                        // The first "e" is the menu's hotkey and "half a li" is the text. With no
                        // Enter sent, the caller hangs up inside an unfinished line.
                        d.sendCaller("ehalf a li");
                        return waitCallerScreen(d, sc, "half a li");
                    }},
        CarrierCase{"atTheConfirmation", false,
                    [](DoorProcess& d, Screens& sc) {
                        if (!atMenu(d, sc)) return false;
                        // After the hotkey comes "one line"; the first Enter ends that line and
                        // the second leaves an empty one, which closes the message and brings up
                        // the question. The question stays unanswered.
                        d.sendCaller("eone line\r\r");
                        return waitCallerScreen(d, sc, "Are you sure? [N]");
                    }},
        CarrierCase{"atAMorePrompt", true,
                    [](DoorProcess& d, Screens& sc) {
                        return waitCallerScreen(d, sc, "ore [Y/n]?") && shows(sc.caller, "art line 22") &&
                               !shows(sc.caller, "art line 23");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A posting confirmed and shown on the main screen, then the session ends
// any way but Quit: the store only got the posting at Quit, so the bulletin
// showed it and orvo.dat kept the old message for the next caller.
struct WayOut {
    const char* name;
    DoorProcess::Link link;
    // Must be true for the cases that press sysop keys, since those are typed on the sysop's
    // terminal.
    bool sysopTerminal;
    // Runs once the posting is confirmed and the main screen is back, so it has only to end the
    // session.
    std::function<void(DoorProcess&)> leave;
    int code;
};

class AfterAConfirmedPosting : public ::testing::TestWithParam<WayOut> {};

TEST_P(AfterAConfirmedPosting, ThePostingIsInTheStoreAndTheBulletin) {
    PostedBoard board;
    const WayOut& w = GetParam();
    auto o = optionsIn(board, w.link, {}, w.sysopTerminal);
    // Over a socket or an inherited pty the door has to be told the descriptor by switch; the
    // stdio pty is its standard input and output and needs none.
    if (w.link == DoorProcess::Link::socket || w.link == DoorProcess::Link::inheritedPty) o.args = {"/H3"};
    DoorProcess door(o);
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
    // One burst goes through the whole posting: "e" opens the editor, the text follows, the first
    // Enter ends the line, the empty second line ends the message, and "y" answers the question.
    door.sendCaller("eposted, then gone\r\ry");
    // Both conditions are needed. The editor shows its first line on row 3 as well, so the text
    // alone could match before the confirmation; the Quit item shows that the main screen has been
    // drawn again.
    ASSERT_TRUE(waitUntil(door, sc, [&] {
        return row(sc.caller, 3).find("posted, then gone") != std::string::npos && shows(sc.caller, "(Q) Quit");
    })) << dump(sc.caller);
    w.leave(door);
    EXPECT_EQ(door.waitExit(exitMs), w.code);
    EXPECT_EQ(board.store(), postedOver(board.before, {"posted, then gone"}, "Jo Caller"));
    EXPECT_EQ(board.dir.read("bulletin.ans"), expectedBulletin(board, {"posted, then gone"}, "Jo Caller"));
}

void hangUp(DoorProcess& d) { d.hangUpCaller(); }

// The lost links and SIGHUP end with 10, the sysop's kick with 69, the sysop's hang-up with 0, and
// SIGTERM with 128 + 15 = 143. An Alt key arrives as Escape and the letter. "\x1bk" and "\x1bh"
// can be single literals because k and h are not hex digits; with a letter from a to f the literal
// must be split after 1b.
INSTANTIATE_TEST_SUITE_P(
    E2e, AfterAConfirmedPosting,
    ::testing::Values(WayOut{"hangUpOnTheSocket", DoorProcess::Link::socket, false, hangUp, 10},
                      WayOut{"hangUpOnTheStdioPty", DoorProcess::Link::stdioPty, false, hangUp, 10},
                      WayOut{"hangUpOnAnInheritedPty", DoorProcess::Link::inheritedPty, false, hangUp, 10},
                      WayOut{"sysopKick", DoorProcess::Link::socket, true,
                             [](DoorProcess& d) { d.sendSysop("\x1bk"); }, 69},
                      WayOut{"sysopHangUp", DoorProcess::Link::socket, true,
                             [](DoorProcess& d) { d.sendSysop("\x1bh"); }, 0},
                      WayOut{"boardHangsUp", DoorProcess::Link::stdioPty, false,
                             [](DoorProcess& d) { d.signal(SIGHUP); }, 10},
                      WayOut{"boardTerminates", DoorProcess::Link::socket, false,
                             [](DoorProcess& d) { d.signal(SIGTERM); }, 128 + SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

// Alt-H on a socket, raw or telnet, shut it with the caller's terminal still
// bold white on blue, mid-line (the bytes in the transmit buffer were lost
// with the shutdown): the client's own next lines came out in the door's
// colours.
TEST(SessionEnd, AltHOnASocketLeavesTheCallerInDefaultColoursAtALineStart) {
    for (const char* telnet : {"", "1"}) {
        SCOPED_TRACE(*telnet ? "telnet" : "raw");
        PostedBoard board;
        auto o = socketCaller(board, true);
        if (*telnet) o.env.push_back({"ORVO_TELNET", telnet});
        DoorProcess door(o);
        door.start();
        Screens sc;
        ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
        door.sendCaller("e");
        ASSERT_TRUE(door.waitCaller("\x1b[44m")) << "the editor's field on blue";
        // No Enter follows, so the cursor is left in the middle of a line and the line end
        // expected below has work to do.
        door.sendCaller("mid");
        door.settle();
        door.sendSysop("\x1bh");
        EXPECT_EQ(door.waitExit(exitMs), 0);
        door.pump(100);
        const std::string& out = door.callerOutput();
        // The search runs from the end, and the comparison takes everything from the last reset
        // onwards. Any text or colour sequence after it, or a missing CR LF, makes the test fail.
        const size_t reset = out.rfind("\x1b[0m");
        ASSERT_NE(reset, std::string::npos);
        EXPECT_EQ(out.substr(reset), "\x1b[0m\r\n");
    }
}

TEST(SessionEnd, QuitWritesTheStoreBackAndEndsWithZero) {
    PostedBoard board;
    DoorProcess door(socketCaller(board));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
    // The message is 15 characters long; the sixteenth compared is the blank after it, so leftover
    // text directly behind the message would show up.
    EXPECT_EQ(row(sc.caller, 3).substr(5, 16), "the old message ");
    EXPECT_NE(row(sc.caller, 9).find("Posted by: Old Poster"), std::string::npos);
    door.sendCaller("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(board.store(), board.before);
}

TEST(SessionEnd, SysopKickEndsWith69AndTellsTheCaller) {
    PostedBoard board;
    DoorProcess door(socketCaller(board, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
    door.sendSysop("\x1bk");
    EXPECT_EQ(door.waitExit(exitMs), 69);
    // The farewell may arrive together with the exit, so the screen is brought up to date once
    // more before it is searched.
    sc.update(door);
    EXPECT_TRUE(shows(sc.caller, "% returning to bbs %")) << dump(sc.caller);
    EXPECT_EQ(board.store(), board.before);
    termios now{};
    ASSERT_TRUE(door.sysopTermios(now));
    EXPECT_TRUE(sameModes(now, door.sysopTermiosAtStart()));
}

TEST(SessionEnd, SysopHangUpEndsWithZeroAndDropsTheCaller) {
    PostedBoard board;
    DoorProcess door(socketCaller(board, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
    // Marks where the output stood before Alt-H. The search for ATH0 starts there and looks only
    // at what the hang-up itself caused.
    const size_t sent = door.callerOutput().size();
    door.sendSysop("\x1bh");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(board.store(), board.before);
    // The socket's hang-up leaves no carrier: no modem commands follow.
    EXPECT_EQ(door.callerOutput().find("ATH0", sent), std::string::npos);
}

TEST(SessionEnd, SysopHangUpInALocalSessionEndsAtOnce) {
    PostedBoard board;
    DoorProcess door(optionsIn(board, DoorProcess::Link::none, {"/L"}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitSysopScreen(door, sc, "enter your name"));
    // A bare Enter accepts the default name offered by the prompt.
    door.sendSysop("\r");
    ASSERT_TRUE(waitSysopScreen(door, sc, "(Q) Quit"));
    // The clock starts with the menu already up, so the limit of 1500 ms covers the ending alone
    // and not start-up or the name prompt.
    const auto start = std::chrono::steady_clock::now();
    door.sendSysop("\x1bh");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(board.store(), board.before);
}

// The session has to end by itself: the test sends no key and waits for no screen, then feeds the
// complete output to a fresh screen. The bell leaves no text there, so it is looked for in the raw
// bytes.
TEST(SessionEnd, NoMinutesLeftEndsAtTheFirstKeyWaitWithZero) {
    PostedBoard board(0);
    DoorProcess door(socketCaller(board));
    door.start();
    EXPECT_EQ(door.waitExit(exitMs), 0);
    VtermScreen screen;
    screen.feed(door.callerOutput());
    EXPECT_TRUE(shows(screen, "Sorry, time's up!  Returning to BBS ...")) << dump(screen);
    EXPECT_NE(door.callerOutput().find('\a'), std::string::npos);
    EXPECT_EQ(board.store(), board.before);
}

// Start-up failures, each with its exit code; the board runs the door with
// no terminal (standard input a pipe).
struct StartCase {
    const char* name;
    // Changes the finished board just before the door runs, usually in one respect, so that the
    // exit code can be put down to that change.
    std::function<void(Board&)> arrange;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int code;
};

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, EndsWithItsCode) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    GetParam().arrange(board);
    // Read after arrange(), because some cases remove or shorten the store themselves. A missing
    // file counts as an empty string both before and after the run, so a door that wrote a new
    // store in its place would fail the comparison.
    const std::string store = board.dir.exists("orvo.dat") ? board.store() : "";
    EXPECT_EQ(runPiped(board.dir.path(), GetParam().args, "", GetParam().env), GetParam().code);
    EXPECT_EQ(board.dir.exists("orvo.dat") ? board.store() : "", store) << "the store is left as it was";
}

void removeFile(Board& b, const char* name) { std::remove(b.dir.file(name).c_str()); }
// COM0 in DOOR.SYS stands for a local session. The store cases use it to get past the caller's
// link, which would otherwise end the run with 5 before the store is opened.
void localDropFile(Board& b) { b.doorSys("DOOR.SYS", "COM0:", 60, "\r\n"); }

INSTANTIATE_TEST_SUITE_P(
    E2e, StartUp,
    ::testing::Values(
        StartCase{"noConfigFile", [](Board& b) { removeFile(b, "orvo.cfg"); }, {}, {}, 1},
        StartCase{"configOfThreeLines", [](Board& b) { b.dir.write("orvo.cfg", "3\n.\nThe Sysop\n"); }, {}, {}, 2},
        StartCase{"dropFileKindSeven", [](Board& b) { b.config("7", "."); }, {}, {}, 2},
        StartCase{"helpScreen", [](Board&) {}, {"/?"}, {}, 0},
        StartCase{"noDropFile", [](Board& b) { removeFile(b, "DOOR.SYS"); }, {}, {}, 4},
        StartCase{"dropFileInAnotherFolder", [](Board&) {}, {"/Pnowhere"}, {}, 4},
        StartCase{"unknownLinkSetting", [](Board&) {}, {}, {{"ORVO_LINK", "carrier-pigeon"}}, 5},
        StartCase{"linkOnAClosedDescriptor", [](Board&) {}, {}, {{"ORVO_LINK1", "fd:77"}}, 5},
        StartCase{"badTelnetSwitch", [](Board&) {}, {}, {{"ORVO_TELNET", "yes"}}, 5},
        StartCase{"handleSwitchOnAClosedDescriptor", [](Board&) {}, {"/H77"}, {}, 5},
        // Descriptors 3 and 4, not passed on, were taken for the door's own
        // signal pipe or watchers' socket: the door waited for the time limit.
        StartCase{"handleSwitchOnTheDoorsFirstOwnNumber", [](Board&) {}, {"/H3"}, {}, 5},
        StartCase{"linkSettingOnTheDoorsFirstOwnNumber", [](Board&) {}, {}, {{"ORVO_LINK", "fd:3"}}, 5},
        StartCase{"door32HandleOnTheDoorsOwnNumbers",
                  [](Board& b) {
                      // Kind 4 makes the door read DOOR32.SYS, whose second line is the handle.
                      // Here that is 4, a descriptor that nobody handed to the door.
                      b.config("4", ".");
                      b.dir.write("DOOR32.SYS", "2\r\n4\r\n38400\r\nB\r\n1\r\nJo\r\nJo\r\n10\r\n60\r\n1\r\n1\r\n");
                  },
                  {}, {}, 5},
        StartCase{"noStore", [](Board& b) { localDropFile(b); removeFile(b, "orvo.dat"); }, {}, {}, 2},
        StartCase{"shortStore", [](Board& b) { localDropFile(b); b.dir.write("orvo.dat", std::string(4352, '\0')); },
                  {}, {}, 100},
        StartCase{"setupWithoutTopArt", [](Board& b) { removeFile(b, "top.ans"); }, {"init"}, {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A bulletin path that cannot be written stops the posting with a run-time
// error (3, path not found); the store keeps its old message.
TEST(SessionEnd, UnwritableBulletinIsARuntimeErrorAndTheStoreIsKept) {
    PostedBoard board;
    std::string r = board.before;
    // The path is kept as a length byte followed by its characters. "no/such/file" has 12 of them,
    // and replacing 12 bytes with 12 keeps the record's size and all later offsets.
    r[pathOffset] = 12;
    r.replace(pathOffset + 1, 12, "no/such/file");
    board.dir.write("orvo.dat", r);
    DoorProcess door(socketCaller(board));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
    door.sendCaller("enever stored\r\ry");
    EXPECT_EQ(door.waitExit(exitMs), 3);
    // Compared with r and not with board.before, since the two differ in the path. Equality shows
    // that the confirmed text did not reach the store ahead of the failed bulletin.
    EXPECT_EQ(board.store(), r);
}

// Signals from the board: the exit handler runs and the caller's terminal
// gets its modes back.
struct SignalCase {
    const char* name;
    int sig;
    int code;
};

class BoardSignal : public ::testing::TestWithParam<SignalCase> {};

// Runs on a pty because a socket has no terminal modes to restore. The signal arrives with an
// unconfirmed line in the editor, so the unchanged store also shows that the exit handler does not
// save a draft.
TEST_P(BoardSignal, RestoresTheCallersTerminal) {
    PostedBoard board;
    DoorProcess door(optionsIn(board, DoorProcess::Link::stdioPty));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
    door.sendCaller("ea line never kept");
    ASSERT_TRUE(waitCallerScreen(door, sc, "a line never kept"));
    door.signal(GetParam().sig);
    EXPECT_EQ(door.waitExit(exitMs), GetParam().code);
    EXPECT_EQ(board.store(), board.before);
    termios now{};
    // Stops the test if the modes cannot be read; otherwise the zeroed structure would be compared
    // as though it were the terminal's state.
    ASSERT_TRUE(door.callerTermios(now));
    EXPECT_TRUE(sameModes(now, door.callerTermiosAtStart()));
}

INSTANTIATE_TEST_SUITE_P(E2e, BoardSignal,
                         ::testing::Values(SignalCase{"terminate", SIGTERM, 128 + SIGTERM},
                                           SignalCase{"hangUpIsALostCarrier", SIGHUP, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a local session the sysop's terminal is the only one, so its modes are compared here, where
// the cases above look at the caller's.
TEST(SessionEnd, TerminateInALocalSessionRestoresTheSysopsTerminal) {
    PostedBoard board;
    DoorProcess door(optionsIn(board, DoorProcess::Link::none, {"/L"}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitSysopScreen(door, sc, "enter your name"));
    door.sendSysop("\r");
    ASSERT_TRUE(waitSysopScreen(door, sc, "(Q) Quit"));
    door.signal(SIGTERM);
    EXPECT_EQ(door.waitExit(exitMs), 128 + SIGTERM);
    termios now{};
    ASSERT_TRUE(door.sysopTermios(now));
    EXPECT_TRUE(sameModes(now, door.sysopTermiosAtStart()));
    EXPECT_EQ(board.store(), board.before);
}

// A caller hanging up the pty ended the door as killed by SIGHUP (129): the
// lost link looked like no link at all. It is a lost carrier.
TEST(SessionEnd, CallerHangingUpThePtyEndsAsALostCarrier) {
    // Hangs up at the menu with nothing posted, so the store must keep the old message; the posted
    // counterpart on the same link is hangUpOnTheStdioPty above.
    PostedBoard board;
    DoorProcess door(optionsIn(board, DoorProcess::Link::stdioPty));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
    door.hangUpCaller();
    EXPECT_EQ(door.waitExit(exitMs), 10);
    EXPECT_EQ(board.store(), board.before);
}

}  // namespace
