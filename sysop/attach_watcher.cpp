// The watcher: `orvo --attach [NODE]`, run by the sysop in the door's folder.
// It checks that the door's socket is one of its own user's door, connects,
// draws the door's local screen on this terminal (any size) and passes the
// keys typed here to the door as its local keyboard's. Ctrl-] detaches; the
// door's end ends it too. Its terminal is handled as the door handles the
// sysop's (platform/terminal_modes.h): raw, put back on every way out, a
// crash and a terminal that stopped taking bytes included.
#include "sysop/attach_watcher.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "sysop/attach_endpoint.h"
#include "sysop/attach_protocol.h"
#include "sysop/attach_trust.h"
#include "sysop/sysop_terminal.h"
#include "platform/board_log.h"
#include "platform/terminal_modes.h"
#include "platform/unique_fd.h"

namespace {

constexpr uint8_t detachKey = 0x1D;  // Ctrl-]

// snprintf returns the length the whole line would have had, so a line that was cut is written as
// the 511 bytes that fit.
void say(int node, const char* text, const char* detail = nullptr) {
    char line[512];
    int n = detail ? std::snprintf(line, sizeof line, "%s: node %d: %s: %s\n", boardLogProgram(), node, text, detail)
                   : std::snprintf(line, sizeof line, "%s: node %d: %s\n", boardLogProgram(), node, text);
    if (n > 0) writeAll(STDERR_FILENO, line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

// Goes on after a partial send until all bytes are out. MSG_NOSIGNAL turns a door that has gone
// into an EPIPE error; a SIGPIPE could end the program while the terminal is still raw. On failure
// errno is left for the caller to print.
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

// Splits the keys into messages of at most 255 bytes: a full read of 256 in readKeys() goes out as
// 255 and 1.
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

// One session: connect, take the terminal, then loop over the door, the keyboard and signals. The
// connection comes first so that its errors print on an untouched terminal. Once the view has
// begun, leaveTerminal() has to come before say(), or the message would land in the drawn screen.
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
    // Returns -1 to go on, -2 when the keyboard is gone but watching continues, else the exit
    // code.
    int readKeys(short revents);

    int node_;
    UniqueFd door_;
    attach::WatchedScreen screen_;
    SysopView view_;
    bool viewStarted_ = false;
};

bool Watcher::connectToDoor() {
    const AttachTrust folder = judgeAttachFolder(attachFolder, ::geteuid());
    if (!folder.trusted) {
        say(node_, folder.why);
        return false;
    }
    char path[108];
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, because the copy below leaves out the closing zero
    // and relies on the memset for it.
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
        // ENOENT means there is no socket file; ECONNREFUSED means the file is there but nobody
        // listens on it, as after a door that died without removing it.
        if (e == ENOENT || e == ECONNREFUSED)
            say(node_, "no door runs on this node in this folder");
        else if (e == EACCES || e == EPERM)
            say(node_, "cannot attach: only the user the door runs as may attach", std::strerror(e));
        else
            say(node_, "cannot attach", std::strerror(e));
        return false;
    }
    // Checked before the hello, so a process of another user is sent nothing.
    const AttachTrust peer = judgeDoorPeer(door_.get(), ::geteuid());
    if (!peer.trusted) {
        say(node_, peer.why);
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
    int rows = screenRows, columns = screenColumns;
    terminalSize(STDOUT_FILENO, rows, columns);
    view_.resize(rows, columns);
}

void Watcher::takeTerminal() {
    if (isatty(STDIN_FILENO)) enterRawMode(STDIN_FILENO);
    setViewForSignals(STDOUT_FILENO);
    measure();
    view_.begin(STDOUT_FILENO, screen_.screen());
    viewStarted_ = true;
}

// Draws once more before ending the view: when the last cells and the end message arrive in one
// read, readDoor() leaves before its own draw and they would not be seen. A second call finds
// viewStarted_ false and only restores the modes.
void Watcher::leaveTerminal() {
    if (viewStarted_) {
        if (screen_.hasScreen()) view_.draw(STDOUT_FILENO, screen_.screen());
        setViewForSignals(-1);
        view_.end(STDOUT_FILENO, screen_.screen());
        viewStarted_ = false;
    }
    restoreModesNow();
}

// Reads until the socket is empty and then draws once, so a burst of messages costs one redraw.
// The socket itself blocks, hence MSG_DONTWAIT on each read. A connection closed without an end
// message gives exit code 1, an announced end gives 0.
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

int Watcher::readKeys(short revents) {
    uint8_t bytes[256];
    ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
    if (n == 0) return revents & POLLHUP ? -2 : -1;  // hung up: no keyboard any more, watch on
    // The detach key counts anywhere in the read: for "ab", Ctrl-], "c" the door gets "ab", and
    // the key itself and the "c" are dropped.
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
    installSignalHandlers();
    hangupEndsProgram();
    if (!connectToDoor()) return 1;
    takeTerminal();
    bool keyboard = true;
    for (;;) {
        // The usual shell code for death by a signal: SIGTERM (15) gives 143.
        if (terminateSignal) {
            leaveTerminal();
            return 128 + terminateSignal;
        }
        if (continuedSignalled) {
            // Back from a stop: the terminal may show anything now.
            continuedSignalled = 0;
            view_.begin(STDOUT_FILENO, screen_.screen());
            if (screen_.hasScreen()) view_.draw(STDOUT_FILENO, screen_.screen());
        }
        // The flag is cleared before the size is read, so a resize that comes during the redraw
        // sets it again and is handled on the next round.
        if (terminalResized) {
            terminalResized = 0;
            measure();
            if (screen_.hasScreen()) view_.draw(STDOUT_FILENO, screen_.screen());
        }
        // poll skips an entry whose descriptor is -1 and leaves its revents 0, which is how a lost
        // keyboard drops out. The third entry lets a signal that arrives after the flag tests
        // above still end the wait.
        pollfd fds[3] = {{door_.get(), POLLIN, 0},
                         {keyboard ? STDIN_FILENO : -1, POLLIN, 0},
                         {signalWakeDescriptor(), POLLIN, 0}};
        int r = ::poll(fds, 3, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            leaveTerminal();
            say(node_, "poll", std::strerror(errno));
            return 1;
        }
        if (fds[2].revents) drainSignalWakes();
        // The door goes before the keyboard: if it has ended, the watcher leaves without sending
        // further keys.
        if (fds[0].revents) {
            int code = readDoor();
            if (code >= 0) return code;
        }
        if (fds[1].revents & POLLIN) {
            int code = readKeys(fds[1].revents);
            if (code == -2) keyboard = false;
            else if (code >= 0) return code;
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Without this, poll would report the hangup at once on every round and the loop would
            // spin.
            keyboard = false;
        }
    }
}

}  // namespace

int runAttachWatcher(int node) {
    Watcher w(node);
    int code = w.run();
    restoreModesNow();
    return code;
}

// Takes one to three digits worth 1 to 255, and leaves node alone when it returns false. "007"
// gives 7; "", "0", "256" and "0007" are turned down. The digit limit also keeps n at 999 or less,
// so it cannot overflow.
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
