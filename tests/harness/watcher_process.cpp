/*
 * Starts a program in a forked child on its own pty and lets a test type to it, see its screen and
 * collect its exit code. pump moves the data: terminal bytes go to out_ and the libvterm screen,
 * standard error to err_. start comes first, as it opens the descriptors the others use; the waits
 * then look again in short steps until their deadline. reap records the end in exited_ and
 * status_, which signal, the exit waits and the destructor rely on.
 */
#include "tests/harness/watcher_process.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include "tests/harness/door_process.h"
#include "tests/harness/other_user.h"
#include "tests/harness/pty_tools.h"

namespace {
using Clock = std::chrono::steady_clock;
}

WatcherProcess::WatcherProcess(Options options) : opt_(std::move(options)) {
    if (opt_.binary.empty()) opt_.binary = orvoBinary();
    screen_ = new VtermScreen(opt_.rows, opt_.columns);
}

WatcherProcess::~WatcherProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // After a kill exited_ is still false, so the check gets -1 as the exit code rather than 137.
    readErrors();
    checkSanitizers();
    for (int fd : {master_, slave_, errRead_})
        if (fd >= 0) close(fd);
    delete screen_;
}

void WatcherProcess::start() {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(opt_.rows);
    ws.ws_col = static_cast<unsigned short>(opt_.columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    tcgetattr(slave_, &start_);
    int errPipe[2];
    if (pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    std::string binary = opt_.binary;
    if (opt_.uid != 0) {
        std::string whyNot;
        binary = programForUser(opt_.uid, opt_.uid, opt_.binary, whyNot);
        if (binary.empty()) throw std::runtime_error(whyNot);
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A new session has no controlling terminal, which TIOCSCTTY needs before it can make the
        // slave that.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        // The three standard descriptors are set by now; the inherited master, pipe ends and
        // others below 256 are closed.
        for (int fd = 3; fd < 256; ++fd) close(fd);
        if (chdir(opt_.workDir.c_str()) != 0) _exit(126);
        // Groups and gid go first: after setuid the process no longer has the right to change
        // them. The uid also serves as the gid.
        if (opt_.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(opt_.uid) != 0 || setuid(opt_.uid) != 0)) _exit(125);
        setSanitizerEnvironment();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (auto& a : opt_.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    close(errPipe[1]);
    errRead_ = errPipe[0];
    // Non-blocking, so a read with nothing waiting returns at once; readErrors relies on this to
    // stop.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(errRead_, F_SETFL, fcntl(errRead_, F_GETFL) | O_NONBLOCK);
}

void WatcherProcess::type(const std::string& bytes) { writeAllTo(master_, bytes); }

void WatcherProcess::pump(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {errRead_, POLLIN, 0}};
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left < 0) left = 0;
        int r = poll(fds, 2, left);
        if (r <= 0) return;
        char buf[8192];
        if (fds[0].revents) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) {
                out_.append(buf, static_cast<std::size_t>(n));
                screen_->feedUtf8(std::string_view(buf, static_cast<std::size_t>(n)));
            } else if (fds[1].revents == 0) {
                return;  // the terminal is gone
            }
        }
        if (fds[1].revents) {
            ssize_t n = read(errRead_, buf, sizeof buf);
            if (n > 0) err_.append(buf, static_cast<std::size_t>(n));
        }
        if (Clock::now() >= deadline) return;
    }
}

bool WatcherProcess::waitScreen(const std::string& text, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (int r = 1; r <= screen_->rows(); ++r)
            if (screen_->rowText(r).find(text) != std::string::npos) return true;
        if (Clock::now() >= deadline) return false;
        pump(30);
    }
}

namespace {
// Exit 3 gives 3; an end by SIGKILL, signal 9, gives 137.
int codeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
}  // namespace

bool WatcherProcess::reap() {
    int st = 0;
    // A child can be waited for only once, so exited_ keeps later calls away from waitpid, and
    // signal away from a pid that may be in use again.
    if (!exited_ && pid_ > 0 && waitpid(pid_, &st, WNOHANG) == pid_) {
        exited_ = true;
        status_ = st;
    }
    return exited_;
}

void WatcherProcess::readErrors() {
    if (errRead_ < 0) return;
    char buf[8192];
    ssize_t n;
    while ((n = read(errRead_, buf, sizeof buf)) > 0) err_.append(buf, static_cast<std::size_t>(n));
}

// A sanitizer build of the program ends with sanitizerExitCode on a finding:
// an exit of 1, the watcher's own code for "cannot attach", must not hide one.
void WatcherProcess::checkSanitizers() {
    // Runs once per process, since an exit wait and then the destructor both call it; with pid_
    // not positive nothing was started.
    if (sanitizersChecked_ || pid_ <= 0) return;
    sanitizersChecked_ = true;
    failOnSanitizerReport(exited_ ? codeOf(status_) : -1, err_, "the watcher (" + opt_.binary + ")");
}

int WatcherProcess::waitExit(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (reap()) {
            // Output written just before the exit may still be in the terminal and the pipe.
            pump(50);
            readErrors();
            checkSanitizers();
            return codeOf(status_);
        }
        if (Clock::now() >= deadline) return -1;
        pump(20);
    }
}

int WatcherProcess::waitExitUnread(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Emptying the pipe keeps the child from blocking on standard error; the read after reap
        // catches its last words.
        readErrors();
        if (reap()) {
            readErrors();
            checkSanitizers();
            return codeOf(status_);
        }
        if (Clock::now() >= deadline) return -1;
        poll(nullptr, 0, 10);
    }
}

void WatcherProcess::signal(int sig) {
    if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void WatcherProcess::resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
    // The new screen starts blank, and a reference taken from screen() before is no longer valid.
    delete screen_;
    screen_ = new VtermScreen(rows, columns);
}

bool WatcherProcess::termiosAtStart(termios& t) const {
    t = start_;
    return true;
}

// The test keeps its own slave descriptor open, so the modes can be read even after the program
// has ended.
bool WatcherProcess::termiosNow(termios& t) const { return tcgetattr(slave_, &t) == 0; }

std::string screenDump(const VtermScreen& s) {
    std::string d;
    for (int r = 1; r <= s.rows(); ++r) d += s.rowText(r) + "\n";
    return d;
}
