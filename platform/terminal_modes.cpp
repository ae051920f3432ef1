#include "platform/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

volatile std::sig_atomic_t hangupSignalled = 0;
volatile std::sig_atomic_t terminateSignal = 0;
volatile std::sig_atomic_t terminalResized = 0;
volatile std::sig_atomic_t continuedSignalled = 0;

namespace {

const char leaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n";
constexpr std::size_t leaveSequenceLength = sizeof leaveSequence - 1;

// --- what the signal handlers need, kept in plain statics --------------
// A terminal whose modes the program changed: the descriptor, the modes to
// put back, the raw ones to take again after a stop, and whether the raw
// ones are in force.
struct ChangedModes {
    int fd = -1;
    termios saved{};
    termios raw{};
    volatile std::sig_atomic_t changed = 0;
};
ChangedModes sysopModes;   // the sysop's terminal
ChangedModes callerModes;  // the caller's terminal line
// Modes a stop handed back, to be taken again at the continue.
volatile std::sig_atomic_t modesHandedBack = 0;
int viewFdForSignals = -1;
int wakePipe[2] = {-1, -1};
bool hangupEnds = false;
// A write to the sysop's terminal is under way: a signal that ends the
// program sets an alarm, whose signal interrupts that write if it blocks
// (it may have begun just after the flag was looked at).
volatile std::sig_atomic_t terminalWriteUnderWay = 0;
// After an ending signal: the terminal took nothing for this long, so it
// is written no more.
constexpr int stuckTerminalMs = 1000;
bool terminalGivenUp = false;

// Signals whose default action ends a program and which no fault raises:
// each ends the program through its exit path instead. SIGHUP has its own
// handler; SIGPIPE is ignored (the link writes with MSG_NOSIGNAL, and a
// pipe's reader going away shows as EPIPE).
// SIGXFSZ has a handler of its own (fileSizeHandler).
constexpr int terminatingSignals[] = {SIGINT,  SIGQUIT,  SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                                      SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
// Faults: the modes go back, then the default action (a core dump).
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void wake() {
    if (wakePipe[1] < 0) return;
    const int saved = errno;
    const char b = 0;
    (void)!::write(wakePipe[1], &b, 1);
    errno = saved;
}

void putBack(ChangedModes& m) {
    if (m.changed) {
        tcsetattr(m.fd, TCSANOW, &m.saved);
        m.changed = 0;
    }
}

void takeRawAgain(ChangedModes& m) {
    if (m.fd >= 0 && !m.changed) {
        tcsetattr(m.fd, TCSANOW, &m.raw);
        m.changed = 1;
    }
}

void leaveView() {
    if (viewFdForSignals >= 0) writeAll(viewFdForSignals, leaveSequence, leaveSequenceLength);
}

void crashHandler(int sig) {
    leaveView();
    viewFdForSignals = -1;
    putBack(callerModes);
    restoreModesNow();
    raise(sig);  // the handler was reset on entry: the default action now
}

// The first ending signal names the ending; the alarm below (and any later
// signal) changes it no more.
void terminateHandler(int sig) {
    if (!terminateSignal) terminateSignal = sig;
    if (terminalWriteUnderWay) alarm(1);
    wake();
}

// SIGXFSZ: the system sends it to the program itself when one of its writes
// would go past the file-size limit the board runs it under, and that write
// fails (EFBIG) as well. That failure is what counts: a store or bulletin
// write is the run-time error of its I/O check, a log line is lost, and the
// call goes on. Sent by another program, it ends the program as the other
// signals do.
void fileSizeHandler(int sig, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
    terminateHandler(sig);
}

void hangupHandler(int sig) {
    hangupSignalled = 1;
    if (hangupEnds) terminateHandler(sig);
    wake();
}

void resizeHandler(int) {
    terminalResized = 1;
    wake();
}

// A stop from the board's job control: the terminals get their modes back
// while the program is stopped. SIGSTOP, not the default action of SIGTSTP:
// that one the system drops for a program whose process group has no
// parent in the session to continue it (a door started as a session of its
// own), and the modes would stay handed back.
void stopHandler(int) {
    const int saved = errno;
    if (sysopModes.changed || callerModes.changed) {
        leaveView();
        putBack(sysopModes);  // the descriptors stay known: the continue takes them again
        putBack(callerModes);
        modesHandedBack = 1;
    }
    raise(SIGSTOP);
    // Continued (SIGCONT's handler has run, or runs now).
    errno = saved;
}

void continueHandler(int) {
    const int saved = errno;
    if (modesHandedBack) {
        takeRawAgain(sysopModes);
        takeRawAgain(callerModes);
        modesHandedBack = 0;
    }
    continuedSignalled = 1;
    wake();
    errno = saved;
}

}  // namespace

void writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

bool writeToTerminal(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        // Marked under way before the flag is read: a signal that comes
        // between the two sees the mark and sets the alarm.
        terminalWriteUnderWay = 1;
        const bool ending = terminateSignal != 0;
        if (ending) {
            pollfd room{fd, POLLOUT, 0};
            int r = 0;
            if (!terminalGivenUp)
                while ((r = ::poll(&room, 1, stuckTerminalMs)) < 0 && errno == EINTR) {
                }
            if (r <= 0 || !(room.revents & POLLOUT)) {
                terminalWriteUnderWay = 0;
                alarm(0);
                terminalGivenUp = true;
                return false;
            }
            alarm(1);
        }
        ssize_t w = ::write(fd, p, n);
        const int why = errno;
        terminalWriteUnderWay = 0;
        // The alarm an ending signal set for this write has done its work
        // (or was not needed): none is left to interrupt what comes next.
        if (ending || terminateSignal) alarm(0);
        if (w < 0) {
            if (why == EINTR) continue;
            return false;  // a terminal that is gone: nothing more to show
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Async-signal-safe: tcsetattr and tcflush. After an ending signal the
// modes go back at once (a terminal that stopped taking bytes would hold a
// restore that waits for the output to drain), typed-ahead keys dropped as
// the flushing restore drops them.
void restoreModesNow() {
    if (sysopModes.changed) {
        if (terminateSignal || tcsetattr(sysopModes.fd, TCSAFLUSH, &sysopModes.saved) != 0) {
            tcflush(sysopModes.fd, TCIFLUSH);
            tcsetattr(sysopModes.fd, TCSANOW, &sysopModes.saved);
        }
        sysopModes.changed = 0;
    }
    sysopModes.fd = -1;
}

bool terminalSize(int fd, int& rows, int& columns) {
    winsize ws;
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    columns = ws.ws_col;
    return true;
}

void rememberLinkModes(int fd, const termios& saved, const termios& raw) {
    callerModes.changed = 0;
    callerModes.fd = fd;
    callerModes.saved = saved;
    callerModes.raw = raw;
    callerModes.changed = 1;
}

void forgetLinkModes() {
    callerModes.changed = 0;
    callerModes.fd = -1;
}

void setViewForSignals(int fd) { viewFdForSignals = fd; }

int signalWakeDescriptor() { return wakePipe[0]; }

void drainSignalWakes() {
    if (wakePipe[0] < 0) return;
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

void hangupEndsProgram() { hangupEnds = true; }

void installSignalHandlers() {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    sa.sa_flags = 0;  // no SA_RESTART: poll() and read() wake up
    sa.sa_handler = terminateHandler;
    for (int sig : terminatingSignals) sigaction(sig, &sa, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);
    sa.sa_flags = SA_SIGINFO;
    sa.sa_sigaction = fileSizeHandler;
    sigaction(SIGXFSZ, &sa, nullptr);
    sa.sa_flags = 0;
    sa.sa_handler = hangupHandler;
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = resizeHandler;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = stopHandler;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = continueHandler;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sa.sa_handler = crashHandler;
    for (int sig : crashSignals) sigaction(sig, &sa, nullptr);
}

bool enterRawMode(int fd) {
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    sysopModes.changed = 0;
    sysopModes.saved = t;
    sysopModes.fd = fd;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;  // reads never block; poll() does the waiting
    t.c_cc[VTIME] = 0;
    sysopModes.raw = t;
    if (tcsetattr(fd, TCSAFLUSH, &t) != 0) return false;
    sysopModes.changed = 1;
    return true;
}
