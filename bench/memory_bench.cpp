// Memory of a whole session with a posting: the caller (on an inherited
// socket) comes to the main menu, enters a message of two lines, confirms it,
// sees the main screen again with the message and quits.
//
// - peak resident size of the real door (ru_maxrss of the ended child),
//   beside /bin/true started the same way; target at most 2 MiB; with it
//   the private part, what each node of a busy board costs on its own:
//   the anonymous resident memory (RssAnon: heap, stack, the program's
//   writable data), read at the main menu after the posting, just before
//   Quit. The pages of the program's files are left out: every node running
//   the same program shares them (and smaps counts a program file built
//   moments ago as private dirty until the disk has it, so Private_Dirty is
//   no measure of it);
// - heap allocations after start-up, counted by `orvo_counting` (the door
//   with a replaced malloc, built beside it), whose start-up ends at its
//   first wait for a key; beside the allocations of the start-up itself;
//   target 0. The exception object that carries the exit code out of
//   the program at Quit is allocated by the C++ runtime; it is counted and
//   shown apart.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr long targetRssKiB = 2048;

struct Session {
    std::string error;
    long maxRssKiB = 0;
    long anonKiB = -1;
    int exitCode = -1;
};

// The session with a posting; returns false when the door did not follow.
bool runSession(const std::string& binary, const fs::path& board, Session& s,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
    CallerLink link;
    if (!openLink(LinkKind::socket, link, s.error)) return false;
    for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<std::string> args;
    if (binary != doorBinary()) args.push_back("/H3");
    pid_t pid = startProgram(binary, args, board, link);
    for (auto& [k, v] : env) unsetenv(k.c_str());
    link.door.reset();
    CallerEnd caller(link.caller.get());
    struct Step {
        const char* send;
        const char* waitFor;
    };
    const Step steps[] = {
        {"", menuShown},
        {"E", "\x1b[44m\x1b[s"},
        {"Hello from the benchmark|14!\r", "\x1b[44m\x1b[s"},
        {"Second line\r", "\x1b[44m\x1b[s"},
        {"\r", "Are you sure?"},
        {"Y", menuShown},
        {"Q", "Returning to the board.."},
    };
    bool ok = true;
    for (const Step& step : steps) {
        if (step.send[0] == 'Q') {
            s.anonKiB = procField(pid, "status", "RssAnon");
        }
        const size_t from = caller.received.size();
        caller.send(step.send);
        if (!caller.waitFor(step.waitFor, 10000, from)) {
            s.error = std::string("no \"") + (step.waitFor[0] == 27 ? "screen" : step.waitFor) + "\" after \"" +
                      step.send + "\"";
            ok = false;
            break;
        }
    }
    if (ok) caller.settle(100);
    if (!ok) kill(pid, SIGTERM);
    rusage usage{};
    s.exitCode = waitChild(pid, &usage);
    s.maxRssKiB = usage.ru_maxrss;
    if (ok && s.exitCode != 0) {
        s.error = "the door ended with " + std::to_string(s.exitCode);
        ok = false;
    }
    return ok;
}

struct Figures {
    std::string error;
    long doorRssKiB = 0, trueRssKiB = 0;
    long anonKiB = -1;
    bool counted = false;
    long startupAllocations = 0, afterAllocations = 0, exceptionAllocations = 0;
} figures;

bool spawnTrue(const fs::path& board, long& rssKiB, std::string& error) {
    CallerLink link;
    if (!openLink(LinkKind::socket, link, error)) return false;
    pid_t pid = startProgram("/bin/true", {}, board, link);
    link.door.reset();
    rusage usage{};
    waitChild(pid, &usage);
    rssKiB = usage.ru_maxrss;
    return true;
}

void BM_SessionWithPosting(benchmark::State& state) {
    for (auto _ : state) {
        ScratchBoard board;
        if (board.path().empty() || !setUpBoard(board.path(), figures.error)) {
            state.SkipWithError(figures.error.c_str());
            return;
        }
        Session s;
        if (!runSession(doorBinary(), board.path(), s)) {
            figures.error = s.error;
            state.SkipWithError(figures.error.c_str());
            return;
        }
        if (!fs::exists(board.path() / "bulletin.ans")) {
            figures.error = "no bulletin written";
            state.SkipWithError(figures.error.c_str());
            return;
        }
        figures.doorRssKiB = s.maxRssKiB;
        figures.anonKiB = s.anonKiB;
        if (!spawnTrue(board.path(), figures.trueRssKiB, figures.error)) {
            state.SkipWithError(figures.error.c_str());
            return;
        }
#ifdef ORVO_COUNTING_BINARY
        const fs::path reportFile = board.path() / "allocations.txt";
        Session counted;
        if (!runSession(ORVO_COUNTING_BINARY, board.path(), counted, {{"ORVO_ALLOC_REPORT", reportFile.string()}})) {
            figures.error = "counting build: " + counted.error;
            state.SkipWithError(figures.error.c_str());
            return;
        }
        std::ifstream in(reportFile);
        std::string startupWord, afterWord, exceptionsWord;
        if (!(in >> startupWord >> figures.startupAllocations >> afterWord >> figures.afterAllocations >>
              exceptionsWord >> figures.exceptionAllocations)) {
            figures.error = "no allocation report";
            state.SkipWithError(figures.error.c_str());
            return;
        }
        figures.counted = true;
        state.counters["allocs_startup"] = static_cast<double>(figures.startupAllocations);
        state.counters["allocs_after"] = static_cast<double>(figures.afterAllocations);
#endif
        state.counters["max_rss_KiB"] = static_cast<double>(figures.doorRssKiB);
        state.counters["bin_true_rss_KiB"] = static_cast<double>(figures.trueRssKiB);
    }
}

BENCHMARK(BM_SessionWithPosting)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv)) return 1;
    if (!figures.error.empty() || figures.doorRssKiB == 0) {
        reportRow("session with a posting", "failed: " + figures.error, "-", "-", false);
        return 1;
    }
    reportRow("peak resident size, session with a posting",
              format("%.2f MiB", figures.doorRssKiB / 1024.0) + format(" (private, anonymous: %.2f MiB)", figures.anonKiB / 1024.0),
              format("/bin/true %.2f MiB", figures.trueRssKiB / 1024.0), format("<= %.0f MiB", targetRssKiB / 1024.0),
              figures.doorRssKiB <= targetRssKiB);
    if (figures.counted)
        reportRow("heap allocations after start-up, same session",
                  std::to_string(figures.afterAllocations) + " (+" + std::to_string(figures.exceptionAllocations) +
                      " for the exit's exception object)",
                  std::to_string(figures.startupAllocations) + " during start-up", "0",
                  figures.afterAllocations == 0);
    else
        reportRow("heap allocations after start-up", "not counted (sanitizer build)", "-", "0", false);
    return 0;
}
