// The local screen in-process: 1 MiB of art handed to localPutBlock in the
// pieces the ANSI file display hands on (1 KiB), for each kind of art the
// rate benchmark shows, beside a copy of the same bytes in the same pieces
// (the least any drawing of them costs). Not a figure of scripts/bench.sh:
// the measure for each step of work on the screen's speed.
//
//   build/local_screen_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_art.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"

namespace {

constexpr size_t piece = 1024;

const std::string& art(int kind) { return bench::artOfKind(kind); }
const char* const names[] = {"colour-dense (a colour every 11 bytes)", "few colours",
                             "pipe-coded (pipe codes drawn as text)", "every change in full (a colour every 16 bytes)"};

void BM_LocalScreen(benchmark::State& state) {
    const std::string& a = art(static_cast<int>(state.range(0)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(a.data());
    console.reset();
    resetLocalScreen();
    for (auto _ : state) {
        for (size_t done = 0; done < a.size(); done += piece)
            localPutBlock(bytes + done, a.size() - done < piece ? a.size() - done : piece);
        benchmark::DoNotOptimize(console.cells);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
    state.SetLabel(names[state.range(0)]);
}

void BM_CopyInPieces(benchmark::State& state) { bench::copyInPieces(state, art(0), piece); }

BENCHMARK(BM_LocalScreen)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyInPieces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
