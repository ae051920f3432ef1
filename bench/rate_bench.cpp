// Output rate of the whole door: a 1 MiB orvo.ans delivered to the caller as
// the main screen, over an inherited socket and over a pty, beside a plain
// copy of the same file over the same kind of link (a child that reads the
// file and writes it to the link in 64 KiB blocks). Both are timed on the
// caller's side from the read that brings the first byte of the art to the
// read that brings its last byte (the bytes of that first read not counted),
// so the rate is the delivery itself: the door's start-up (its own figure in
// start_bench) and the copy child's start are outside it.
//
// Two kinds of art: few colour changes (a colour sequence every eight
// columns of shaded blocks), and colour-dense art as drawing programs save
// it (a pipe code and a colour sequence every 40 bytes). The pipe codes of
// the dense art reach the caller as colour sequences; the copy passes them as
// they are. Every row checks that the caller got every character of the art.
// Targets: colour-dense at least 0.5 of the copy over a socket, few colours
// at least 0.7; over a pty (the slower copy) at least 1.0.
//
// One more figure runs the few-colour socket case with a watcher attached (a
// child that connects to the door's attach socket as soon as it exists and
// reads all it is sent): the watcher's screen updates must not cost the
// caller much of the rate (at least 0.4 of the copy).
//
// The art has no line feed (rows are placed by cursor positioning, as
// drawing programs save them), so no More prompt stops the display.
//
// Beside each rate: the processor time the door and the copy used (user and
// system) from the art's first byte at the caller to its last, medians: over
// a pty most of either is the system's own pty work, which is what bounds
// both rates there. The system brings a running process's clock up to date
// at its ticks only, so the figure can be up to a millisecond too high.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>

#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr size_t artSize = 1 << 20;
// Each figure: one warm-up pair (door, then copy) not counted, then this
// many pairs; the ratio is the median of the pairs' ratios, since the door
// and the copy of one pair run one after the other on the same machine
// state (a run's rate alone varies by a third from run to run here).
constexpr int runs = 9;

const char shades[4] = {'\xb0', '\xb1', '\xb2', '\xdb'};

// 64 plain bytes (no colour code, nothing the door changes): the head and
// tail the caller's side looks for.
std::string plainMark(char first) {
    std::string m(1, first);
    while (m.size() < 64) m += shades[m.size() % 4];
    return m;
}

// Screens of 24 rows of shaded blocks in changing colours, 79 columns each,
// with a colour sequence every eight columns; cut to exactly 1 MiB at the
// end of a screen and filled up with blocks.
std::string makeFewColourArt() {
    std::string a = "\x1b[2J" + plainMark('\xdb');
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
        if (a.size() + s.size() + 64 > artSize) break;
        a += s;
    }
    a.append(artSize - 64 - a.size(), '\xdb');
    return a + plainMark('\xb0');
}

// Drawn art: in every 40 bytes a pipe colour code ("|00".."|15", or a
// background "|16".."|23"), a colour sequence and the blocks after them;
// rows placed by cursor positioning at every 79 blocks.
std::string makeColourDenseArt() {
    std::string a = "\x1b[2J" + plainMark('\xdb');
    int row = 1, col = 0, unit = 0;
    while (a.size() + 64 < artSize) {
        char codes[32];
        std::snprintf(codes, sizeof codes, "|%02d\x1b[%d;3%dm", unit % 3 == 0 ? 16 + unit % 4 : unit % 10, unit % 2,
                      unit % 8);
        std::string u = codes;
        while (u.size() < 40) {
            if (col == 79) {
                row = row % 24 + 1;
                col = 0;
                u += "\x1b[" + std::to_string(row) + ";1H";
                continue;
            }
            u += shades[(row + col + unit) % 4];
            ++col;
        }
        a += u;
        ++unit;
    }
    a.resize(artSize - 64 - 4);
    return a + "\x1b[0m" + plainMark('\xb0');
}

// The characters of a byte stream as the caller's screen gets them: colour
// sequences (ESC "[" ... final) left out, and with `pipeCodes` the pipe
// colour codes too, as the door acts on them instead of showing them.
std::string shownCharacters(const std::string& bytes, bool pipeCodes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
            continue;
        }
        if (pipeCodes && c == '|' && i + 2 < bytes.size()) {
            const char d1 = bytes[i + 1], d2 = bytes[i + 2];
            if (d1 >= '0' && d1 <= '9' && d2 >= '0' && d2 <= '9' && (d1 - '0') * 10 + (d2 - '0') <= 23) {
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

struct Rate {
    double seconds = 0;
    size_t bytes = 0;
    double cpuSeconds = -1;  // the door's processor time from the art's first byte to its last; -1: not known
    double mbPerSecond() const { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0; }
};

// Reads the caller's end until the whole art has come, noting when its first
// and its last byte arrived: the art's plain head and tail, each looked for
// only where the newest read may complete it, so the watch costs the same
// for the door and the copy. On success `shown` holds what came from the
// head to the tail.
bool timeArt(CallerEnd& caller, const std::string& art, Rate& rate, std::string& shown, pid_t door = -1) {
    const std::string head = art.substr(4, 64), tail = art.substr(art.size() - 64);
    const double deadline = nowSeconds() + 60;
    size_t artStart = std::string::npos, firstRead = 0;
    double first = 0, firstCpu = 0;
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
            if (door > 0 && !cpuSeconds(door, firstCpu)) door = -1;
            firstRead = caller.received.size() - artStart;
        }
        const size_t from = before >= tail.size() ? before - tail.size() : 0;
        const size_t end = caller.received.find(tail, from > artStart ? from : artStart + 1);
        if (end == std::string::npos) continue;
        // The bytes of the first read came before the clock started.
        rate.seconds = now - first;
        double lastCpu = 0;
        if (door > 0 && cpuSeconds(door, lastCpu)) rate.cpuSeconds = lastCpu - firstCpu;
        rate.bytes = art.size() - (firstRead < art.size() ? firstRead : art.size());
        shown.assign(caller.received, artStart, end + tail.size() - artStart);
        return true;
    }
    return false;
}

enum class ArtKind { fewColours, colourDense };

struct Case {
    ArtKind art;
    LinkKind link;
    bool watched;
    double target;  // of the copy's rate
    const char* name;
};
constexpr Case cases[] = {
    {ArtKind::colourDense, LinkKind::socket, false, 0.5, "1 MiB colour-dense art, socket"},
    {ArtKind::fewColours, LinkKind::socket, false, 0.7, "1 MiB few-colour art, socket"},
    {ArtKind::colourDense, LinkKind::pty, false, 1.0, "1 MiB colour-dense art, pty"},
    {ArtKind::fewColours, LinkKind::pty, false, 1.0, "1 MiB few-colour art, pty"},
    {ArtKind::fewColours, LinkKind::socket, true, 0.4, "1 MiB few-colour art, socket, a watcher attached"},
};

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
constexpr int caseCount = sizeof cases / sizeof cases[0];

bool doorRun(const fs::path& board, const std::string& art, const std::string& characters, LinkKind kind,
             bool watched, Rate& rate, std::string& error) {
    CallerLink link;
    if (!openLink(kind, link, error)) return false;
    pid_t watcher = watched ? startWatcher(board) : -1;
    pid_t pid = startProgram(doorBinary(), {}, board, link);
    link.door.reset();
    CallerEnd caller(link.caller.get());
    caller.received.reserve(2 * artSize);
    std::string shown;
    const bool timed = timeArt(caller, art, rate, shown, pid);
    const bool drawn = timed && caller.waitFor(menuShown, 60000, artSize / 2);
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    if (watcher > 0) {
        kill(watcher, SIGTERM);
        waitChild(watcher);
    }
    if (!timed) error = "the art did not arrive whole";
    else if (!drawn) error = "the main menu did not come after the art";
    else if (shownCharacters(shown, false) != characters) error = "characters of the art were lost or changed";
    return drawn && error.empty();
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
    caller.received.reserve(artSize + 65536);
    std::string shown;
    const bool all = timeArt(caller, art, rate, shown, pid);
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    if (!all) error = "the plain copy did not arrive";
    else if (shown.size() != art.size() - 4) error = "the plain copy came incomplete";
    return all && error.empty();
}

struct Result {
    std::string error;
    double door = 0, copy = 0;  // MB/s, medians
    double ratio = 0;           // the median of the pairs' ratios
    double doorCpuMs = -1, copyCpuMs = -1;  // medians of the processor time for the art
    double lowest = 0, highest = 0;  // of the pairs' ratios
} results[caseCount];

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return percentile(v, 50);
}

void BM_ArtToCaller(benchmark::State& state) {
    const Case& c = cases[state.range(0)];
    Result& r = results[state.range(0)];
    ScratchBoard board;
    const std::string art = c.art == ArtKind::colourDense ? makeColourDenseArt() : makeFewColourArt();
    // What the caller's screen must show: the art from its head on.
    const std::string characters = shownCharacters(art.substr(4), true);
    if (board.path().empty() || !setUpBoard(board.path(), r.error, &art)) {
        if (r.error.empty()) r.error = "no scratch board";
        state.SkipWithError(r.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> door, copy;
        std::vector<double> ratios, cpu, copyCpu;
        for (int i = 0; i <= runs; ++i) {
            Rate d, p;
            if (!doorRun(board.path(), art, characters, c.link, c.watched, d, r.error) ||
                !copyRun(board.path() / "orvo.ans", art, c.link, p, r.error)) {
                state.SkipWithError(r.error.c_str());
                return;
            }
            if (i == 0) continue;  // the warm-up pair
            door.push_back(d.mbPerSecond());
            copy.push_back(p.mbPerSecond());
            ratios.push_back(d.mbPerSecond() / p.mbPerSecond());
            if (d.cpuSeconds >= 0) cpu.push_back(d.cpuSeconds * 1000);
            if (p.cpuSeconds >= 0) copyCpu.push_back(p.cpuSeconds * 1000);
        }
        if (!cpu.empty()) r.doorCpuMs = median(cpu);
        if (!copyCpu.empty()) r.copyCpuMs = median(copyCpu);
        r.door = median(door);
        r.copy = median(copy);
        r.ratio = median(ratios);
        r.lowest = *std::min_element(ratios.begin(), ratios.end());
        r.highest = *std::max_element(ratios.begin(), ratios.end());
        state.SetIterationTime(static_cast<double>(artSize) / (r.door * 1e6));
        state.counters["door_MB_per_s"] = r.door;
        state.counters["copy_MB_per_s"] = r.copy;
        state.counters["ratio"] = r.ratio;
    }
    state.SetLabel(c.name);
}

BENCHMARK(BM_ArtToCaller)->DenseRange(0, caseCount - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv)) return 1;
    int failed = 0;
    for (int i = 0; i < caseCount; ++i) {
        const Result& r = results[i];
        if (!r.error.empty() || r.copy <= 0) {
            reportRow(cases[i].name, "failed: " + r.error, "-", "-", false);
            ++failed;
            continue;
        }
        const double ratio = r.ratio;
        reportRow(cases[i].name,
                  format("%.1f MB/s", r.door) + format(" (%.2f of copy,", ratio) +
                      format(" pairs %.2f-", r.lowest) + format("%.2f)", r.highest) +
                      (r.doorCpuMs >= 0 ? format(", door CPU ~%.1f ms", r.doorCpuMs) : std::string()),
                  format("plain copy %.1f MB/s", r.copy) +
                      (r.copyCpuMs >= 0 ? format(", CPU ~%.1f ms", r.copyCpuMs) : std::string()),
                  format(">= %.2f of copy", cases[i].target),
                  ratio >= cases[i].target);
    }
    return failed ? 1 : 0;
}
