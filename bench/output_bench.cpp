// Output throughput: bytes per second through the door's real output path
// (pipe codes, the local screen emulator, the link driver's transmit buffer)
// to a socket peer that reads everything, beside a plain copy of the same
// bytes over the same kind of link, printed as a ratio at the end.
//
//   build/output_bench            (the target is at least 0.25 of the copy)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "door/door_state.h"
#include "sysop/console.h"
#include "platform/platform.h"
#include "host/posix_platform.h"
#include "serial/fossil_port.h"
#include "term/ansi_file.h"
#include "sysop/local_screen.h"
#include "term/pipe_codes.h"
#include "tests/harness/fake_platform.h"
#include "term/output.h"

namespace {

// The caller's end: reads everything and counts it.
struct Peer {
    int fd = -1;
    std::atomic<uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread reader;

    void start(int peerFd) {
        fd = peerFd;
        reader = std::thread([this] {
            char buf[65536];
            while (!stop.load()) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                received.fetch_add(static_cast<uint64_t>(n));
            }
        });
    }
    void finish() {
        stop = true;
        if (reader.joinable()) reader.join();
    }
};

struct Link {
    int doorFd = -1;  // the door's end, in the link driver
    int copyFd = -1;  // a second pair for the plain copy
    Peer doorPeer, copyPeer;
} bench;

std::string artPath;
std::string artBytes;         // the file as it stands
uint64_t artSentBytes = 0;    // what the output path sends for one showing
std::string codedText;        // one pipe-coded text
std::string codedSent;        // what the output path sends for it
uint64_t artSentUtf8 = 0;     // the same for a UTF-8 caller
uint64_t codedSentUtf8 = 0;
constexpr int textsPerIteration = 1000;

// A large art file without line feeds (rows placed by cursor positioning, as
// drawing programs save them), so no More prompt waits for a key: 200 screens
// of 24 rows of shaded blocks in changing colours, sequences and pipe codes.
std::string makeArt() {
    std::string a;
    const char shades[4] = {'\xb0', '\xb1', '\xb2', '\xdb'};
    for (int screen = 0; screen < 200; ++screen) {
        a += "\x1b[2J";
        for (int row = 1; row <= 24; ++row) {
            a += "\x1b[" + std::to_string(row) + ";1H";
            for (int col = 0; col < 79; ++col) {
                if (col % 8 == 0) a += "\x1b[1;3" + std::to_string((row + col / 8) % 8) + "m";
                if (col % 20 == 5) a += "|1" + std::to_string((screen + col) % 6);
                a += shades[(row + col + screen) % 4];
            }
        }
        a += "\x1b[0m";
    }
    return a;
}

// Sends everything still in the driver's transmit buffer and waits until the
// peer has read `target` bytes in all.
void drainTo(Peer& peer, uint64_t target) {
    while (peer.received.load() < target) {
        platform().link().pump();
        pollfd p{bench.doorFd, POLLOUT, 0};
        poll(&p, 1, 1);
    }
}

void copyAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            pollfd q{fd, POLLOUT, 0};
            poll(&q, 1, 10);
            continue;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void resetScreen() {
    console.reset();
    resetLocalScreen();
}

void BM_AnsiFileOutputPath(benchmark::State& state) {
    for (auto _ : state) {
        uint64_t before = bench.doorPeer.received.load();
        showAnsiFile(Text(std::string_view(artPath)));
        drainTo(bench.doorPeer, before + artSentBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * artBytes.size()));
}

void BM_AnsiFilePlainCopy(benchmark::State& state) {
    char block[4096];
    for (auto _ : state) {
        uint64_t before = bench.copyPeer.received.load();
        std::FILE* f = std::fopen(artPath.c_str(), "rb");
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) copyAll(bench.copyFd, block, n);
        std::fclose(f);
        while (bench.copyPeer.received.load() < before + artBytes.size()) std::this_thread::yield();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * artBytes.size()));
}

void BM_WriteCodesOutputPath(benchmark::State& state) {
    const Text text(std::string_view{codedText});
    for (auto _ : state) {
        uint64_t before = bench.doorPeer.received.load();
        for (int i = 0; i < textsPerIteration; ++i) writeCodes(text);
        drainTo(bench.doorPeer, before + codedSent.size() * textsPerIteration);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * codedText.size() * textsPerIteration));
}

void BM_WriteCodesPlainCopy(benchmark::State& state) {
    for (auto _ : state) {
        uint64_t before = bench.copyPeer.received.load();
        for (int i = 0; i < textsPerIteration; ++i) copyAll(bench.copyFd, codedText.data(), codedText.size());
        while (bench.copyPeer.received.load() < before + codedText.size() * textsPerIteration)
            std::this_thread::yield();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * codedText.size() * textsPerIteration));
}

// The same paths for a UTF-8 caller: every byte 128-255 goes out as its
// glyph's 2 or 3 bytes; the rate counts the door's own (CP437) bytes.
void BM_AnsiFileOutputPathUtf8(benchmark::State& state) {
    setCallerCharset(CallerCharset::utf8);
    for (auto _ : state) {
        uint64_t before = bench.doorPeer.received.load();
        showAnsiFile(Text(std::string_view(artPath)));
        drainTo(bench.doorPeer, before + artSentUtf8);
    }
    setCallerCharset(CallerCharset::cp437);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * artBytes.size()));
}

void BM_WriteCodesOutputPathUtf8(benchmark::State& state) {
    setCallerCharset(CallerCharset::utf8);
    const Text text(std::string_view{codedText});
    for (auto _ : state) {
        uint64_t before = bench.doorPeer.received.load();
        for (int i = 0; i < textsPerIteration; ++i) writeCodes(text);
        drainTo(bench.doorPeer, before + codedSentUtf8 * textsPerIteration);
    }
    setCallerCharset(CallerCharset::cp437);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * codedText.size() * textsPerIteration));
}

BENCHMARK(BM_AnsiFileOutputPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiFileOutputPathUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiFilePlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCodesOutputPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCodesOutputPathUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCodesPlainCopy)->Unit(benchmark::kMillisecond);

// Keeps the rates of the runs for the ratios printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
        }
    }
};

// What the output path sends for the art and the text, measured once on the
// fake platform (a raw link passes the bytes unchanged).
void calibrate() {
    FakePlatform fake;
    resetProgramState();
    resetLocalScreen();
    // Measured on a second showing, as in the loop: the first one sets the
    // caller's colours from the terminal's own (full sequences, longer).
    showAnsiFile(Text(std::string_view(artPath)));
    fake.sent.clear();
    showAnsiFile(Text(std::string_view(artPath)));
    artSentBytes = fake.sent.size();
    fake.sent.clear();
    resetScreen();
    writeCodes(Text(std::string_view(codedText)));
    writeCodes(Text(std::string_view(codedText)));  // as in the loop: colours already in force
    codedSent = fake.sent.substr(fake.sent.size() / 2);
    fake.sent.clear();
    resetScreen();
    writeCodes(Text(std::string_view(codedText)));
    std::string once = fake.sent;
    // The text ends in the colours it starts with, so each repetition sends the same.
    if (once != codedSent) std::fprintf(stderr, "output_bench: the text's repetitions differ\n");

    setCallerCharset(CallerCharset::utf8);
    fake.sent.clear();
    resetScreen();
    showAnsiFile(Text(std::string_view(artPath)));
    artSentUtf8 = fake.sent.size();
    fake.sent.clear();
    resetScreen();
    writeCodes(Text(std::string_view(codedText)));
    writeCodes(Text(std::string_view(codedText)));
    codedSentUtf8 = fake.sent.size() / 2;
    setCallerCharset(CallerCharset::cp437);
}

void printRatio(const RateReporter& rep, const char* path, const char* copy, const char* what) {
    auto p = rep.rates.find(path), c = rep.rates.find(copy);
    if (p == rep.rates.end() || c == rep.rates.end() || c->second <= 0) return;
    double ratio = p->second / c->second;
    std::printf("%-12s output path %.1f MB/s, plain copy %.1f MB/s, ratio %.3f (target 0.25) %s\n", what,
                p->second / 1e6, c->second / 1e6, ratio, ratio >= 0.25 ? "ok" : "BELOW TARGET");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("orvo_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    artPath = (dir / "BIGART.ANS").string();
    artBytes = makeArt();
    std::ofstream(artPath, std::ios::binary) << artBytes;
    codedText = "|14Hello |B1|15caller|B0|07, |09welcome |13back|07 to the board. |10Messages: |1512|07";

    calibrate();

    // The real platform and link driver on one end of a socket pair. The
    // benchmark reads no keys: standard input is not the sysop's terminal.
    int pair[2], copyPair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, copyPair) != 0) {
        std::perror("socketpair");
        return 1;
    }
    if (isatty(STDIN_FILENO)) {
        int devNull = ::open("/dev/null", 0);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    }
    startPosixPlatform();
    console.echo = nullptr;
    resetDoorState();
    resetScreen();
    bench.doorFd = pair[0];
    bench.copyFd = copyPair[0];
    bench.doorPeer.start(pair[1]);
    bench.copyPeer.start(copyPair[1]);
    platform().link().setHandleOverride(bench.doorFd);
    if (!fossilOpen(1)) {
        std::fprintf(stderr, "output_bench: the link driver does not answer\n");
        return 1;
    }

    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "BM_AnsiFileOutputPath", "BM_AnsiFilePlainCopy", "ANSI file:");
    printRatio(reporter, "BM_WriteCodesOutputPath", "BM_WriteCodesPlainCopy", "writeCodes:");
    printRatio(reporter, "BM_AnsiFileOutputPathUtf8", "BM_AnsiFilePlainCopy", "ANSI UTF-8:");
    printRatio(reporter, "BM_WriteCodesOutputPathUtf8", "BM_WriteCodesPlainCopy", "codes UTF-8:");

    fossilClose();
    stopPosixPlatform();
    bench.doorPeer.finish();
    bench.copyPeer.finish();
    fs::remove_all(dir);
    benchmark::Shutdown();
    return 0;
}
