// What the whole-program benchmarks share: a scratch board set up the way a
// sysop sets one up, the built door started the way a board starts it (a
// DOOR.SYS session with the caller on an inherited socket or on a pty as its
// standard input/output), the caller's end read and written with time-outs,
// and one row of the figures table written for scripts/bench.sh.
//
// Header only: every bench/*.cpp is a program of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/unique_fd.h"

namespace bench {

namespace fs = std::filesystem;

// Runs the program's Google Benchmark cases; false on an unknown argument.
inline bool runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

inline double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The door under measure: the ORVO_BINARY of this build, unless the
// environment names another one.
inline std::string doorBinary() {
    const char* env = std::getenv("ORVO_BENCH_BINARY");
    return env && *env ? env : ORVO_BINARY;
}

class ScratchBoard {
public:
    ScratchBoard() {
        std::string pattern = (fs::temp_directory_path() / "orvo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchBoard() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchBoard(const ScratchBoard&) = delete;
    ScratchBoard& operator=(const ScratchBoard&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd q{fd, POLLOUT, 0};
                poll(&q, 1, 10);
                continue;
            }
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}
inline void writeAll(int fd, const std::string& s) { writeAll(fd, s.data(), s.size()); }

// How the caller reaches the door.
enum class LinkKind { socket, pty };

inline const char* linkName(LinkKind k) { return k == LinkKind::socket ? "socket" : "pty"; }

// The caller's end of a link and what the door's end becomes in the child.
struct CallerLink {
    LinkKind kind = LinkKind::socket;
    UniqueFd caller;  // ours
    UniqueFd door;    // the socket's other end (socket links)
    std::string slavePath;  // the pty's terminal (pty links)
};

inline bool openLink(LinkKind kind, CallerLink& link, std::string& error) {
    link.kind = kind;
    if (kind == LinkKind::socket) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            error = "socketpair failed";
            return false;
        }
        link.caller.reset(pair[0]);
        link.door.reset(pair[1]);
        return true;
    }
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) ::close(master);
        error = "no pty";
        return false;
    }
    link.caller.reset(master);
    link.slavePath = ptsname(master);
    winsize ws{25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &ws);
    return true;
}

// Prepares the child's descriptors as a board does: for a socket link the
// socket at descriptor 3 (named by "/H3"), standard input/output on
// /dev/null; for a pty link the pty as the controlling terminal of a fresh
// session on standard input/output, in the cooked modes boards leave it in.
// Standard error goes to /dev/null. Runs in the child after fork().
inline void childDescriptors(const CallerLink& link, bool rawPty = false) {
    setsid();
    int devNull = ::open("/dev/null", O_RDWR);
    if (link.kind == LinkKind::socket) {
        dup2(devNull, 0);
        dup2(devNull, 1);
        if (link.door.get() >= 0) dup2(link.door.get(), 3);  // dup2 clears close-on-exec
    } else {
        int slave = ::open(link.slavePath.c_str(), O_RDWR);  // the first terminal opened: the session's
        if (slave < 0) _exit(126);
        if (rawPty) {
            termios t;
            tcgetattr(slave, &t);
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        dup2(slave, 0);
        dup2(slave, 1);
        if (slave > 2) ::close(slave);
    }
    dup2(devNull, 2);
    if (devNull > 3 || (devNull > 2 && link.kind == LinkKind::pty)) ::close(devNull);
}

// Starts `binary` in `dir` with the caller on `link`. For a socket link the
// door is told by "/H3" where its caller is, after `args`.
// `telnet` sets ORVO_TELNET=1 for the door, so its link speaks telnet.
inline pid_t startProgram(const std::string& binary, std::vector<std::string> args, const fs::path& dir,
                          const CallerLink& link, bool rawPty = false, bool telnet = false) {
    if (link.kind == LinkKind::socket && binary == doorBinary()) args.push_back("/H3");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(127);
    childDescriptors(link, rawPty);
    for (const char* var : {"ORVO_LINK", "ORVO_LINK1", "ORVO_TELNET", "ORVO_TELNET1"}) unsetenv(var);
    if (telnet) setenv("ORVO_TELNET", "1", 1);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

// A number field ("Name:   1234 kB") of a /proc file of the process, -1 when
// the file or the field is not there. The unit, if any, is left off.
inline long procField(pid_t pid, const char* file, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// How often the process has been switched out: every sleep in poll() that
// ended (voluntary) and every preemption. A single-threaded program that
// sleeps between wake-ups counts one voluntary switch per wake-up.
inline long contextSwitches(pid_t pid) {
    const long voluntary = procField(pid, "status", "voluntary_ctxt_switches");
    const long forced = procField(pid, "status", "nonvoluntary_ctxt_switches");
    return voluntary < 0 || forced < 0 ? -1 : voluntary + forced;
}

// Processor time the process has used so far, in seconds.
inline bool cpuSeconds(pid_t pid, double& seconds) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return false;
    seconds = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    return true;
}

// Waits for the child's end: its exit code (-1 when a signal ended it), with
// its resource usage.
inline int waitChild(pid_t pid, rusage* usage = nullptr) {
    int status = 0;
    rusage u{};
    while (wait4(pid, &status, 0, &u) < 0 && errno == EINTR) {
    }
    if (usage) *usage = u;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The caller's side of a running session: everything received so far.
class CallerEnd {
public:
    explicit CallerEnd(int fd) : fd_(fd) {}

    // Reads what is there within ms milliseconds; false at the link's end.
    bool readSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, ms);
        if (r <= 0) return true;
        char buf[65536];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        if (n <= 0) return false;
        received.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Reads until `text` has come after `from` (or the time is up).
    bool waitFor(const std::string& text, int timeoutMs, size_t from = 0) {
        const double deadline = nowSeconds() + timeoutMs / 1000.0;
        while (received.find(text, from) == std::string::npos) {
            if (nowSeconds() >= deadline || !readSome(20)) return false;
        }
        return true;
    }
    // Reads until `count` bytes have come in all.
    bool waitForCount(size_t count, int timeoutMs) {
        const double deadline = nowSeconds() + timeoutMs / 1000.0;
        while (received.size() < count) {
            if (nowSeconds() >= deadline || !readSome(20)) return false;
        }
        return true;
    }
    // Reads until the door has been quiet for quietMs.
    void settle(int quietMs) {
        for (;;) {
            size_t before = received.size();
            if (!readSome(quietMs) || received.size() == before) return;
        }
    }
    void send(const std::string& bytes) { writeAll(fd_, bytes); }
    int fd() const { return fd_; }

    std::string received;

private:
    int fd_;
};

// A board folder set up from the demo board: its art (or `art` when given),
// configuration, top and bottom lines, setup mode run to make the store, and
// a DOOR.SYS for a caller on the first port with an hour left.
inline bool setUpBoard(const fs::path& dir, std::string& error, const std::string* art = nullptr) {
    const fs::path demo = fs::path(ORVO_SOURCE_DIR) / "demo";
    std::error_code ec;
    for (const char* name : {"orvo.ans", "top.ans", "bottom.ans", "orvo.cfg"}) {
        fs::copy_file(demo / name, dir / name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = std::string("cannot copy demo/") + name;
            return false;
        }
    }
    if (art) std::ofstream(dir / "orvo.ans", std::ios::binary | std::ios::trunc) << *art;

    int in[2];
    if (pipe(in) != 0) {
        error = "pipe failed";
        return false;
    }
    UniqueFd readEnd(in[0]), writeEnd(in[1]);
    const std::string binary = doorBinary();
    pid_t init = fork();
    if (init == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setsid();
        int devNull = ::open("/dev/null", O_RDWR);
        dup2(readEnd.get(), 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execl(binary.c_str(), binary.c_str(), "INIT", static_cast<char*>(nullptr));
        _exit(127);
    }
    readEnd.reset();
    writeAll(writeEnd.get(), std::string("bulletin.ans\n"));
    writeEnd.reset();
    if (waitChild(init) != 0) {
        error = "setup mode failed (is the door built?)";
        return false;
    }
    const char* lines[] = {"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Bench Caller", "Loopback",
                           "555-0100", "555-0100", "secret", "100", "1", "01/01/80", "3600", "60", "GR", "24",
                           "N", "", "0", "0", "0"};
    std::ofstream dropFile(dir / "DOOR.SYS", std::ios::binary);
    for (const char* line : lines) dropFile << line << "\r\n";
    if (!dropFile) {
        error = "cannot write DOOR.SYS";
        return false;
    }
    return true;
}

// The door's main menu reaching the caller: its first item drawn under the
// bar.
constexpr const char* menuShown = "\x1b[41mEnter a new message";

// One row of the figures table: appended to the file that ORVO_BENCH_REPORT
// names (scripts/bench.sh prints them together), always echoed on stdout.
//   figure | measured | reference | target | verdict
inline void reportRow(const std::string& figure, const std::string& measured, const std::string& reference,
                      const std::string& target, bool met) {
    char line[512];
    std::snprintf(line, sizeof line, "%s\t%s\t%s\t%s\t%s\n", figure.c_str(), measured.c_str(), reference.c_str(),
                  target.c_str(), met ? "ok" : "MISSED");
    std::fputs(line, stdout);
    if (const char* path = std::getenv("ORVO_BENCH_REPORT")) {
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fputs(line, f);
            std::fclose(f);
        }
    }
}

inline std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Median and a percentile of sorted samples.
inline double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t i = static_cast<size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[i < sorted.size() ? i : sorted.size() - 1];
}

// A figure over its runs: its median and its range, printed "m (lo-hi)".
struct Spread {
    double median = 0, lowest = 0, highest = 0;
    explicit Spread(std::vector<double> v = {}) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        median = percentile(v, 50);
        lowest = v.front();
        highest = v.back();
    }
    // fmt formats one value ("%.2f ms"): the median, then the range.
    std::string text(const char* fmt) const {
        return format(fmt, median) + " (" + format(fmt, lowest) + "-" + format(fmt, highest) + ")";
    }
};

// The caller's end read as plainly as a copy's reader: up to 1 MiB a read
// into a buffer made ready beforehand, and for each read only its time and
// where its bytes end; nothing is looked for while bytes come. Only when the
// link has been quiet for a while does the reader look whether what it
// waits for has come.
class PlainReader {
public:
    static constexpr size_t readSize = 1 << 20;
    struct Arrival {
        double at;   // steady clock, seconds
        size_t end;  // bytes received up to this read's last
    };

    PlainReader(int fd, size_t expected) : fd_(fd), bytes_(expected + 2 * readSize) {
        arrivals_.reserve(expected / 512 + 1024);
        // A socket's reads wait at most quietMs; a pty's are polled first.
        timeval t{0, quietMs * 1000};
        socket_ = ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) == 0;
        if (socket_) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }

    // Reads until `done` says the bytes so far are complete (asked only
    // when the link is quiet), the link ends or timeoutMs pass; false unless
    // done. `first` is called once, after the first read that brings bytes.
    template <typename Done, typename First>
    bool readUntil(Done done, int timeoutMs, First first) {
        const double deadline = nowSeconds() + timeoutMs / 1000.0;
        for (;;) {
            if (length_ + readSize > bytes_.size()) bytes_.resize(bytes_.size() + 4 * readSize);
            if (!socket_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, quietMs) == 0) {
                    if (done(view())) return true;
                    if (nowSeconds() > deadline) return false;
                    continue;
                }
            }
            const ssize_t n = ::read(fd_, bytes_.data() + length_, readSize);
            if (n > 0) {
                length_ += static_cast<size_t>(n);
                arrivals_.push_back({nowSeconds(), length_});
                if (arrivals_.size() == 1) first();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (done(view())) return true;
                if (nowSeconds() > deadline) return false;
                continue;
            }
            return done(view());  // the link's end
        }
    }
    std::string_view view() const { return {bytes_.data(), length_}; }
    size_t reads() const { return arrivals_.size(); }
    // The read that brought the byte at `offset`.
    const Arrival* arrivalOf(size_t offset) const {
        for (const Arrival& a : arrivals_)
            if (a.end > offset) return &a;
        return nullptr;
    }

private:
    static constexpr int quietMs = 50;
    int fd_;
    bool socket_ = false;
    std::vector<char> bytes_;
    size_t length_ = 0;
    std::vector<Arrival> arrivals_;
};

}  // namespace bench
