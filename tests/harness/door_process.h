// DoorProcess: the built program run as a separate process, the way boards
// start it, for end-to-end tests.
//
// The caller's link is one of: the door's standard input/output on a pty
// (the pty is the controlling terminal of a fresh session, left in cooked
// mode with echo as boards leave it), one end of a socket pair passed as an
// inherited descriptor, a pty passed the same way (not the door's controlling
// terminal), or none (local mode). The sysop's terminal, when
// asked for, is a second pty on the door's standard input/output (with a
// socket link) or none.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <termios.h>

class DoorProcess {
public:
    enum class Link { none, stdioPty, socket, inheritedPty };

    struct Options {
        std::string workDir;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        Link link = Link::none;
        bool sysopTerminal = false;  // a pty as the sysop's terminal
        int socketFd = 3;            // the descriptor number of an inherited link in the door
        std::string binary;          // default: the built program
        long fileSizeLimit = 0;      // RLIMIT_FSIZE in bytes, SIGXFSZ as a board leaves it; 0: none
        std::string earlierLog;      // what the board's log (the door's standard error) holds already
        bool unprivileged = false;   // run as nobody when the tests run as root (tests/harness/other_user.h)
        int sysopRows = 25, sysopColumns = 80;  // the size of the sysop's terminal
        // Standard error on the terminal of standard input/output too (the
        // caller's pty, or the sysop's), as for a program typed by hand.
        bool errorsOnTerminal = false;
    };

    explicit DoorProcess(Options options);
    ~DoorProcess();  // kills the process if it still runs
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    void start();
    pid_t pid() const { return pid_; }

    // Bytes to the door from the caller's end or from the sysop's keyboard.
    void sendCaller(const std::string& bytes);
    void sendSysop(const std::string& bytes);

    // Reads what is there on both ends for up to ms milliseconds.
    void pump(int ms);
    // The same for the sysop's terminal alone: the caller reads nothing
    // meanwhile (it may read on its own, from callerFd()).
    void pumpSysop(int ms);
    // Pumps until the caller's output (or the sysop's) holds text, or the
    // time runs out; returns whether it came.
    bool waitCaller(const std::string& text, int timeoutMs = 5000);
    bool waitSysop(const std::string& text, int timeoutMs = 5000);
    // Pumps until the door has been quiet for quietMs (or timeoutMs passes).
    void settle(int quietMs = 150, int timeoutMs = 5000);

    // Waits for the end; returns the exit code, 128 + signal when killed by
    // one, or -1 on time-out.
    int waitExit(int timeoutMs = 10000);
    // The same without reading anything from the door meanwhile: a caller
    // who has stopped reading.
    int waitExitUnread(int timeoutMs = 10000);
    void signal(int sig);
    // Closes the caller's end (the caller hangs up).
    void hangUpCaller();
    // The sysop's terminal takes a new size (the door gets SIGWINCH).
    void resizeSysop(int rows, int columns);

    // What the door wrote to its standard error so far (the board's log).
    std::string errorOutput() const;

    // Everything the caller and the sysop's terminal received so far.
    const std::string& callerOutput() const { return callerOut_; }
    const std::string& sysopOutput() const { return sysopOut_; }

    // The caller pty's modes now (the door must restore them at its end).
    bool callerTermios(termios& t) const;
    termios callerTermiosAtStart() const { return callerStart_; }
    // The same for the sysop's terminal pty.
    bool sysopTermios(termios& t) const;
    termios sysopTermiosAtStart() const { return sysopStart_; }

    int callerFd() const { return callerFd_; }

private:
    void pumpEnds(int ms, bool caller);
    bool readInto(int fd, std::string& out);
    void checkSanitizers();
    int errFd_ = -1;       // the door's standard error: an unlinked scratch file
    bool sanitizersChecked_ = false;
    Options opt_;
    pid_t pid_ = -1;
    int callerFd_ = -1;   // our end of the caller's link
    int callerSlave_ = -1;
    int sysopFd_ = -1;    // our end of the sysop's terminal
    int sysopSlave_ = -1;
    int exitStatus_ = -1;
    bool exited_ = false;
    termios callerStart_{};
    termios sysopStart_{};
    std::string callerOut_, sysopOut_;
};

// A sanitizer build of the door reports its findings on standard error and
// ends with this code (set in the children's ASAN_OPTIONS / UBSAN_OPTIONS),
// which no way out of the door uses.
constexpr int sanitizerExitCode = 86;
// In a child about to exec the door: the sanitizer options above.
void setSanitizerEnvironment();
// In a child about to exec the door: the file-size limit and the user of
// the options (see Options).
void applyChildLimits(long fileSizeLimit, bool unprivileged);
// An unlinked scratch file for a child's standard error; -1 on failure.
int scratchErrorFile();
// Everything in that file.
std::string readErrorFile(int fd);
// Fails the running test when the door's exit code or its standard error
// shows a sanitizer report: `what` names the run.
void failOnSanitizerReport(int exitCode, const std::string& errorText, const std::string& what);

// Path of the built program.
std::string orvoBinary();
// Path of the source tree.
std::string orvoSourceDir();
