// Idle cost of the door: the real program waits at the main menu for ten
// seconds with a caller on the line, and the processor time it used over
// those seconds is read from its CPU clock. The target is at most 0.01% of
// one core.
//
// The board is set up in a scratch folder from the demo files (setup mode,
// then a DOOR.SYS for a caller on the first port); the caller's link is one
// end of a socket pair handed to the door as an inherited descriptor.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr double idleSeconds = 10.0;
constexpr double targetPercent = 0.01;
constexpr int linkFdInDoor = 3;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

class ScratchBoard {
public:
    ScratchBoard() {
        std::string pattern = (fs::temp_directory_path() / "orvo-idle-XXXXXX").string();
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

// A child process in `dir` running the door with `args`; stdin from `inputFd`
// (or /dev/null), the caller's link at descriptor 3 when `linkFd` is given.
pid_t startDoor(const fs::path& dir, const char* arg, int inputFd, int linkFd) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();  // no controlling terminal: the sysop's view stays in memory
    if (chdir(dir.c_str()) != 0) _exit(127);
    int devNull = open("/dev/null", O_RDWR);
    dup2(inputFd >= 0 ? inputFd : devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (linkFd >= 0) {
        dup2(linkFd, linkFdInDoor);
        setenv("ORVO_LINK", "fd:3", 1);
    }
    unsetenv("ORVO_TELNET");
    if (arg)
        execl(ORVO_BINARY, ORVO_BINARY, arg, static_cast<char*>(nullptr));
    else
        execl(ORVO_BINARY, ORVO_BINARY, static_cast<char*>(nullptr));
    _exit(127);
}

int waitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool setUpBoard(const fs::path& dir, std::string& error) {
    const fs::path demo = fs::path(ORVO_SOURCE_DIR) / "demo";
    std::error_code ec;
    for (const char* name : {"orvo.ans", "top.ans", "bottom.ans", "orvo.cfg"}) {
        fs::copy_file(demo / name, dir / name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = std::string("cannot copy demo/") + name;
            return false;
        }
    }
    int in[2];
    if (pipe(in) != 0) return false;
    Descriptor readEnd(in[0]), writeEnd(in[1]);
    pid_t init = startDoor(dir, "INIT", readEnd.get(), -1);
    readEnd.reset();
    const char path[] = "bulletin.ans\n";
    if (write(writeEnd.get(), path, sizeof path - 1) < 0) {
        error = "cannot answer setup mode";
        return false;
    }
    writeEnd.reset();
    if (waitExit(init) != 0) {
        error = "setup mode failed";
        return false;
    }
    // A caller on the first port with an hour left, as a board writes it.
    const char* lines[] = {"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Bench Caller", "Loopback",
                           "555-0100", "555-0100", "secret", "100", "1", "01/01/80", "3600", "60", "GR", "24",
                           "N", "", "0", "0", "0"};
    std::ofstream dropFile(dir / "DOOR.SYS", std::ios::binary);
    for (const char* line : lines) dropFile << line << "\r\n";
    return static_cast<bool>(dropFile);
}

// Reads the caller's side until `text` has come or the time is up.
bool waitForText(int fd, const std::string& text, int timeoutMs) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find(text) != std::string::npos) return true;
    }
    return false;
}

// Drains what the door still sends until it has been quiet for quietMs.
void settle(int fd, int quietMs) {
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0) return;
        if (read(fd, buf, sizeof buf) <= 0) return;
    }
}

bool cpuSeconds(pid_t pid, double& seconds) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return false;
    seconds = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    return true;
}

struct IdleResult {
    std::string error;
    double cpuMs = 0;
    double wallSeconds = 0;
};

IdleResult idleAtMenu() {
    IdleResult r;
    ScratchBoard board;
    if (board.path().empty()) {
        r.error = "no scratch folder";
        return r;
    }
    if (!setUpBoard(board.path(), r.error)) {
        if (r.error.empty()) r.error = "board set-up failed";
        return r;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        r.error = "socketpair failed";
        return r;
    }
    Descriptor caller(pair[0]), doorEnd(pair[1]);
    pid_t door = startDoor(board.path(), nullptr, -1, doorEnd.get());
    doorEnd.reset();

    if (!waitForText(caller.get(), "Quit", 10000)) {
        r.error = "the menu did not show";
    } else {
        settle(caller.get(), 500);
        double before = 0, after = 0;
        auto start = std::chrono::steady_clock::now();
        bool ok = cpuSeconds(door, before);
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        ok = ok && cpuSeconds(door, after);
        r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ok)
            r.cpuMs = (after - before) * 1000.0;
        else
            r.error = "cannot read the door's CPU clock";
    }
    kill(door, SIGTERM);
    caller.reset();
    waitExit(door);
    return r;
}

void BM_IdleAtMenu(benchmark::State& state) {
    for (auto _ : state) {
        IdleResult r = idleAtMenu();
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.wallSeconds);
        const double percent = r.cpuMs / (r.wallSeconds * 1000.0) * 100.0;
        state.counters["cpu_ms"] = r.cpuMs;
        state.counters["cpu_pct_of_core"] = percent;
        state.counters["target_pct"] = targetPercent;
        state.counters["within_target"] = percent <= targetPercent ? 1 : 0;
    }
}

}  // namespace

BENCHMARK(BM_IdleAtMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
