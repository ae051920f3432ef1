// Output rate of the whole door: an orvo.ans of 1 MiB (and one of 8 MiB)
// delivered to the caller as the main screen, over an inherited socket and
// over a pty, beside a plain copy of the same file over the same kind of
// link (`cat` of the file to the socket; over a pty a child that copies as
// cat does, 128 KiB a read, and stays until the reader has it all). Door and copy are read by the same plain reader (bench_support.h:
// up to 1 MiB a read, nothing looked for while bytes come) and timed from the
// read that brings the first byte of the art to the read that brings its
// last (the bytes of that first read not counted), so the rate is the
// delivery itself: the door's start-up (its own figure in start_bench) and
// the copy child's start are outside it.
//
// Four kinds of art: few colour changes (a colour sequence every eight
// columns of shaded blocks); colour-dense art as drawing programs save it, a
// colour sequence every 11 bytes among CP437 blocks and a cursor position at
// every row; pipe-coded art, a pipe code and a colour sequence every 40
// bytes; and, on the socket, art with every colour change written in full (a
// reset, bold or not and both colours, every 16 bytes). The pipe codes
// reach the caller as colour sequences; the copy passes them as they are.
// Every row checks that the caller got every character of the art.
//
// One more figure runs the few-colour socket case with a watcher attached (a
// child that connects to the door's attach socket as soon as it exists and
// reads all it is sent): the watcher's screen updates must not cost the
// caller much of the rate.
//
// The art has no line feed (rows are placed by cursor positioning, as
// drawing programs save them), so no More prompt stops the display.
//
// Beside each rate: the processor time the door used (user and system) from
// its first byte at the caller to the art's last, and the copy's, medians
// with their ranges: over a pty most of either is the system's own pty work,
// which is what bounds both rates there. The system brings a running
// process's clock up to date at its ticks only, so the figure can be up to a
// millisecond too high.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>

#include "bench/bench_art.h"
#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr size_t mib = 1 << 20;
// Each figure: one warm-up pair (door, then copy) not counted, then this
// many pairs; the ratio is the median of the pairs' ratios, since the door
// and the copy of one pair run one after the other on the same machine
// state (a run's rate alone varies by a third from run to run here).
constexpr int runs = 9;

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

// Times the art in what a plain reader got: from the read that brought the
// art's head to the read that brought its tail (the bytes of that first
// read not counted). On success `shown` holds what came from the head to
// the tail.
bool timeArt(const PlainReader& reader, const std::string& art, Rate& rate, std::string& shown) {
    const std::string head = art.substr(4, 64), tail = art.substr(art.size() - 64);
    const std::string_view got = reader.view();
    const size_t artStart = got.find(head);
    if (artStart == std::string::npos) return false;
    const size_t end = got.find(tail, artStart + 1);
    if (end == std::string::npos) return false;
    const PlainReader::Arrival* first = reader.arrivalOf(artStart);
    const PlainReader::Arrival* last = reader.arrivalOf(end + tail.size() - 1);
    if (first == nullptr || last == nullptr || last == first) return false;
    rate.seconds = last->at - first->at;
    const size_t firstRead = first->end - artStart;
    rate.bytes = art.size() - (firstRead < art.size() ? firstRead : art.size());
    shown.assign(got.substr(artStart, end + tail.size() - artStart));
    return true;
}

enum class ArtKind { fewColours, colourDense, pipeCoded, fullChanges };

struct Case {
    ArtKind art;
    size_t size;
    LinkKind link;
    bool watched;
    double target;  // of the copy's rate
    const char* name;
};
// The targets leave room for this machine's noise: a quiet run's median
// ratio lies well above each (the ranges show how far a single pair goes).
constexpr Case cases[] = {
    {ArtKind::colourDense, mib, LinkKind::socket, false, 0.5, "1 MiB colour-dense art (a colour every 11 bytes), socket"},
    {ArtKind::colourDense, 8 * mib, LinkKind::socket, false, 0.5, "8 MiB colour-dense art, socket"},
    {ArtKind::pipeCoded, mib, LinkKind::socket, false, 0.5, "1 MiB pipe-coded art (a pipe code every 40 bytes), socket"},
    {ArtKind::fewColours, mib, LinkKind::socket, false, 0.9, "1 MiB few-colour art, socket"},
    {ArtKind::colourDense, mib, LinkKind::pty, false, 0.8, "1 MiB colour-dense art, pty"},
    {ArtKind::pipeCoded, mib, LinkKind::pty, false, 0.8, "1 MiB pipe-coded art, pty"},
    {ArtKind::fewColours, mib, LinkKind::pty, false, 0.8, "1 MiB few-colour art, pty"},
    {ArtKind::fewColours, mib, LinkKind::socket, true, 0.4, "1 MiB few-colour art, socket, a watcher attached"},
    {ArtKind::fullChanges, mib, LinkKind::socket, false, 0.5,
     "1 MiB art with every colour change in full (a colour every 16 bytes), socket"},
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

// Processor time a process has used, -1 when it cannot be read.
double cpuNow(pid_t pid) {
    double seconds = 0;
    return cpuSeconds(pid, seconds) ? seconds : -1;
}

bool doorRun(const fs::path& board, const std::string& art, const std::string& characters, LinkKind kind,
             bool watched, Rate& rate, std::string& error) {
    CallerLink link;
    if (!openLink(kind, link, error)) return false;
    pid_t watcher = watched ? startWatcher(board) : -1;
    pid_t pid = startProgram(doorBinary(), {}, board, link);
    link.door.reset();
    PlainReader reader(link.caller.get(), 2 * art.size());
    const std::string tail = art.substr(art.size() - 64);
    double firstCpu = -1;
    // Done once the art's tail and the menu after it have come.
    const bool drawn = reader.readUntil(
        [&](std::string_view got) {
            const size_t end = got.rfind(tail);
            return end != std::string::npos && got.find(menuShown, end) != std::string::npos;
        },
        60000, [&] { firstCpu = cpuNow(pid); });
    const double lastCpu = cpuNow(pid);
    std::string shown;
    const bool timed = drawn && timeArt(reader, art, rate, shown);
    if (timed && firstCpu >= 0 && lastCpu >= 0) rate.cpuSeconds = lastCpu - firstCpu;
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    if (watcher > 0) {
        kill(watcher, SIGTERM);
        waitChild(watcher);
    }
    if (!drawn) error = "the art and the main menu after it did not arrive";
    else if (!timed) error = "the art did not arrive whole";
    else if (shownCharacters(shown, false) != characters) error = "characters of the art were lost or changed";
    return timed && error.empty();
}

constexpr const char* oneRead = "the plain copy came in one read";

bool copyRun(const fs::path& artFile, const std::string& art, LinkKind kind, Rate& rate, std::string& error) {
    CallerLink link;
    if (!openLink(kind, link, error)) return false;
    pid_t pid = fork();
    if (pid == 0) {
        childDescriptors(link, true);
        if (kind == LinkKind::socket) {
            dup2(3, 1);
            ::close(3);
            execl("/bin/cat", "cat", artFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // cat's way over a pty, staying on for the reader.
        const int out = 1;
        int in = ::open(artFile.c_str(), O_RDONLY);
        static char block[128 * 1024];
        ssize_t n;
        while (in >= 0 && (n = ::read(in, block, sizeof block)) > 0) writeAll(out, block, static_cast<size_t>(n));
        // A pty drops what its reader has not taken when the last writer
        // goes: stay until the caller has read it all.
        pollfd p{out, 0, 0};
        poll(&p, 1, kind == LinkKind::pty ? 60000 : 0);
        _exit(0);
    }
    link.door.reset();
    PlainReader reader(link.caller.get(), art.size());
    const std::string tail = art.substr(art.size() - 64);
    double firstCpu = -1;
    const bool all = reader.readUntil(
        [&](std::string_view got) { return got.size() >= art.size() && got.rfind(tail) != std::string::npos; },
        60000, [&] { firstCpu = cpuNow(pid); });
    const double lastCpu = cpuNow(pid);
    std::string shown;
    const bool timed = all && timeArt(reader, art, rate, shown);
    if (timed && firstCpu >= 0 && lastCpu >= 0) rate.cpuSeconds = lastCpu - firstCpu;
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    if (!all) error = "the plain copy did not arrive (" + std::to_string(reader.view().size()) + " bytes came)";
    else if (!timed) error = std::string(oneRead) + " (" + std::to_string(reader.reads()) + " reads)";
    else if (shown.size() != art.size() - 4) error = "the plain copy came incomplete";
    return timed && error.empty();
}

struct Result {
    std::string error;
    Spread door, copy;         // MB/s
    Spread ratio;              // the pairs' ratios
    Spread doorCpuMs, copyCpuMs;  // processor time for the art
    bool cpuKnown = false;
    int onceInOneRead = 0;  // pairs run again for a copy that came in one read
} results[caseCount];

void BM_ArtToCaller(benchmark::State& state) {
    const Case& c = cases[state.range(0)];
    Result& r = results[state.range(0)];
    ScratchBoard board;
    const std::string art = c.art == ArtKind::colourDense ? makeColourDenseArt(c.size)
                            : c.art == ArtKind::pipeCoded   ? makePipeCodedArt(c.size)
                            : c.art == ArtKind::fullChanges ? makeFullChangeArt(c.size)
                                                            : makeFewColourArt(c.size);
    // What the caller's screen must show: the art from its head on.
    const std::string characters = shownCharacters(art.substr(4), true);
    if (board.path().empty() || !setUpBoard(board.path(), r.error, &art)) {
        if (r.error.empty()) r.error = "no scratch board";
        state.SkipWithError(r.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> door, copy, ratios, cpu, copyCpu;
        for (int i = 0; i <= runs; ++i) {
            Rate d, p;
            if (!doorRun(board.path(), art, characters, c.link, c.watched, d, r.error) ||
                !copyRun(board.path() / "orvo.ans", art, c.link, p, r.error)) {
                // A copy whose art all came in the one read that brought
                // its head has no time to measure: that pair is run again
                // (a few times at most).
                if (p.seconds == 0 && p.bytes == 0 && r.error.rfind(oneRead, 0) == 0 && r.onceInOneRead++ < runs) {
                    r.error.clear();
                    --i;
                    continue;
                }
                state.SkipWithError(r.error.c_str());
                return;
            }
            if (i == 0) continue;  // the warm-up pair
            door.push_back(d.mbPerSecond());
            copy.push_back(p.mbPerSecond());
            ratios.push_back(d.mbPerSecond() / p.mbPerSecond());
            if (d.cpuSeconds >= 0 && p.cpuSeconds >= 0) {
                cpu.push_back(d.cpuSeconds * 1000);
                copyCpu.push_back(p.cpuSeconds * 1000);
            }
        }
        r.cpuKnown = !cpu.empty();
        r.doorCpuMs = Spread(cpu);
        r.copyCpuMs = Spread(copyCpu);
        r.door = Spread(door);
        r.copy = Spread(copy);
        r.ratio = Spread(ratios);
        state.SetIterationTime(static_cast<double>(c.size) / (r.door.median * 1e6));
        state.counters["door_MB_per_s"] = r.door.median;
        state.counters["copy_MB_per_s"] = r.copy.median;
        state.counters["ratio"] = r.ratio.median;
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
        if (!r.error.empty() || r.copy.median <= 0) {
            reportRow(cases[i].name, "failed: " + r.error, "-", "-", false);
            ++failed;
            continue;
        }
        reportRow(cases[i].name,
                  r.ratio.text("%.2f") + " of the copy; " + r.door.text("%.0f") + " MB/s" +
                      (r.cpuKnown ? "; door CPU " + r.doorCpuMs.text("%.1f") + " ms" : std::string()),
                  std::string(cases[i].link == LinkKind::socket ? "cat" : "plain copy") + " of the file, read alike: " + r.copy.text("%.0f") + " MB/s" +
                      (r.cpuKnown ? "; CPU " + r.copyCpuMs.text("%.1f") + " ms" : std::string()),
                  format(">= %.2f of the copy", cases[i].target) +
                      (r.onceInOneRead ? " (" + std::to_string(r.onceInOneRead) + " pairs run again: the copy in one read)"
                                       : std::string()),
                  r.ratio.median >= cases[i].target);
    }
    return failed ? 1 : 0;
}
