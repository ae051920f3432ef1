// Output rate of the whole door: a 1 MiB orvo.ans delivered to the caller as
// the main screen, over an inherited socket and over a pty, beside a plain
// copy of the same file over the same kind of link (a child that reads the
// file and writes it to the link in 64 KiB blocks). Both are timed on the
// caller's side from the read that brings the first byte of the art to the
// read that brings its last byte (the bytes of that first read not counted),
// so the rate is the delivery itself: the door's start-up (its own figure in
// start_bench) and the copy child's start are outside it. Target: at least a
// quarter of the copy's rate.
//
// The art has no line feed (rows are placed by cursor positioning, as
// drawing programs save them), so no More prompt stops the display.
//
// A third figure runs the socket case with a watcher attached (a child that
// connects to the door's attach socket as soon as it exists and reads all it
// is sent): the watcher's screen updates must not cost the caller's rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>

#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr size_t artSize = 1 << 20;
constexpr int runs = 5;
constexpr double targetRatio = 0.25;

// Screens of 24 rows of shaded blocks in changing colours, 79 columns each,
// with a colour sequence every eight columns; cut to exactly 1 MiB at the
// end of a screen and filled up with blocks.
std::string makeArt() {
    std::string a;
    const char shades[4] = {'\xb0', '\xb1', '\xb2', '\xdb'};
    for (int screen = 0;; ++screen) {
        std::string s = "\x1b[2J";
        for (int row = 1; row <= 24; ++row) {
            s += "\x1b[" + std::to_string(row) + ";1H";
            for (int col = 0; col < 79; ++col) {
                if (col % 8 == 0)
                    s += "\x1b[" + std::to_string((row + col / 8) % 2) + ";3" + std::to_string((row + col / 8) % 8) +
                         ";4" + std::to_string((screen + row) % 8) + "m";
                s += shades[(row + col + screen) % 4];
            }
        }
        s += "\x1b[0m";
        if (a.size() + s.size() > artSize) break;
        a += s;
    }
    a.append(artSize - a.size(), '\xdb');
    return a;
}

struct Rate {
    double seconds = 0;
    size_t bytes = 0;
    double mbPerSecond() const { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0; }
};

// Reads the caller's end until the whole art has come, noting when its first
// and its last byte arrived. Each read is searched only where it may complete
// the head or the tail, so the watch costs the same for the door and the copy.
bool timeArt(CallerEnd& caller, const std::string& art, Rate& rate) {
    const std::string head = art.substr(0, 64), tail = art.substr(art.size() - 64);
    const double deadline = nowSeconds() + 60;
    size_t artStart = std::string::npos, firstRead = 0;
    double first = 0;
    while (nowSeconds() < deadline) {
        const size_t before = caller.received.size();
        if (!caller.readSome(20)) return false;
        if (caller.received.size() == before) continue;
        const double now = nowSeconds();
        if (artStart == std::string::npos) {
            const size_t from = before >= head.size() ? before - head.size() : 0;
            artStart = caller.received.find(head, from);
            if (artStart == std::string::npos) continue;
            first = now;
            firstRead = caller.received.size() - artStart;
        }
        if (caller.received.size() < artStart + art.size()) continue;
        if (caller.received.compare(artStart + art.size() - tail.size(), tail.size(), tail) != 0) return false;
        // The bytes of the first read came before the clock started.
        rate.seconds = now - first;
        rate.bytes = art.size() - (firstRead < art.size() ? firstRead : art.size());
        return true;
    }
    return false;
}

// A watcher that connects to node 1's attach socket in the board as soon as
// it can, greets the door and reads everything until the door goes.
pid_t startWatcher(const fs::path& board) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (::chdir(board.c_str()) != 0) _exit(1);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, ".orvo-attach/node1");
    const double deadline = nowSeconds() + 10;
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const char hello[4] = {'H', 1, 0, 1};
            writeAll(fd, hello, sizeof hello);
            static char sink[65536];
            while (::read(fd, sink, sizeof sink) > 0) {
            }
            _exit(0);
        }
        ::close(fd);
        if (nowSeconds() > deadline) _exit(1);
        usleep(100);
    }
}

bool doorRun(const fs::path& board, const std::string& art, LinkKind kind, bool watched, Rate& rate,
             std::string& error) {
    CallerLink link;
    if (!openLink(kind, link, error)) return false;
    pid_t watcher = watched ? startWatcher(board) : -1;
    pid_t pid = startProgram(doorBinary(), {}, board, link);
    link.door.reset();
    CallerEnd caller(link.caller.get());
    caller.received.reserve(artSize + 65536);
    const bool timed = timeArt(caller, art, rate);
    const bool drawn = timed && caller.waitFor("\x1b[41mEnter a new message", 60000, artSize);
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    if (watcher > 0) {
        kill(watcher, SIGTERM);
        waitChild(watcher);
    }
    if (!timed) error = "the art did not arrive whole";
    else if (!drawn) error = "the main menu did not come after the art";
    return drawn;
}

bool copyRun(const fs::path& artFile, const std::string& art, LinkKind kind, Rate& rate, std::string& error) {
    CallerLink link;
    if (!openLink(kind, link, error)) return false;
    pid_t pid = fork();
    if (pid == 0) {
        childDescriptors(link, true);
        const int out = kind == LinkKind::socket ? 3 : 1;
        int in = ::open(artFile.c_str(), O_RDONLY);
        static char block[65536];
        ssize_t n;
        while (in >= 0 && (n = ::read(in, block, sizeof block)) > 0) writeAll(out, block, static_cast<size_t>(n));
        // A pty drops what its reader has not taken when the last writer
        // goes: stay until the caller has read it all.
        pollfd p{out, 0, 0};
        poll(&p, 1, kind == LinkKind::pty ? 60000 : 0);
        _exit(0);
    }
    link.door.reset();
    CallerEnd caller(link.caller.get());
    caller.received.reserve(artSize);
    const bool all = timeArt(caller, art, rate);
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    if (!all) error = "the plain copy did not arrive";
    return all;
}

struct Result {
    std::string error;
    double door = 0, copy = 0;  // MB/s, medians
} results[3];

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return percentile(v, 50);
}

void BM_ArtToCaller(benchmark::State& state) {
    const LinkKind kind = state.range(0) == 1 ? LinkKind::pty : LinkKind::socket;
    const bool watched = state.range(0) == 2;
    Result& r = results[state.range(0)];
    ScratchBoard board;
    const std::string art = makeArt();
    if (board.path().empty() || !setUpBoard(board.path(), r.error, &art)) {
        if (r.error.empty()) r.error = "no scratch board";
        state.SkipWithError(r.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> door, copy;
        for (int i = 0; i < runs; ++i) {
            Rate d, c;
            if (!doorRun(board.path(), art, kind, watched, d, r.error) ||
                !copyRun(board.path() / "orvo.ans", art, kind, c, r.error)) {
                state.SkipWithError(r.error.c_str());
                return;
            }
            door.push_back(d.mbPerSecond());
            copy.push_back(c.mbPerSecond());
        }
        r.door = median(door);
        r.copy = median(copy);
        state.SetIterationTime(static_cast<double>(artSize) / (r.door * 1e6));
        state.counters["door_MB_per_s"] = r.door;
        state.counters["copy_MB_per_s"] = r.copy;
        state.counters["ratio"] = r.door / r.copy;
    }
    state.SetLabel(watched ? "socket, watched" : linkName(kind));
}

BENCHMARK(BM_ArtToCaller)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv)) return 1;
    int failed = 0;
    for (int i = 0; i < 3; ++i) {
        const Result& r = results[i];
        const std::string figure = std::string("1 MiB orvo.ans, ") +
                                   (i == 2 ? "socket, a watcher attached" : linkName(i == 0 ? LinkKind::socket : LinkKind::pty));
        if (!r.error.empty() || r.copy <= 0) {
            reportRow(figure, "failed: " + r.error, "-", "-", false);
            ++failed;
            continue;
        }
        const double ratio = r.door / r.copy;
        reportRow(figure, format("%.1f MB/s", r.door) + format(" (%.2f of copy)", ratio),
                  format("plain copy %.1f MB/s", r.copy), format(">= %.2f of copy", targetRatio),
                  ratio >= targetRatio);
    }
    return failed ? 1 : 0;
}
