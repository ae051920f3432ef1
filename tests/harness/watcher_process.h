// WatcherProcess: `orvo --attach [NODE]` run as a separate process in a
// door's folder, on a pty of its own (the sysop's terminal, any size), with
// its standard error in a pipe; its screen through libvterm. A sanitizer
// report on its standard error (or the sanitizers' exit code) fails the
// test, as for the door (tests/harness/door_process.h).
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "tests/harness/vterm_screen.h"

class WatcherProcess {
public:
    struct Options {
        std::string workDir;
        std::vector<std::string> args = {"--attach"};
        int rows = 25, columns = 80;
        uid_t uid = 0;  // non-zero: the watcher runs as this user (the test runs as root), from a
                        // copy of the program it can reach when needed (tests/harness/other_user.h)
        std::string binary;  // default: the built program
    };

    explicit WatcherProcess(Options options);
    ~WatcherProcess();  // kills the process if it still runs; checks for a sanitizer report
    WatcherProcess(const WatcherProcess&) = delete;
    WatcherProcess& operator=(const WatcherProcess&) = delete;

    void start();
    pid_t pid() const { return pid_; }

    void type(const std::string& bytes);
    // Reads its terminal and standard error for up to ms, feeding the screen.
    void pump(int ms);
    // Pumps until the screen shows text (any row) or the time runs out.
    bool waitScreen(const std::string& text, int timeoutMs);
    // Waits for the end: the exit code, 128 + signal, -1 on time-out.
    int waitExit(int timeoutMs);
    // The same without reading its terminal meanwhile (a terminal that has
    // stopped taking bytes); standard error is still read.
    int waitExitUnread(int timeoutMs);
    void signal(int sig);
    // The terminal takes a new size (the watcher gets SIGWINCH); the screen too.
    void resize(int rows, int columns);

    VtermScreen& screen() { return *screen_; }
    const std::string& output() const { return out_; }
    const std::string& errors() const { return err_; }
    bool termiosAtStart(termios& t) const;
    bool termiosNow(termios& t) const;

private:
    bool reap();
    void readErrors();
    void checkSanitizers();
    Options opt_;
    bool sanitizersChecked_ = false;
    pid_t pid_ = -1;
    int master_ = -1, slave_ = -1, errRead_ = -1;
    bool exited_ = false;
    int status_ = -1;
    termios start_{};
    VtermScreen* screen_ = nullptr;
    std::string out_, err_;
};

// The whole screen as text, for failure messages.
std::string screenDump(const VtermScreen& s);
