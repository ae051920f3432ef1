/*
 * Runs the door as a child process while the test holds the far ends of its caller line and sysop
 * terminal. start opens the chosen link, forks and executes the program; after that, pumping moves
 * the door's output into two growing buffers, which the wait functions search. Output moves only
 * while the test pumps, so a door that writes much can block until then. Standard error goes to a
 * scratch file, searched once for sanitizer reports when the door has ended or the object goes
 * away. The environment and error-file helpers also serve runs made without a DoorProcess.
 */
#include "tests/harness/door_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/harness/other_user.h"

namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Keeps the other flags. readInto depends on this mode: it reads until nothing is left, and would
// otherwise block there.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void openPty(int& master, int& slave, int rows = 25, int columns = 80) {
    // The size is given at creation, so the door finds it at its first query.
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
}

void writeAll(int fd, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        // A door that has gone must fail the test, not kill it with SIGPIPE.
        ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        // A pty is no socket, so send fails with ENOTSOCK and plain write takes over.
        if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data() + off, bytes.size() - off);
        if (n > 0) {
            off += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The line is full: wait up to 100 ms for room, then try the same rest again.
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            // Any other error drops the rest without a word; a test notices by the answer that
            // does not come.
            return;
        }
    }
}

}  // namespace

void setSanitizerEnvironment() {
    const std::string code = "exitcode=" + std::to_string(sanitizerExitCode);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* now = getenv(name);
        // Options already set are kept and the exit code goes last, where it overrides an earlier
        // one: "detect_leaks=0" becomes "detect_leaks=0:exitcode=" and the number.
        std::string value = now && *now ? std::string(now) + ":" + code : code;
        setenv(name, value.c_str(), 1);
    }
}

// For the child between fork and exec: it changes the calling process for good and may end it with
// 125.
void applyChildLimits(long fileSizeLimit, bool unprivileged) {
    if (fileSizeLimit > 0) {
        // SIGXFSZ keeps its default action, as a board leaves it: the door
        // itself must make a write past the limit the write's failure.
        signal(SIGXFSZ, SIG_DFL);
        // The hard limit is set along with the soft one, so a door without privileges cannot raise
        // it again.
        rlimit r{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &r);
    }
    if (unprivileged && geteuid() == 0) {
        // The groups must go before the user: after setuid the process no longer has the right to
        // change them.
        if (setgroups(0, nullptr) != 0 || setgid(otherGroupId) != 0 || setuid(otherUserId) != 0) _exit(125);
    }
}

int scratchErrorFile() {
    char path[] = "/tmp/orvo-stderr-XXXXXX";
    // The template must be a writable array, as the call fills in the name. Close-on-exec covers
    // this descriptor only; the copy dup2 makes as the child's standard error stays open.
    int fd = mkostemp(path, O_CLOEXEC);
    // Without a name the file vanishes with its last descriptor, also when a test dies early.
    if (fd >= 0) unlink(path);
    return fd;
}

std::string readErrorFile(int fd) {
    std::string out;
    if (fd < 0) return out;
    char buf[8192];
    off_t at = 0;
    for (;;) {
        // The file position is shared with the door's standard error. Reading at an offset of its
        // own leaves it alone, so a running door goes on writing at the right place.
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return out;
}

void failOnSanitizerReport(int exitCode, const std::string& errorText, const std::string& what) {
    static const char* const marks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                        "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer"};
    // Either sign is enough, the exit code or a mark in the text, since a report need not end the
    // program.
    bool report = exitCode == sanitizerExitCode;
    for (const char* m : marks)
        if (errorText.find(m) != std::string::npos) report = true;
    // A non-fatal failure: the caller goes on and can still clean up.
    if (report) ADD_FAILURE() << "sanitizer report from " << what << " (exit " << exitCode << "):\n" << errorText;
}

std::string orvoBinary() { return ORVO_BINARY; }
std::string orvoSourceDir() { return ORVO_SOURCE_DIR; }

DoorProcess::DoorProcess(Options options) : opt_(std::move(options)) {
    if (opt_.binary.empty()) opt_.binary = orvoBinary();
}

DoorProcess::~DoorProcess() {
    if (pid_ > 0 && !exited_) {
        // A door still running is killed and reaped here, so no process outlives its test.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Must come before the descriptors are closed, because it reads errFd_.
    checkSanitizers();
    for (int fd : {callerFd_, callerSlave_, sysopFd_, sysopSlave_, errFd_})
        if (fd >= 0) close(fd);
}

std::string DoorProcess::errorOutput() const { return readErrorFile(errFd_); }

void DoorProcess::checkSanitizers() {
    // Both waitExit and the destructor call this; the flag keeps one report from failing the test
    // twice.
    if (sanitizersChecked_ || pid_ <= 0) return;
    sanitizersChecked_ = true;
    // With errors on the terminal, a report may lie in either output buffer instead of the file.
    const std::string errors = opt_.errorsOnTerminal ? errorOutput() + callerOut_ + sysopOut_ : errorOutput();
    failOnSanitizerReport(exited_ ? exitStatus_ : -1, errors, "the door (" + opt_.binary + ")");
}

void DoorProcess::start() {
    int callerChild = -1, sysopChild = -1;
    if (opt_.link == Link::stdioPty) {
        openPty(callerFd_, callerChild);
        // The modes before the door runs, for comparing with those it leaves behind.
        tcgetattr(callerChild, &callerStart_);
    } else if (opt_.link == Link::inheritedPty) {
        openPty(callerFd_, callerChild);
        tcgetattr(callerChild, &callerStart_);
    } else if (opt_.link == Link::socket) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) throw std::runtime_error("socketpair failed");
        callerFd_ = sv[0];
        callerChild = sv[1];
    }
    // With stdioPty the caller's pty is already the door's standard input and output, so no sysop
    // terminal is opened.
    if (opt_.sysopTerminal && opt_.link != Link::stdioPty) {
        openPty(sysopFd_, sysopChild, opt_.sysopRows, opt_.sysopColumns);
        tcgetattr(sysopChild, &sysopStart_);
    }

    errFd_ = scratchErrorFile();
    if (errFd_ >= 0 && !opt_.earlierLog.empty() &&
        pwrite(errFd_, opt_.earlierLog.data(), opt_.earlierLog.size(), 0) != static_cast<ssize_t>(opt_.earlierLog.size()))
        throw std::runtime_error("cannot fill the board's log");
    // pwrite did not move the file position; without this seek the door's first error would
    // overwrite the earlier log.
    if (errFd_ >= 0) lseek(errFd_, static_cast<off_t>(opt_.earlierLog.size()), SEEK_SET);
    std::string binary = opt_.binary;
    if (opt_.unprivileged && geteuid() == 0) {
        std::string whyNot;
        // Done before the fork so that a failure can be thrown in the test. The path may differ
        // from opt_.binary, which the door still gets as argv[0].
        binary = programForUser(otherUserId, otherGroupId, opt_.binary, whyNot);
        if (binary.empty()) throw std::runtime_error(whyNot);
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A new session has no controlling terminal, which TIOCSCTTY below needs in order to take
        // the pty.
        setsid();
        if (!opt_.workDir.empty() && chdir(opt_.workDir.c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_RDWR);
        int stdio = devnull;
        if (opt_.link == Link::stdioPty) stdio = callerChild;
        else if (sysopChild >= 0) stdio = sysopChild;
        if (opt_.link == Link::stdioPty || sysopChild >= 0) ioctl(stdio, TIOCSCTTY, 0);
        dup2(stdio, 0);
        dup2(stdio, 1);
        // Errors go where the board would log them: not onto the caller's
        // line, into a file the test reads.
        dup2(opt_.errorsOnTerminal && stdio != devnull ? stdio : errFd_ >= 0 ? errFd_ : devnull, 2);
        setSanitizerEnvironment();
        const bool inherited = opt_.link == Link::socket || opt_.link == Link::inheritedPty;
        if (inherited) dup2(callerChild, opt_.socketFd);
        // The child's copies of the test's ends go too. If the door kept the caller's master open,
        // closing it in the test would not hang up the line.
        for (int fd = 3; fd < 256; ++fd)
            if (!(inherited && fd == opt_.socketFd)) close(fd);
        for (const auto& [k, v] : opt_.env) setenv(k.c_str(), v.c_str(), 1);
        // Late on purpose: the folder, terminal and descriptors are set up with the original
        // rights, and only the program runs with the reduced ones.
        applyChildLimits(opt_.fileSizeLimit, opt_.unprivileged);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(opt_.binary.c_str()));
        for (auto& a : opt_.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    if (callerChild >= 0) {
        // Keep the pty's slave open on our side so the door's hang-up is
        // seen as modes, not as a vanished device; close a socket's end.
        if (opt_.link == Link::stdioPty || opt_.link == Link::inheritedPty) callerSlave_ = callerChild;
        else close(callerChild);
    }
    // The sysop pty's slave stays open here too, so its modes can be read
    // after the door has ended.
    if (sysopChild >= 0) sysopSlave_ = sysopChild;
    // Only the test's ends change; the door's ends are separate open files and keep their blocking
    // mode.
    if (callerFd_ >= 0) setNonBlocking(callerFd_);
    if (sysopFd_ >= 0) setNonBlocking(sysopFd_);
}

void DoorProcess::resizeSysop(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    // Setting a new size through the master also sends SIGWINCH to the terminal's foreground
    // processes.
    if (sysopFd_ >= 0) ioctl(sysopFd_, TIOCSWINSZ, &ws);
}

void DoorProcess::sendCaller(const std::string& bytes) {
    if (callerFd_ >= 0) writeAll(callerFd_, bytes);
}

void DoorProcess::sendSysop(const std::string& bytes) {
    if (sysopFd_ >= 0) writeAll(sysopFd_, bytes);
}

bool DoorProcess::readInto(int fd, std::string& out) {
    char buf[8192];
    bool any = false;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            any = true;
        } else {
            // Nothing waiting, end of file and a hung-up pty all end the loop alike; callers learn
            // only whether bytes came.
            break;
        }
    }
    return any;
}

void DoorProcess::pump(int ms) { pumpEnds(ms, true); }

// Leaves the caller's output unread, so its line can fill up as with a caller who has stopped
// reading.
void DoorProcess::pumpSysop(int ms) { pumpEnds(ms, false); }

void DoorProcess::pumpEnds(int ms, bool caller) {
    auto start = Clock::now();
    for (;;) {
        pollfd fds[2];
        int n = 0;
        if (callerFd_ >= 0 && caller) fds[n++] = pollfd{callerFd_, POLLIN, 0};
        if (sysopFd_ >= 0) fds[n++] = pollfd{sysopFd_, POLLIN, 0};
        int left = ms - msSince(start);
        // With ms 0 the loop still polls once, so pump(0) collects what is already waiting.
        if (left < 0) left = 0;
        if (n == 0) {
            // With no end open the time is still spent, which keeps the wait loops from spinning.
            if (left > 0) usleep(static_cast<useconds_t>(left) * 1000);
            return;
        }
        int r = poll(fds, static_cast<nfds_t>(n), left);
        if (r > 0) {
            if (callerFd_ >= 0 && caller) readInto(callerFd_, callerOut_);
            if (sysopFd_ >= 0) readInto(sysopFd_, sysopOut_);
        }
        // Arriving output does not end the pump early: it runs for the whole ms.
        if (msSince(start) >= ms) return;
        if (r <= 0 && left == 0) return;
        if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
            // A hung-up end reports POLLHUP for good: don't spin on it.
            usleep(5000);
        }
    }
}

bool DoorProcess::waitCaller(const std::string& text, int timeoutMs) {
    auto start = Clock::now();
    // The search covers all output since the start, so a prompt that was sent before matches at
    // once on a second wait.
    while (callerOut_.find(text) == std::string::npos) {
        if (msSince(start) > timeoutMs) return false;
        pump(20);
    }
    return true;
}

bool DoorProcess::waitSysop(const std::string& text, int timeoutMs) {
    auto start = Clock::now();
    while (sysopOut_.find(text) == std::string::npos) {
        if (msSince(start) > timeoutMs) return false;
        pump(20);
    }
    return true;
}

void DoorProcess::settle(int quietMs, int timeoutMs) {
    auto start = Clock::now();
    for (;;) {
        size_t before = callerOut_.size() + sysopOut_.size();
        pump(quietMs);
        // Quiet means one whole pump of quietMs without a new byte on either end; the time limit
        // is checked only between pumps.
        if (callerOut_.size() + sysopOut_.size() == before) return;
        if (msSince(start) > timeoutMs) return;
    }
}

int DoorProcess::waitExit(int timeoutMs) {
    if (exited_) return exitStatus_;
    auto start = Clock::now();
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // Takes what the door wrote just before it ended, so the buffers are complete before
            // the sanitizer check.
            pump(0);
            if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
            else if (WIFSIGNALED(status)) exitStatus_ = 128 + WTERMSIG(status);
            checkSanitizers();
            return exitStatus_;
        }
        // The door is left running after a time-out: a later call can wait again, and the
        // destructor kills it if need be.
        if (msSince(start) > timeoutMs) return -1;
        // Reading goes on during the wait, as a door blocked on a full line could not end.
        pump(10);
    }
}

// Like waitExit but reads nothing, for a door that has to end while its output is stuck. The
// sanitizer check is left to the destructor.
int DoorProcess::waitExitUnread(int timeoutMs) {
    if (exited_) return exitStatus_;
    auto start = Clock::now();
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
            else if (WIFSIGNALED(status)) exitStatus_ = 128 + WTERMSIG(status);
            return exitStatus_;
        }
        if (msSince(start) > timeoutMs) return -1;
        poll(nullptr, 0, 10);
    }
}

void DoorProcess::signal(int sig) {
    // Once reaped, the process number may belong to another process, so no signal is sent then.
    if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void DoorProcess::hangUpCaller() {
    if (opt_.link == Link::socket) {
        if (callerFd_ >= 0) close(callerFd_);
        // The -1 makes later sends and pumps skip this end; output already collected stays.
        callerFd_ = -1;
    } else if (opt_.link == Link::stdioPty || opt_.link == Link::inheritedPty) {
        // Closing the master hangs the pty up: the door reads EIO (and, as
        // its controlling terminal, gets SIGHUP).
        if (callerSlave_ >= 0) close(callerSlave_);
        callerSlave_ = -1;
        if (callerFd_ >= 0) close(callerFd_);
        callerFd_ = -1;
    }
}

bool DoorProcess::callerTermios(termios& t) const {
    int fd = callerSlave_ >= 0 ? callerSlave_ : -1;
    // False for a socket link, and for a pty once hangUpCaller has closed the slave.
    if (fd < 0) return false;
    return tcgetattr(fd, &t) == 0;
}

bool DoorProcess::sysopTermios(termios& t) const {
    if (sysopSlave_ < 0) return false;
    // Works after the door's end too, through the slave that start kept open.
    return tcgetattr(sysopSlave_, &t) == 0;
}
