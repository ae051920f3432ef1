// Idle cost of the door: the real program waits at the main menu for ten
// seconds with a caller on the line (a DOOR.SYS session, the caller on an
// inherited socket named by "/H3"), and the processor time it used over
// those seconds is read from its CPU clock. Beside it, the processor time of
// the start-up up to the menu, for scale. Target: at most 0.01% of one core.
#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr double idleSeconds = 10.0;
constexpr double targetPercent = 0.01;

bool cpuSeconds(pid_t pid, double& seconds) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return false;
    seconds = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    return true;
}

struct IdleResult {
    std::string error;
    double startupCpuMs = 0;
    double cpuMs = 0;
    double wallSeconds = 0;
    double percent() const { return wallSeconds > 0 ? cpuMs / (wallSeconds * 1000.0) * 100.0 : 0; }
} result;

void idleAtMenu(IdleResult& r) {
    ScratchBoard board;
    if (board.path().empty() || !setUpBoard(board.path(), r.error)) {
        if (r.error.empty()) r.error = "board set-up failed";
        return;
    }
    CallerLink link;
    if (!openLink(LinkKind::socket, link, r.error)) return;
    pid_t door = startProgram(doorBinary(), {}, board.path(), link);
    link.door.reset();
    CallerEnd caller(link.caller.get());

    if (!caller.waitFor("\x1b[41mEnter a new message", 10000)) {
        r.error = "the menu did not show";
    } else {
        caller.settle(500);
        double before = 0, after = 0;
        const double start = nowSeconds();
        bool ok = cpuSeconds(door, before);
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        ok = ok && cpuSeconds(door, after);
        r.wallSeconds = nowSeconds() - start;
        if (ok) {
            r.startupCpuMs = before * 1000.0;
            r.cpuMs = (after - before) * 1000.0;
        } else {
            r.error = "cannot read the door's CPU clock";
        }
    }
    kill(door, SIGTERM);
    link.caller.reset();
    waitChild(door);
}

void BM_IdleAtMenu(benchmark::State& state) {
    for (auto _ : state) {
        idleAtMenu(result);
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        state.SetIterationTime(result.wallSeconds);
        state.counters["cpu_ms"] = result.cpuMs;
        state.counters["cpu_pct_of_core"] = result.percent();
        state.counters["startup_cpu_ms"] = result.startupCpuMs;
    }
}

BENCHMARK(BM_IdleAtMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv)) return 1;
    if (!result.error.empty() || result.wallSeconds <= 0) {
        reportRow("idle at the menu", "failed: " + result.error, "-", "-", false);
        return 1;
    }
    reportRow(format("idle at the menu, %.0f s", idleSeconds),
              format("%.4f%% of a core", result.percent()) + format(" (%.2f ms CPU)", result.cpuMs),
              format("start-up to the menu %.2f ms CPU", result.startupCpuMs), format("<= %.2f%%", targetPercent),
              result.percent() <= targetPercent);
    return 0;
}
