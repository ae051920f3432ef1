// SIGTERM, SIGINT and SIGHUP at each of the door's waits (menu, editor,
// confirmation, More prompt) with the caller on a pty as standard
// input/output: a clean end with the stated exit code (128 + the signal;
// SIGHUP is the caller's line hanging up, so carrier lost, 10) and the
// caller pty's modes as they were at the start. Every other signal whose
// default ends a program, at the menu: 128 + the signal, the modes restored.
// The same with the caller on a socket and the sysop's terminal raw. A stop
// and a continue: the modes given back, then taken again.
#include "tests/faults/faults_support.h"

#include <functional>
#include <memory>

#include <csignal>
#include <fstream>

using namespace faults;

namespace {

enum class WaitPoint { menu, editor, confirmation, morePrompt };

// Brings the door to the wait; false when it never got there.
bool reach(DoorProcess& door, Screens& sc, WaitPoint at) {
    switch (at) {
    case WaitPoint::morePrompt: return waitCallerScreen(door, sc, "More [Y/n]?");
    case WaitPoint::menu: return waitCallerScreen(door, sc, "(Q) Quit");
    case WaitPoint::editor:
        if (!waitCallerScreen(door, sc, "(Q) Quit")) return false;
        door.sendCaller("E");
        return waitCallerScreen(door, sc, "5 lines max.");
    case WaitPoint::confirmation:
        if (!waitCallerScreen(door, sc, "(Q) Quit")) return false;
        door.sendCaller("E");
        if (!waitCallerScreen(door, sc, "5 lines max.")) return false;
        door.sendCaller("a line\r\r");
        return waitCallerScreen(door, sc, "Are you sure?");
    }
    return false;
}

// Whose terminal a signal test watches: the caller's pty or the sysop's.
enum class Terminal { caller, sysop };

bool modesNow(const DoorProcess& door, Terminal t, termios& now) {
    return t == Terminal::caller ? door.callerTermios(now) : door.sysopTermios(now);
}

termios modesAtStart(const DoorProcess& door, Terminal t) {
    return t == Terminal::caller ? door.callerTermiosAtStart() : door.sysopTermiosAtStart();
}

// With the door settled at a wait: the terminal is raw, the signal ends the
// door with `code`, and the terminal's modes are as they were at the start.
void expectSignalEndsWithModesBack(DoorProcess& door, Terminal t, int number, int code) {
    const char* whose = t == Terminal::caller ? "the caller pty's" : "the sysop's terminal's";
    door.settle(100);
    termios during{};
    ASSERT_TRUE(modesNow(door, t, during));
    EXPECT_FALSE(sameModes(during, modesAtStart(door, t))) << "the door took " << whose << " modes raw";
    door.signal(number);
    EXPECT_EQ(door.waitExit(exitMs), code);
    termios now{};
    ASSERT_TRUE(modesNow(door, t, now));
    EXPECT_TRUE(sameModes(now, modesAtStart(door, t))) << whose << " modes restored";
}

TEST(Signals, EachSignalAtEachWaitEndsCleanlyWithModesRestored) {
    struct Point { const char* name; WaitPoint at; };
    const Point points[] = {{"menu", WaitPoint::menu}, {"editor", WaitPoint::editor},
                            {"confirmation", WaitPoint::confirmation}, {"More prompt", WaitPoint::morePrompt}};
    struct Sig { const char* name; int number; int code; };
    const Sig signals[] = {{"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGINT", SIGINT, 128 + SIGINT}, {"SIGHUP", SIGHUP, 10}};
    for (const Point& p : points) {
        for (const Sig& s : signals) {
            SCOPED_TRACE(std::string(s.name) + " at the " + p.name);
            Board board;
            board.doorSys();
            if (p.at == WaitPoint::morePrompt) {
                std::string art;
                for (int i = 1; i <= 60; ++i) art += "art line " + std::to_string(i) + "\r\n";
                board.dir.write("orvo.ans", art);
            }
            const std::string before = board.store();
            DoorProcess::Options o;
            o.workDir = board.dir.path();
            o.link = DoorProcess::Link::stdioPty;
            DoorProcess door(o);
            door.start();
            Screens sc;
            ASSERT_TRUE(reach(door, sc, p.at)) << dump(sc.caller);
            ASSERT_NO_FATAL_FAILURE(expectSignalEndsWithModesBack(door, Terminal::caller, s.number, s.code));
            EXPECT_EQ(board.store(), before) << "no half-written store";
        }
    }
}

// The process state letter of /proc/<pid>/stat ('T' while stopped), 0 when
// it cannot be read.
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// Waits (pumping the door's output) until cond holds.
bool waitFor(DoorProcess& door, const std::function<bool()>& cond) {
    for (int waited = 0; waited < waitMs; waited += 20) {
        if (cond()) return true;
        door.pump(20);
    }
    return cond();
}

// A door at the main menu with the caller on a pty, its modes raw.
struct DoorAtMenu {
    Board board;
    std::unique_ptr<DoorProcess> door;
    Screens sc;
    DoorAtMenu() {
        board.doorSys();
        DoorProcess::Options o;
        o.workDir = board.dir.path();
        o.link = DoorProcess::Link::stdioPty;
        door = std::make_unique<DoorProcess>(o);
        door->start();
    }
    bool ready() {
        if (!waitCallerScreen(*door, sc, "(Q) Quit")) return false;
        door->settle(100);
        termios during{};
        return door->callerTermios(during) && !sameModes(during, door->callerTermiosAtStart());
    }
    bool modesAsAtStart() const {
        termios now{};
        return door->callerTermios(now) && sameModes(now, door->callerTermiosAtStart());
    }
};

// Every signal whose default action ends a program, beyond the three above.
// Each once left the caller's pty raw (no ICANON, ECHO, ISIG, ICRNL, OPOST):
// only SIGTERM, SIGINT, SIGHUP and the crash signals put the modes back.
TEST(Signals, EverySignalThatEndsTheDoorRestoresTheModesFirst) {
    struct Sig {
        const char* name;
        int number;
    };
    const Sig signals[] = {{"SIGQUIT", SIGQUIT},     {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},
                           {"SIGALRM", SIGALRM},     {"SIGXCPU", SIGXCPU},   {"SIGXFSZ", SIGXFSZ},
                           {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},   {"SIGIO", SIGIO},
                           {"SIGPWR", SIGPWR},       {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN},
                           {"SIGRTMAX", SIGRTMAX}};
    for (const Sig& s : signals) {
        SCOPED_TRACE(s.name);
        DoorAtMenu at;
        const std::string before = at.board.store();
        ASSERT_TRUE(at.ready()) << dump(at.sc.caller);
        at.door->signal(s.number);
        EXPECT_EQ(at.door->waitExit(exitMs), 128 + s.number);
        EXPECT_TRUE(at.modesAsAtStart()) << "the caller pty's modes restored";
        EXPECT_EQ(at.board.store(), before) << "no half-written store";
    }
}

// The same signals with the caller on a socket and the door drawing the
// sysop's view on the sysop's terminal (a pty, raw while the door runs):
// that terminal's modes are put back before the end, the exit code is the
// signal's (SIGHUP is the caller's hang-up there: carrier lost, 10).
TEST(Signals, EverySignalThatEndsTheDoorRestoresTheSysopsTerminal) {
    struct Sig {
        const char* name;
        int number;
        int code;
    };
    const Sig signals[] = {{"SIGTERM", SIGTERM, 128 + SIGTERM},       {"SIGINT", SIGINT, 128 + SIGINT},
                           {"SIGHUP", SIGHUP, 10},                     {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
                           {"SIGUSR1", SIGUSR1, 128 + SIGUSR1},       {"SIGUSR2", SIGUSR2, 128 + SIGUSR2},
                           {"SIGALRM", SIGALRM, 128 + SIGALRM},       {"SIGXCPU", SIGXCPU, 128 + SIGXCPU},
                           {"SIGXFSZ", SIGXFSZ, 128 + SIGXFSZ},       {"SIGVTALRM", SIGVTALRM, 128 + SIGVTALRM},
                           {"SIGPROF", SIGPROF, 128 + SIGPROF},       {"SIGRTMIN", SIGRTMIN, 128 + SIGRTMIN}};
    for (const Sig& s : signals) {
        SCOPED_TRACE(s.name);
        Board board;
        board.doorSys();
        DoorProcess door(socketCaller(board, {"/H3"}, true));
        door.start();
        Screens sc;
        ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
        ASSERT_NO_FATAL_FAILURE(expectSignalEndsWithModesBack(door, Terminal::sysop, s.number, s.code));
    }
}

// A stop under a board's job control: the modes go back to the board's
// while the door is stopped, and the door takes its raw modes back, draws
// the caller's screen again and goes on answering when it is continued.
TEST(Signals, StopGivesTheModesBackAndContinueTakesThemAgain) {
    DoorAtMenu at;
    ASSERT_TRUE(at.ready()) << dump(at.sc.caller);
    at.door->signal(SIGTSTP);
    ASSERT_TRUE(waitFor(*at.door, [&] { return processState(at.door->pid()) == 'T'; })) << "the door stopped";
    EXPECT_TRUE(at.modesAsAtStart()) << "the board's modes while stopped";

    const size_t before = at.door->callerOutput().size();
    at.door->signal(SIGCONT);
    ASSERT_TRUE(waitFor(*at.door, [&] { return processState(at.door->pid()) != 'T'; })) << "the door went on";
    ASSERT_TRUE(waitFor(*at.door, [&] { return !at.modesAsAtStart(); })) << "raw modes taken back";
    EXPECT_TRUE(waitFor(*at.door, [&] { return at.door->callerOutput().find("Quit", before) != std::string::npos; }))
        << "the caller's screen drawn again";

    at.door->sendCaller("Q");
    EXPECT_EQ(at.door->waitExit(exitMs), 0) << "the menu still answers";
    EXPECT_TRUE(at.modesAsAtStart());
}

}  // namespace
