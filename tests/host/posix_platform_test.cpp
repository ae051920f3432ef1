// The POSIX platform run for real: each test forks a child that starts the
// platform with a pty (or pipes) as its terminal, the parent watches from
// the other end.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include "sysop/console.h"
#include "platform/platform.h"
#include "host/posix_platform.h"
#include "platform/program_exit.h"
#include "sysop/sysop_terminal.h"
#include "tests/harness/pty_tools.h"

namespace {

// What main() does around the program (by default a run without a caller
// link, such as setup mode or a local login).
[[noreturn]] void runAsProgram(const std::function<void()>& body, bool stdioIsNotLink = true) {
    int code = 0;
    try {
        startPosixPlatform(stdioIsNotLink);
        body();
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    stopPosixPlatform();
    _exit(code);
}

bool cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

struct EndCase {
    const char* what;
    std::function<void()> end;
    int status;  // exit code, or 128 + signal
};

TEST(PosixPlatformTerminal, ModesComeBackOnEveryWayOut) {
    const EndCase cases[] = {
        {"normal end", [] {}, 0},
        {"exit code 7", [] { haltProgram(7); }, 7},
        {"run-time error", [] { runtimeError(rtFileNotFound, "top.ans"); }, 2},
        {"exit() from anywhere", [] { std::exit(3); }, 3},
        {"SIGTERM", [] { raise(SIGTERM); platform().waitForInput(2000); }, 128 + SIGTERM},
        {"SIGINT", [] { raise(SIGINT); platform().delayMs(2000); }, 128 + SIGINT},
        {"SIGHUP without a link", [] { raise(SIGHUP); platform().waitForInput(2000); }, 128 + SIGHUP},
        {"SIGSEGV", [] { raise(SIGSEGV); }, 128 + SIGSEGV},
        {"SIGFPE", [] { raise(SIGFPE); }, 128 + SIGFPE},
        {"abort", [] { std::abort(); }, 128 + SIGABRT},
    };
    for (const auto& c : cases) {
        PtyPair pty;
        ASSERT_TRUE(cooked(pty.modes()));
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        PtyChild child(pty, [&] {
            ::close(go[1]);
            runAsProgram([&] {
                console.write("Hello");
                platform().present();
                char b;
                (void)!::read(go[0], &b, 1);  // the parent has seen the raw mode
                c.end();
            });
        });
        ::close(go[0]);
        std::string seen;
        ASSERT_TRUE(readUntil(pty.master.get(), "Hello", seen, 3000)) << c.what;
        EXPECT_FALSE(cooked(pty.modes())) << c.what << ": raw while running";
        (void)!::write(go[1], "x", 1);
        ::close(go[1]);
        EXPECT_EQ(child.wait(), c.status) << c.what;
        EXPECT_TRUE(cooked(pty.modes())) << c.what << ": modes back";
        std::string all = seen + child.output;
        EXPECT_NE(all.find("\x1b[?25h"), std::string::npos) << c.what << ": cursor shown again";
        EXPECT_NE(all.find("\x1b[0m"), std::string::npos) << c.what << ": colours reset";
    }
}

// The screen as libvterm shows what the view wrote.
class Vterm {
public:
    Vterm() {
        vt_ = vterm_new(25, 80);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Vterm() { vterm_free(vt_); }
    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    VTermScreenCell cell(int col, int row) {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
    std::u32string row(int r) {
        std::u32string s;
        for (int c = 1; c <= 80; ++c) s += static_cast<char32_t>(cell(c, r).chars[0] ? cell(c, r).chars[0] : ' ');
        while (!s.empty() && s.back() == U' ') s.pop_back();
        return s;
    }
    VTermPos cursor() {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

int indexedColour(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

// The view drawing into a pipe, in this process.
class ViewOnPipe : public ::testing::Test {
protected:
    void SetUp() override {
        console.reset();
        ASSERT_EQ(pipe(fds_), 0);
        view.begin(fds_[1]);
    }
    void TearDown() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    std::string drawn() {
        view.draw(fds_[1]);
        return readFor(fds_[0], 100, 10);
    }
    SysopView view;
    int fds_[2];
};

TEST_F(ViewOnPipe, DrawsTheCellBufferAsGlyphsAndColours) {
    console.textAttr = 0x1E;  // yellow on blue
    console.gotoXY(3, 2);
    console.write("Hi \xC4\xB0");
    console.cells[4][0] = Cell{0x1B, 0x07};  // control bytes are glyphs, never controls
    console.cells[4][1] = Cell{0x07, 0x07};
    console.cells[4][2] = Cell{0x0D, 0x07};
    console.cells[24][79] = Cell{'Z', 0x4F};  // the bottom-right cell, no scroll
    std::string out = drawn();
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b) EXPECT_EQ(out[i + 1], '[') << "only CSI sequences";
        else EXPECT_GE(b, 0x20) << "raw control byte at " << i;
    }
    Vterm vt;
    vt.feed(out);
    EXPECT_EQ(vt.row(2), U"  Hi ─░");
    EXPECT_EQ(vt.row(5), U"←•♪");
    EXPECT_EQ(vt.row(1), U"");
    EXPECT_EQ(vt.cell(80, 25).chars[0], U'Z');
    EXPECT_EQ(indexedColour(vt.cell(3, 2).fg), 11);  // PC yellow is ANSI bright yellow
    EXPECT_EQ(indexedColour(vt.cell(3, 2).bg), 4);   // PC blue is ANSI blue
    EXPECT_EQ(indexedColour(vt.cell(80, 25).fg), 15);
    EXPECT_EQ(indexedColour(vt.cell(80, 25).bg), 1);  // PC red is ANSI red
    VTermPos cur = vt.cursor();
    EXPECT_EQ(cur.row, 1);  // row 2, column 8: after the text (libvterm counts from 0)
    EXPECT_EQ(cur.col, 7);
}

TEST_F(ViewOnPipe, RedrawsOnlyWhatChanged) {
    console.write("first line");
    std::string full = drawn();
    EXPECT_EQ(drawn(), "") << "nothing changed: nothing sent";
    console.generation++;  // touched but the same
    std::string same = drawn();
    EXPECT_EQ(same.find("first"), std::string::npos);
    console.gotoXY(1, 3);
    console.write("x");
    std::string change = drawn();
    EXPECT_LT(change.size(), 30u);
    EXPECT_NE(change.find('x'), std::string::npos);
    Vterm vt;
    vt.feed(full + same + change);
    EXPECT_EQ(vt.row(1), U"first line");
    EXPECT_EQ(vt.row(3), U"x");
}

TEST_F(ViewOnPipe, CursorShapeHidesAndShowsTheCursor) {
    console.cursorShape = 0x2000;
    std::string hidden = drawn();
    EXPECT_NE(hidden.find("\x1b[?25l"), std::string::npos);
    console.cursorShape = 0x0607;  // set directly, no generation bump: still seen
    EXPECT_NE(drawn().find("\x1b[?25h"), std::string::npos);
}

TEST(PosixPlatformKeyboard, TerminalKeysArriveAsPcKeys) {
    PtyPair pty;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    PtyChild child(pty, [&] {
        ::close(report[0]);
        runAsProgram([&] {
            platform().present();
            for (int i = 0; i < 6; ++i) {
                uint8_t k = platform().localReadKey();
                (void)!::write(report[1], &k, 1);
            }
        });
    });
    ::close(report[1]);
    std::string seen;
    readUntil(pty.master.get(), "\x1b[2J", seen, 3000);
    writeAllTo(pty.master.get(), "\x1b[Ax\x7f");
    usleep(100000);
    writeAllTo(pty.master.get(), "\x1b");  // a lone ESC: given after its wait
    std::string keys;
    EXPECT_TRUE(readUntil(report[0], std::string("\0H", 2) + "x\b\x1b", keys, 3000));
    writeAllTo(pty.master.get(), "q");
    readUntil(report[0], "q", keys, 3000);
    EXPECT_EQ(keys, std::string("\0H", 2) + "x\b\x1bq");
    EXPECT_EQ(child.wait(), 0);
    ::close(report[0]);
}

// Seconds of wall time that n time-slice releases of ms each take.
double timeSlices(int n, unsigned ms) {
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (int i = 0; i < n; ++i) platform().releaseTimeSlice(ms);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
}

TEST(PosixPlatformIdle, TimeSliceWaitsSleep) {
    PtyPair pty;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    PtyChild child(pty, [&] {
        runAsProgram([&] {
            // Left alone, a slice sleeps as long as it is given.
            if (timeSlices(4, 400) < 1.5) haltProgram(10);  // it did not wait
            rusage ru;
            getrusage(RUSAGE_SELF, &ru);
            double cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
            if (cpu > 0.3) haltProgram(11);  // it spun
            // A slice of no length serves the link and returns.
            if (timeSlices(100, 0) > 0.5) haltProgram(16);
            // A key wakes a long slice at once.
            char c = 'k';
            if (write(go[1], &c, 1) != 1) haltProgram(12);
            if (timeSlices(1, 60000) > 10) haltProgram(13);
            if (!platform().localKeyPressed()) haltProgram(14);
            platform().localReadKey();
        });
    });
    char c;
    ASSERT_EQ(read(go[0], &c, 1), 1);
    writeAllTo(pty.master.get(), "k");
    EXPECT_EQ(child.wait(), 0);
    ::close(go[0]);
    ::close(go[1]);
}

// A child with pipes as its standard input, output and error.
struct PipedChild {
    int in[2], out[2], err[2];
    pid_t pid;
    explicit PipedChild(const std::function<void()>& body, bool stdioIsNotLink = true) {
        if (pipe(in) || pipe(out) || pipe(err)) std::abort();
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
            runAsProgram(body, stdioIsNotLink);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
    }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~PipedChild() {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
    }
};

TEST(PosixPlatformNoTerminal, ConsoleTextGoesToStdoutAndLinesComeFromStdin) {
    PipedChild child([] {
        console.write("Des: ");
        Text line;
        if (platform().readConsoleLine(line, 10) != 0) haltProgram(20);
        console.write("got [");
        console.write(line.chars(), line.len);
        console.write("]\r\n\xB0\a\r\n");
        if (platform().readConsoleLine(line, 10) != 0 || line.len != 0) haltProgram(21);  // at the end
    });
    writeAllTo(child.in[1], "c:\\plov\\plov.ans\r\n");
    ::close(child.in[1]);
    child.in[1] = -1;
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(readFor(child.out[0], 500), "Des: c:\\plov\\pl\ngot [c:\\plov\\pl]\n░\n\n");
}

// The text copy is for runs without a caller link (setup mode, a local
// login). In a run that may have one, standard output may be the caller's
// link: the console's start-up text once reached the caller there, so no copy
// is made at all, before or after the link opens.
TEST(PosixPlatformNoTerminal, NoTextCopyWhenStandardOutputMayBecomeTheCallersLink) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int doorEnd = pair[1];
    PipedChild child([doorEnd] {
        console.write("before\r\n");
        platform().link().setHandleOverride(doorEnd);
        if (!platform().link().openPort(0)) haltProgram(30);
        console.write("after\r\n");
        platform().present();
    }, false);
    ::close(pair[1]);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(readFor(child.out[0], 500), "");
    ::close(pair[0]);
}

TEST(PosixPlatformNoTerminal, RuntimeErrorIsReportedOnStderr) {
    PipedChild child([] { runtimeError(rtFileNotFound, "top.ans"); });
    EXPECT_EQ(child.wait(), 2);
    std::string err = readFor(child.err[0], 500);
    EXPECT_NE(err.find("Runtime error 2"), std::string::npos) << err;
    EXPECT_NE(err.find("top.ans"), std::string::npos) << err;
    EXPECT_EQ(readFor(child.out[0], 100).find("Runtime error"), std::string::npos) << "not twice";
}

}  // namespace

namespace {

// The door's standard input/output on one pty, its controlling terminal
// another. The view once started on standard input/output and moved when the
// link took it, so the caller received the view's start-up and tear-down
// first: now it waits for the link, then goes to the controlling terminal.
TEST(PosixPlatformRelease, ViewGoesToTheControllingTerminalAndNeverToTheLink) {
    PtyPair link, sysop;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        ::close(go[1]);
        setsid();
        ioctl(sysop.slave.get(), TIOCSCTTY, 0);
        dup2(link.slave.get(), 0);
        dup2(link.slave.get(), 1);
        runAsProgram([&] {
            console.write("Hello");
            platform().present();
            char b;
            (void)!::read(go[0], &b, 1);
            releaseStdioForLink();
            console.write(" moved");
            platform().present();
            (void)!::read(go[0], &b, 1);
        }, false);
    }
    ::close(go[0]);
    std::string onLink, onSysop;
    (void)!::write(go[1], "x", 1);
    EXPECT_TRUE(readUntil(sysop.master.get(), "Hello moved", onSysop, 3000));
    EXPECT_TRUE(cooked(link.modes())) << "the link keeps the modes it had";
    EXPECT_FALSE(cooked(sysop.modes()));
    onLink += readFor(link.master.get(), 200);
    EXPECT_EQ(onLink, "") << "nothing of the view on the link";
    (void)!::write(go[1], "x", 1);
    ::close(go[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(cooked(sysop.modes()));
    EXPECT_EQ(readFor(link.master.get(), 100), "");
}

TEST(PosixPlatformRelease, SameTerminalKeepsTheViewInMemory) {
    PtyPair pty;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    PtyChild child(pty, [&] {
        ::close(go[1]);
        runAsProgram([&] {
            console.write("Hello");
            platform().present();
            char b;
            (void)!::read(go[0], &b, 1);
            releaseStdioForLink();
            console.write(" more");
            platform().present();
            Text line;
            if (platform().readConsoleLine(line, 10) != 0 || line.len != 0) haltProgram(30);
        }, false);
    });
    ::close(go[0]);
    (void)!::write(go[1], "x", 1);
    ::close(go[1]);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(child.output, "") << "nothing of the view on the caller's terminal";
    EXPECT_TRUE(cooked(pty.modes()));
}

}  // namespace
