// The watcher: `orvo --attach [NODE]`, run by the sysop in the door's folder.
// It connects to the door's socket, draws the door's local screen on this
// terminal (any size) and passes the keys typed here to the door as its local
// keyboard's. Ctrl-] detaches; the door's end ends it too.
#include "sysop/attach_watcher.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include "sysop/attach_endpoint.h"
#include "sysop/attach_protocol.h"
#include "sysop/sysop_terminal.h"
#include "platform/unique_fd.h"

namespace {

constexpr uint8_t detachKey = 0x1D;  // Ctrl-]

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stopSignal = 0;

// The terminal's modes, put back on every way out (a crash too).
termios savedModes;
volatile std::sig_atomic_t modesChanged = 0;

void restoreModes() {
    if (modesChanged) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
        modesChanged = 0;
    }
}

void crashHandler(int sig) {
    static const char leave[] = "\x1b[0m\x1b[?7h\x1b[?25h\r\n";
    (void)!::write(STDOUT_FILENO, leave, sizeof leave - 1);
    restoreModes();
    raise(sig);
}

void installSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    sa.sa_handler = [](int) { resized = 1; };
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = [](int sig) { stopSignal = sig; };
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sa.sa_handler = crashHandler;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

void say(int node, const char* text, const char* detail = nullptr) {
    char line[512];
    int n = detail ? std::snprintf(line, sizeof line, "orvo: node %d: %s: %s\n", node, text, detail)
                   : std::snprintf(line, sizeof line, "orvo: node %d: %s\n", node, text);
    if (n > 0) (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

bool sendAll(int fd, const uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool sendKeys(int fd, const uint8_t* keys, std::size_t n) {
    uint8_t msg[attach::headerSize + attach::maxKeysPayload];
    while (n > 0) {
        std::size_t part = n < attach::maxKeysPayload ? n : attach::maxKeysPayload;
        std::size_t k = attach::writeKeys(keys, part, msg, sizeof msg);
        if (!sendAll(fd, msg, k)) return false;
        keys += part;
        n -= part;
    }
    return true;
}

class Watcher {
public:
    explicit Watcher(int node) : node_(node) {}
    int run();

private:
    bool connectToDoor();
    void takeTerminal();
    void leaveTerminal();
    void measure();
    // Returns -1 while the watcher goes on, else its exit code.
    int readDoor();
    int readKeys();

    int node_;
    UniqueFd door_;
    attach::WatchedScreen screen_;
    SysopView view_;
    bool viewStarted_ = false;
};

bool Watcher::connectToDoor() {
    char path[108];
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (attachSocketPath(node_, path, sizeof path) == 0 || std::strlen(path) >= sizeof addr.sun_path) {
        say(node_, "no such node");
        return false;
    }
    std::memcpy(addr.sun_path, path, std::strlen(path));
    door_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (door_.get() < 0) {
        say(node_, "cannot attach", std::strerror(errno));
        return false;
    }
    if (::connect(door_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        if (e == ENOENT || e == ECONNREFUSED)
            say(node_, "no door runs on this node in this folder");
        else if (e == EACCES || e == EPERM)
            say(node_, "cannot attach: only the user the door runs as may attach", std::strerror(e));
        else
            say(node_, "cannot attach", std::strerror(e));
        return false;
    }
    uint8_t hello[attach::headerSize + 1];
    std::size_t n = attach::writeHello(hello, sizeof hello);
    if (!sendAll(door_.get(), hello, n)) {
        say(node_, "cannot attach", std::strerror(errno));
        return false;
    }
    return true;
}

void Watcher::measure() {
    winsize ws;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        view_.resize(ws.ws_row, ws.ws_col);
    else
        view_.resize(screenRows, screenColumns);
}

void Watcher::takeTerminal() {
    termios t;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &t) == 0) {
        savedModes = t;
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) == 0) modesChanged = 1;
    }
    measure();
    view_.begin(STDOUT_FILENO, screen_.screen());
    viewStarted_ = true;
}

void Watcher::leaveTerminal() {
    if (viewStarted_) {
        if (screen_.hasScreen()) view_.draw(STDOUT_FILENO, screen_.screen());
        view_.end(STDOUT_FILENO, screen_.screen());
        viewStarted_ = false;
    }
    restoreModes();
}

int Watcher::readDoor() {
    uint8_t bytes[8192];
    for (;;) {
        ssize_t n = ::recv(door_.get(), bytes, sizeof bytes, MSG_DONTWAIT);
        if (n == 0) {
            leaveTerminal();
            say(node_, "the door went away");
            return 1;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            leaveTerminal();
            say(node_, "the door went away", std::strerror(errno));
            return 1;
        }
        switch (screen_.feed(bytes, static_cast<std::size_t>(n))) {
        case attach::WatchedScreen::Status::ok: break;
        case attach::WatchedScreen::Status::ended: leaveTerminal(); return 0;
        case attach::WatchedScreen::Status::refused:
            leaveTerminal();
            say(node_, "the door refused", screen_.refusal());
            return 1;
        case attach::WatchedScreen::Status::malformed:
            leaveTerminal();
            say(node_, "the door sent what this program does not understand");
            return 1;
        }
    }
    if (screen_.hasScreen()) view_.draw(STDOUT_FILENO, screen_.screen());
    return -1;
}

int Watcher::readKeys() {
    uint8_t bytes[256];
    ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
    if (n == 0) return -2;  // no keyboard any more: watch on
    for (ssize_t i = 0; i < n; ++i) {
        if (bytes[i] != detachKey) continue;
        sendKeys(door_.get(), bytes, static_cast<std::size_t>(i));
        leaveTerminal();
        return 0;
    }
    // A failed send is no end by itself: the door's end shows on the socket.
    sendKeys(door_.get(), bytes, static_cast<std::size_t>(n));
    return -1;
}

int Watcher::run() {
    installSignals();
    if (!connectToDoor()) return 1;
    takeTerminal();
    bool keyboard = true;
    for (;;) {
        if (stopSignal) {
            leaveTerminal();
            return 128 + stopSignal;
        }
        if (resized) {
            resized = 0;
            measure();
            if (screen_.hasScreen()) view_.draw(STDOUT_FILENO, screen_.screen());
        }
        pollfd fds[2] = {{door_.get(), POLLIN, 0}, {keyboard ? STDIN_FILENO : -1, POLLIN, 0}};
        int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            leaveTerminal();
            say(node_, "poll", std::strerror(errno));
            return 1;
        }
        if (fds[0].revents) {
            int code = readDoor();
            if (code >= 0) return code;
        }
        if (fds[1].revents & POLLIN) {
            int code = readKeys();
            if (code == -2) keyboard = false;
            else if (code >= 0) return code;
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            keyboard = false;
        }
    }
}

}  // namespace

int runAttachWatcher(int node) {
    Watcher w(node);
    int code = w.run();
    restoreModes();
    return code;
}

bool attachNodeFromArgument(const char* text, int& node) {
    if (!text) {
        node = 1;
        return true;
    }
    long n = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || ++digits > 3) return false;
        n = n * 10 + (*p - '0');
    }
    if (digits == 0 || n < 1 || n > 255) return false;
    node = static_cast<int>(n);
    return true;
}
