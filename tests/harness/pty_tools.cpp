/*
 * Runs test code in a child process on a pseudo-terminal and exchanges bytes with it. The child
 * gets the slave end as its terminal, while the test reads and writes the master. Waiting for the
 * child also drains the master, because a child that fills the terminal's buffer would block in
 * its write and not reach its end.
 */
#include "tests/harness/pty_tools.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

PtyPair::PtyPair(int rows, int columns) {
    int m = -1, s = -1;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&m, &s, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    // A program executed from a child must not inherit the master: its copy would keep the
    // terminal from hanging up when the test closes this one.
    fcntl(m, F_SETFD, FD_CLOEXEC);
    master.reset(m);
    slave.reset(s);
}

termios PtyPair::modes() const {
    termios t{};
    if (tcgetattr(slave.get(), &t) != 0) throw std::runtime_error("tcgetattr failed");
    return t;
}

PtyChild::PtyChild(PtyPair& pty, const std::function<void()>& body, bool withStderr) : pty_(pty) {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A new session comes first, since only a session leader without a controlling terminal
        // can take one with TIOCSCTTY.
        setsid();
        ioctl(pty.slave.get(), TIOCSCTTY, 0);
        dup2(pty.slave.get(), STDIN_FILENO);
        dup2(pty.slave.get(), STDOUT_FILENO);
        if (withStderr) dup2(pty.slave.get(), STDERR_FILENO);
        ::close(pty.master.get());
        body();
        // Leaves without the exit handlers and unflushed stdio buffers that fork copied from the
        // test program.
        _exit(0);
    }
}

PtyChild::~PtyChild() {
    // Once wait() has reaped the child, its process number may belong to another process, so it is
    // not signalled again.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int PtyChild::wait(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            // What the child wrote just before its end can still be in the terminal, so it is
            // collected before returning.
            output += readFor(pty_.master.get(), 50, 20);
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        output += readFor(pty_.master.get(), 20, 20);
    }
}

std::string readFor(int fd, int ms, int quietMs) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        // After the first bytes, a pause of quietMs is enough to stop. With 50 and 20, a silent
        // descriptor takes the full 50 ms, while a single burst at 10 ms returns at about 30.
        if (!got.empty() && left > quietMs) left = quietMs;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (!got.empty()) break;
            continue;
        }
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        // End of file and a read error both end the reading, and what came before is still
        // returned.
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

bool readUntil(int fd, const std::string& text, std::string& into, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The search covers all of into, so text that arrived earlier, or was split between two reads,
    // is found too.
    while (into.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        into += readFor(fd, 50, 20);
    }
    return true;
}

void writeAllTo(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes; done keeps the place for the next round.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("write failed");
        }
        done += static_cast<std::size_t>(n);
    }
}
