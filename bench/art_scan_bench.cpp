// The caller's copy of art in-process: 1 MiB of each kind of art handed in
// the 64 KiB blocks the ANSI file display reads to passArt (bytes as shown)
// and to passArtFile (a file's bytes, as the display hands them on when
// nothing is pending in its window), to a caller end that only counts, the
// local screen's part held as stretches of a source it never draws from;
// beside a copy of the same bytes in the same blocks.
// Not a figure of scripts/bench.sh: the measure for each step of work on
// the caller's path.
//
//   build-bench/art_scan_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_art.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"
#include "term/art_colours.h"
#include "term/caller_screen.h"

namespace {

constexpr size_t block = 64 * 1024;

const std::string& art(int kind) { return bench::artOfKind(kind); }
const char* const names[] = {"colour-dense (a colour every 11 bytes)", "few colours",
                             "pipe-coded (pipe codes passed as text)", "every change in full (a colour every 16 bytes)"};
const char* const fileNames[] = {"colour-dense, a file's bytes", "few colours, a file's bytes",
                                 "pipe-coded, a file's bytes (pipe codes acted on)",
                                 "every change in full, a file's bytes"};

size_t counted = 0;
void count(void*, const uint8_t*, size_t n) { counted += n; }
size_t nothingAgain(void*, uint64_t, uint8_t*, size_t) { return 0; }

// Times the caller's copy of the art of state.range(0), block by block
// through passBlock(colours, bytes, n, at).
template <class PassBlock>
void timeCallersCopy(benchmark::State& state, const char* label, PassBlock passBlock) {
    const std::string& a = art(static_cast<int>(state.range(0)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(a.data());
    console.reset();
    resetLocalScreen();
    callerScreen.localMode = false;
    callerScreen.coloursKnown = true;
    for (auto _ : state) {
        setLocalBacklogSource(nothingAgain, nullptr);
        ArtColours colours;
        startArt(colours);
        for (size_t done = 0; done < a.size(); done += block)
            passBlock(colours, bytes + done, a.size() - done < block ? a.size() - done : block, done);
        releaseArt(colours, count, nullptr);
        setLocalBacklogSource(nullptr, nullptr);
        benchmark::DoNotOptimize(counted);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
    state.SetLabel(label);
}

void BM_CallersCopy(benchmark::State& state) {
    timeCallersCopy(state, names[state.range(0)], [](ArtColours& colours, const uint8_t* b, size_t n, size_t at) {
        passArt(colours, b, n, count, nullptr, at);
    });
}

// The same through passArtFile, the display's way for a file's bytes (pipe
// codes acted on, line feeds counted: the art has none). Where the file scan
// stops, a byte goes the other way, as the display's window would take it.
void BM_CallersCopyOfAFile(benchmark::State& state) {
    timeCallersCopy(state, fileNames[state.range(0)], [](ArtColours& colours, const uint8_t* b, size_t n, size_t at) {
        for (size_t i = 0; i < n;) {
            unsigned lineFeedsLeft = 23;
            size_t k = passArtFile(colours, b + i, n - i, count, nullptr, at + i, lineFeedsLeft);
            if (k == 0) {
                passArt(colours, b + i, 1, count, nullptr, at + i);
                k = 1;
            }
            i += k;
        }
    });
}

void BM_CopyInBlocks(benchmark::State& state) { bench::copyInPieces(state, art(0), block); }

BENCHMARK(BM_CallersCopy)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallersCopyOfAFile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyInBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
