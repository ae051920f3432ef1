// Start-up time of the door: the wall time from fork and exec of the real
// program, started as a board starts it (a DOOR.SYS session, the caller on
// an inherited socket named by "/H3"), to the main menu fully drawn on the
// caller's side, i.e. every byte of the main screen received. Beside it, the
// time to spawn /bin/true the same way (fork, the same descriptors, exec,
// its end). Target: the door's median within 1 ms of the spawn's.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr int runs = 40;
constexpr double targetMs = 1.0;

struct Figures {
    std::string error;
    std::vector<double> doorMs, trueMs;
} figures;

// One start of the door up to `count` bytes of the main screen (or, with
// count 0, up to the menu's last bytes and the quiet after them); the bytes
// are returned in `screen`.
double timeOneStart(const fs::path& board, size_t count, std::string& screen, std::string& error) {
    CallerLink link;
    if (!openLink(LinkKind::socket, link, error)) return -1;
    const double start = nowSeconds();
    pid_t pid = startProgram(doorBinary(), {}, board, link);
    link.door.reset();
    CallerEnd caller(link.caller.get());
    bool drawn = count > 0 ? caller.waitForCount(count, 10000)
                           : caller.waitFor(menuShown, 10000);
    const double took = nowSeconds() - start;
    if (count == 0) caller.settle(300);
    screen = caller.received;
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    if (!drawn) {
        error = "the main menu did not come";
        return -1;
    }
    return took * 1000.0;
}

double timeOneSpawn(const fs::path& board, std::string& error) {
    CallerLink link;
    if (!openLink(LinkKind::socket, link, error)) return -1;
    const double start = nowSeconds();
    pid_t pid = startProgram("/bin/true", {}, board, link);
    link.door.reset();
    int code = waitChild(pid);
    const double took = nowSeconds() - start;
    if (code != 0) {
        error = "/bin/true failed";
        return -1;
    }
    return took * 1000.0;
}

void BM_StartToMenu(benchmark::State& state) {
    ScratchBoard board;
    if (board.path().empty() || !setUpBoard(board.path(), figures.error)) {
        if (figures.error.empty()) figures.error = "no scratch board";
        state.SkipWithError(figures.error.c_str());
        return;
    }
    // The whole main screen once, to know how many bytes make it.
    std::string screen;
    if (timeOneStart(board.path(), 0, screen, figures.error) < 0) {
        state.SkipWithError(figures.error.c_str());
        return;
    }
    const size_t screenBytes = screen.size();
    for (auto _ : state) {
        figures.doorMs.clear();
        figures.trueMs.clear();
        // Interleaved, so both see the same state of the machine.
        for (int i = 0; i < runs; ++i) {
            std::string got;
            double door = timeOneStart(board.path(), screenBytes, got, figures.error);
            double spawn = timeOneSpawn(board.path(), figures.error);
            if (door < 0 || spawn < 0) {
                state.SkipWithError(figures.error.c_str());
                return;
            }
            figures.doorMs.push_back(door);
            figures.trueMs.push_back(spawn);
        }
        std::sort(figures.doorMs.begin(), figures.doorMs.end());
        std::sort(figures.trueMs.begin(), figures.trueMs.end());
        const double door = percentile(figures.doorMs, 50), spawn = percentile(figures.trueMs, 50);
        state.SetIterationTime(door / 1000.0);
        state.counters["door_ms"] = door;
        state.counters["bin_true_ms"] = spawn;
        state.counters["screen_bytes"] = static_cast<double>(screenBytes);
    }
}

BENCHMARK(BM_StartToMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv)) return 1;
    if (!figures.error.empty() || figures.doorMs.empty()) {
        reportRow("start to menu (median)", "failed: " + figures.error, "-", "-", false);
        return 1;
    }
    const double door = percentile(figures.doorMs, 50), spawn = percentile(figures.trueMs, 50);
    reportRow("start to menu drawn (median of " + std::to_string(runs) + ", range)",
              Spread(figures.doorMs).text("%.2f") + " ms",
              "spawn /bin/true " + Spread(figures.trueMs).text("%.2f") + " ms", format("<= spawn + %.0f ms", targetMs),
              door - spawn <= targetMs);
    return 0;
}
