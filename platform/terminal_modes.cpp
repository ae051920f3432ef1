#include "platform/terminal_modes.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

volatile std::sig_atomic_t hangupSignalled = 0;
volatile std::sig_atomic_t terminateSignal = 0;
volatile std::sig_atomic_t terminalResized = 0;

namespace {

const char leaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n";
constexpr std::size_t leaveSequenceLength = sizeof leaveSequence - 1;

// --- what the crash handler needs, kept in plain statics ---------------
// The descriptor whose modes were changed, the modes to put back, and
// whether they still need putting back.
int modesFd = -1;
termios savedModes;
volatile std::sig_atomic_t modesChanged = 0;
int viewFdForSignals = -1;

void crashHandler(int sig) {
    if (viewFdForSignals >= 0) {
        int fd = viewFdForSignals;
        viewFdForSignals = -1;
        writeAll(fd, leaveSequence, leaveSequenceLength);
    }
    restoreModesNow();
    raise(sig);  // the handler was reset on entry: the default action now
}

void terminateHandler(int sig) { terminateSignal = sig; }
void hangupHandler(int) { hangupSignalled = 1; }
void resizeHandler(int) { terminalResized = 1; }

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

// Async-signal-safe: only tcsetattr.
void restoreModesNow() {
    if (modesChanged) {
        tcsetattr(modesFd, TCSAFLUSH, &savedModes);
        modesChanged = 0;
    }
}

void setViewForSignals(int fd) { viewFdForSignals = fd; }

void installSignalHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    sa.sa_flags = 0;  // no SA_RESTART: poll() and read() wake up
    sa.sa_handler = terminateHandler;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = hangupHandler;
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = resizeHandler;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sa.sa_handler = crashHandler;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

bool enterRawMode(int fd) {
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    savedModes = t;
    modesFd = fd;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;  // reads never block; poll() does the waiting
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSAFLUSH, &t) != 0) return false;
    modesChanged = 1;
    return true;
}
