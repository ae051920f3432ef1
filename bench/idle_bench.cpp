// Idle cost of the door: the real program waits at the main menu for ten
// seconds with a caller on the line (a DOOR.SYS session), on an inherited
// socket named by "/H3" and on a pty as its standard input/output, each with
// a raw link and with telnet. Over those seconds, read from the outside:
//
// - the processor time it used, from its CPU clock; beside it, the
//   processor time of its start-up up to the menu, for scale;
// - its wake-ups, the context switches /proc counts for it (one for each
//   sleep in poll() that ended, plus any preemption); beside them, those of
//   a child that sleeps the ten seconds in one poll() (one wake-up: its end).
//
// The four doors wait side by side, so the whole figure takes ten seconds.
// Targets: at most 0.002% of one core and at most 2 wake-ups in 10 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr double idleSeconds = 10.0;
constexpr double targetPercent = 0.002;
constexpr long targetWakeUps = 2;

struct Case {
    LinkKind kind;
    bool telnet;
    const char* name;
};
constexpr Case cases[] = {
    {LinkKind::socket, false, "socket"},
    {LinkKind::socket, true, "socket, telnet"},
    {LinkKind::pty, false, "pty"},
    {LinkKind::pty, true, "pty, telnet"},
};
constexpr int caseCount = sizeof cases / sizeof cases[0];

struct IdleResult {
    std::string error;
    double startupCpuMs = 0;
    double cpuMs = 0;
    double wallSeconds = 0;
    long wakeUps = -1;
    double percent() const { return wallSeconds > 0 ? cpuMs / (wallSeconds * 1000.0) * 100.0 : 0; }
};
IdleResult results[caseCount];
long referenceWakeUps = -1;

struct Waiting {
    ScratchBoard board;
    CallerLink link;
    pid_t pid = -1;
    std::unique_ptr<CallerEnd> caller;
    double cpuBefore = 0;
    long switchesBefore = 0;
};

// A child that sleeps the whole time in one poll(): the floor of the count.
pid_t startSleeper() {
    pid_t pid = fork();
    if (pid == 0) {
        poll(nullptr, 0, static_cast<int>(idleSeconds * 1000) + 2000);
        _exit(0);
    }
    return pid;
}

void idleAtMenu() {
    Waiting waiting[caseCount];
    for (int i = 0; i < caseCount; ++i) {
        Waiting& w = waiting[i];
        IdleResult& r = results[i];
        if (w.board.path().empty() || !setUpBoard(w.board.path(), r.error)) {
            if (r.error.empty()) r.error = "board set-up failed";
            continue;
        }
        if (!openLink(cases[i].kind, w.link, r.error)) continue;
        w.pid = startProgram(doorBinary(), {}, w.board.path(), w.link, false, cases[i].telnet);
        w.link.door.reset();
        w.caller = std::make_unique<CallerEnd>(w.link.caller.get());
    }
    for (int i = 0; i < caseCount; ++i) {
        Waiting& w = waiting[i];
        if (w.pid < 0) continue;
        if (!w.caller->waitFor(menuShown, 10000)) results[i].error = "the menu did not show";
    }
    // Whatever the door does just after the menu (the status bar, the
    // caller's screen settling) is over before the count starts.
    for (int i = 0; i < caseCount; ++i)
        if (waiting[i].pid >= 0) waiting[i].caller->settle(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const pid_t sleeper = startSleeper();
    const long sleeperBefore = contextSwitches(sleeper);
    const double start = nowSeconds();
    for (int i = 0; i < caseCount; ++i) {
        Waiting& w = waiting[i];
        if (w.pid < 0 || !results[i].error.empty()) continue;
        w.switchesBefore = contextSwitches(w.pid);
        if (!cpuSeconds(w.pid, w.cpuBefore)) results[i].error = "cannot read the door's CPU clock";
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double wall = nowSeconds() - start;
    referenceWakeUps = contextSwitches(sleeper) - sleeperBefore;
    for (int i = 0; i < caseCount; ++i) {
        Waiting& w = waiting[i];
        IdleResult& r = results[i];
        if (w.pid < 0 || !r.error.empty()) continue;
        double after = 0;
        const long switches = contextSwitches(w.pid);
        if (!cpuSeconds(w.pid, after) || switches < 0) {
            r.error = "cannot read the door's CPU clock or its switches";
            continue;
        }
        r.wallSeconds = wall;
        r.startupCpuMs = w.cpuBefore * 1000.0;
        r.cpuMs = (after - w.cpuBefore) * 1000.0;
        r.wakeUps = switches - w.switchesBefore;
    }
    for (Waiting& w : waiting) {
        if (w.pid < 0) continue;
        kill(w.pid, SIGTERM);
        w.link.caller.reset();
        waitChild(w.pid);
    }
    kill(sleeper, SIGKILL);
    waitChild(sleeper);
}

void BM_IdleAtMenu(benchmark::State& state) {
    for (auto _ : state) {
        idleAtMenu();
        for (int i = 0; i < caseCount; ++i) {
            const IdleResult& r = results[i];
            if (!r.error.empty()) {
                state.SkipWithError(r.error.c_str());
                return;
            }
            const std::string tag = std::to_string(i);
            state.counters["cpu_pct_" + tag] = r.percent();
            state.counters["wakeups_" + tag] = static_cast<double>(r.wakeUps);
        }
        state.SetIterationTime(results[0].wallSeconds);
    }
}

BENCHMARK(BM_IdleAtMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv)) return 1;
    int failed = 0;
    for (int i = 0; i < caseCount; ++i) {
        const IdleResult& r = results[i];
        const std::string figure = format("idle at the menu, %.0f s, ", idleSeconds) + cases[i].name;
        if (!r.error.empty() || r.wallSeconds <= 0) {
            reportRow(figure, "failed: " + r.error, "-", "-", false);
            ++failed;
            continue;
        }
        reportRow(figure,
                  format("%.4f%% of a core", r.percent()) + format(" (%.2f ms CPU), ", r.cpuMs) +
                      std::to_string(r.wakeUps) + " wake-ups",
                  format("start-up %.2f ms CPU; ", r.startupCpuMs) + "one poll() sleeping: " +
                      std::to_string(referenceWakeUps) + " wake-ups",
                  format("<= %.3f%%, ", targetPercent) + "<= " + std::to_string(targetWakeUps) + " wake-ups",
                  r.percent() <= targetPercent && r.wakeUps <= targetWakeUps);
    }
    return failed ? 1 : 0;
}
