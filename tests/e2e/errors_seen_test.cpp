// What a sysop sees of an error or an ending: one plain line on standard
// error, on a terminal as in a board's log; the usage errors and the help
// screen that need no door folder.
#include "tests/harness/board_session.h"

#include <chrono>
#include <csignal>

using namespace e2e;

namespace {

// The lines of a text (LF or CR LF ends), without their ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Typed by hand at a terminal, a start-up error printed nothing (the view
// waited for a caller link that never came) and a run-time error left only
// the view's copy. Now each is one plain line on the terminal, after
// whatever the door drew there, with no escape code in it.
TEST(ErrorsSeen, AtATerminalEachErrorIsOnePlainLineAtTheEnd) {
    struct Case {
        const char* name;
        std::function<void(Board&)> arrange;
        std::vector<std::string> args;
        int code;
        std::string lastLine;
    } cases[] = {
        {"no orvo.cfg", [](Board& b) { std::remove(b.dir.file("orvo.cfg").c_str()); }, {}, 1,
         "orvo: node 1: unable to find orvo.cfg!"},
        {"no orvo.cfg, node 3", [](Board& b) { std::remove(b.dir.file("orvo.cfg").c_str()); }, {"/N3"}, 1,
         "orvo: node 3: unable to find orvo.cfg!"},
        {"no drop file", [](Board& b) { std::remove(b.dir.file("DOOR.SYS").c_str()); }, {}, 4,
         "orvo: node 1: unable to find .\\DOOR.SYS (looked for ./DOOR.SYS)"},
        {"short store, local login",
         [](Board& b) { b.dir.write("orvo.dat", std::string(100, '\0')); }, {"/L"}, 100,
         "orvo: node 1: Runtime error 100: Disk read error (orvo.dat)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
        ASSERT_EQ(board.init(), 0);
        c.arrange(board);
        auto o = optionsIn(board, DoorProcess::Link::stdioPty, c.args);
        o.errorsOnTerminal = true;
        DoorProcess door(o);
        door.start();
        if (c.args == std::vector<std::string>{"/L"}) {
            Screens sc;
            ASSERT_TRUE(waitCallerScreen(door, sc, "enter your name"));
            door.sendCaller("\r");
        }
        EXPECT_EQ(door.waitExit(exitMs), c.code);
        door.pump(100);
        const std::string& out = door.callerOutput();
        const size_t at = out.rfind(c.lastLine);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at), c.lastLine + "\r\n") << "the line ends the output";
        // At the start of a line: after a line end, or where the sysop's
        // view left the cursor (column 1, the rest of the screen cleared).
        const bool lineStart = at == 0 || out[at - 1] == '\n' ||
                               (at >= 3 && out.compare(at - 3, 3, "\x1b[J") == 0);
        EXPECT_TRUE(lineStart) << out;
        // Only the door's own screen before it uses escape codes.
        if (c.code != 100) {
            EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        }
        termios now{};
        ASSERT_TRUE(door.callerTermios(now));
        EXPECT_TRUE(sameModes(now, door.callerTermiosAtStart()));
    }
}

// A caller on the door's own pty (a board that gives it as standard error
// too) sees a run-time error as the one plain line any failing program
// prints, and nothing of the sysop's status bar.
TEST(ErrorsSeen, CallerOnTheSamePtySeesOnePlainLineAndNoStatusBar) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    std::string record = board.store();
    record[pathOffset] = 12;
    record.replace(pathOffset + 1, 12, "no/such/file");
    board.dir.write("orvo.dat", record);
    auto o = optionsIn(board, DoorProcess::Link::stdioPty);
    o.errorsOnTerminal = true;
    DoorProcess door(o);
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
    door.sendCaller("enever stored\r\ry");
    EXPECT_EQ(door.waitExit(exitMs), 3);
    door.pump(100);
    const std::vector<std::string> lines = linesOf(door.callerOutput());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "orvo: node 1: Runtime error 3: Path not found (no/such/file)");
    EXPECT_EQ(door.callerOutput().find("Time left"), std::string::npos);
    EXPECT_EQ(door.callerOutput().find("Jo Caller"), std::string::npos) << "the status bar's name";
}

// The error alarm slept 450 ms on every start-up error, with no terminal to
// beep on.
TEST(ErrorsSeen, StartUpErrorWithoutATerminalDoesNotWaitForTheAlarm) {
    Board board;
    std::remove(board.dir.file("orvo.cfg").c_str());
    const auto start = std::chrono::steady_clock::now();
    std::string errors;
    EXPECT_EQ(runPiped(board.dir.path(), {}, "", {}, &errors), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_NE(errors.find("orvo: node 1: unable to find orvo.cfg!\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\a'), std::string::npos);
}

// "orvo /?" outside a door folder ended with "unable to find orvo.cfg!" and
// 1; "--bogus" started a session. Single-dash and slash switches the door
// does not know still start one (boards pass their own).
TEST(ErrorsSeen, HelpNeedsNoFolderAndUnknownLongOptionsAreUsageErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* errorHolds;  // null: standard error stays empty
    } cases[] = {
        {"/? without orvo.cfg", {"/?"}, 0, nullptr},
        {"-? without orvo.cfg", {"-?"}, 0, nullptr},
        {"--bogus", {"--bogus"}, 64, "orvo: unknown option '--bogus'; 'orvo --help' lists the options"},
        {"--bogus after a switch", {"/N2", "--node=2"}, 64, "unknown option '--node=2'"},
        {"a control byte in it", {"--a\x1b[2Jb"}, 64, "unknown option '--a?[2Jb'"},
        {"unknown slash switch", {"/Z"}, 1, "unable to find orvo.cfg!"},
        {"unknown dash switch", {"-Z"}, 1, "unable to find orvo.cfg!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        std::remove(board.dir.file("orvo.cfg").c_str());
        std::string errors;
        EXPECT_EQ(runPiped(board.dir.path(), c.args, "", {}, &errors), c.code);
        if (c.errorHolds)
            EXPECT_NE(errors.find(c.errorHolds), std::string::npos) << errors;
        else
            EXPECT_EQ(errors, "");
    }
}

// The board's log had no word for an ending other than an error: a caller
// gone, a kick, time up, a signal. Each is one line now; Quit writes none.
TEST(ErrorsSeen, TheLogNamesEveryEndingButQuit) {
    struct Case {
        const char* name;
        int minutes;
        std::function<void(DoorProcess&)> end;
        int code;
        const char* line;  // null: no line
    } cases[] = {
        {"quit", 60, [](DoorProcess& d) { d.sendCaller("q"); }, 0, nullptr},
        {"carrier lost", 60, [](DoorProcess& d) { d.hangUpCaller(); }, 10, "orvo: node 1: carrier lost"},
        {"kick", 60, [](DoorProcess& d) { d.sendSysop("\x1bk"); }, 69, "orvo: node 1: kicked by the sysop"},
        {"sysop's hang-up", 60, [](DoorProcess& d) { d.sendSysop("\x1bh"); }, 0, "orvo: node 1: hung up by the sysop"},
        {"terminated", 60, [](DoorProcess& d) { d.signal(SIGTERM); }, 128 + SIGTERM,
         "orvo: node 1: ended by signal 15 (TERM)"},
        {"time up", 0, [](DoorProcess&) {}, 0, "orvo: node 1: time up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        board.doorSys("DOOR.SYS", "COM1:", c.minutes, "\r\n");
        ASSERT_EQ(board.init(), 0);
        auto o = optionsIn(board, DoorProcess::Link::socket, {"/H3"}, true);
        DoorProcess door(o);
        door.start();
        Screens sc;
        if (c.minutes > 0) {
            ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit"));
        }
        c.end(door);
        EXPECT_EQ(door.waitExit(exitMs), c.code);
        const std::vector<std::string> lines = linesOf(door.errorOutput());
        if (c.line) {
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(lines.empty()) << door.errorOutput();
        }
    }
}

}  // namespace
