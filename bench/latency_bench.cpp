// Key latency: the time from a key written on the caller's side to its whole
// echo by the line editor, over 1000 keys, for a caller on an inherited
// socket and on a pty. The real door runs a DOOR.SYS session; "E" at the main
// menu enters the editor, then the caller types a run of letters and erases
// it with backspace, again and again (a letter echoes as itself, a backspace
// as BS, blank, BS and the redraw of the rest of the line). Beside it, the
// same keys through a child that only echoes them back over the same kind of
// link. Target: p99 at most 1 ms. No ESC is sent: a lone ESC waits for the
// rest of a sequence by design.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_support.h"

namespace {

using namespace bench;

constexpr int keyCount = 1000;
constexpr int runLength = 40;  // letters typed before they are erased
constexpr double targetP99Ms = 1.0;

struct Key {
    std::string bytes;
    std::string echo;
};

// Letters and backspaces, with what the editor sends back for each.
std::vector<Key> keyScript() {
    std::vector<Key> keys;
    while (keys.size() < keyCount) {
        for (int i = 0; i < runLength && keys.size() < keyCount; ++i) {
            std::string letter(1, static_cast<char>('a' + i % 26));
            keys.push_back({letter, letter});
        }
        for (int i = 0; i < runLength && keys.size() < keyCount; ++i)
            keys.push_back({"\b", "\b \b\x1b[s \x1b[u"});
    }
    return keys;
}

// The time of each key until its echo has come whole, in milliseconds.
bool timeKeys(CallerEnd& caller, const std::vector<Key>& keys, bool plainEcho, std::vector<double>& ms,
              std::string& error) {
    ms.clear();
    for (const Key& k : keys) {
        const std::string& expect = plainEcho ? k.bytes : k.echo;
        const size_t from = caller.received.size();
        const double start = nowSeconds();
        caller.send(k.bytes);
        if (!caller.waitForCount(from + expect.size(), 2000)) {
            error = "no echo for a key";
            return false;
        }
        ms.push_back((nowSeconds() - start) * 1000.0);
        if (caller.received.compare(from, expect.size(), expect) != 0) {
            error = "unexpected echo after " + std::to_string(ms.size()) + " keys: ";
            for (unsigned char c : caller.received) error += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : format("\\x%02x", c);
            return false;
        }
        caller.received.clear();
    }
    std::sort(ms.begin(), ms.end());
    return true;
}

bool doorLatency(LinkKind kind, const std::vector<Key>& keys, std::vector<double>& ms, std::string& error) {
    ScratchBoard board;
    if (board.path().empty() || !setUpBoard(board.path(), error)) return false;
    CallerLink link;
    if (!openLink(kind, link, error)) return false;
    pid_t pid = startProgram(doorBinary(), {}, board.path(), link);
    link.door.reset();
    CallerEnd caller(link.caller.get());
    bool ok = false;
    if (!caller.waitFor("\x1b[41mEnter a new message", 10000)) {
        error = "the main menu did not come";
    } else {
        caller.settle(200);
        caller.send("E");
        if (!caller.waitFor("\x1b[44m\x1b[s", 5000)) {
            error = "the editor did not open";
        } else {
            caller.settle(200);
            caller.received.clear();
            ok = timeKeys(caller, keys, false, ms, error);
        }
    }
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    return ok;
}

// A child that sends back every byte it reads, as soon as it reads it.
bool echoLatency(LinkKind kind, const std::vector<Key>& keys, std::vector<double>& ms, std::string& error) {
    CallerLink link;
    if (!openLink(kind, link, error)) return false;
    pid_t pid = fork();
    if (pid == 0) {
        childDescriptors(link, true);
        const int fd = kind == LinkKind::socket ? 3 : 0;
        const int out = kind == LinkKind::socket ? 3 : 1;
        writeAll(out, "R", 1);  // the modes are set: keys may come
        char buf[256];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) _exit(0);
            writeAll(out, buf, static_cast<size_t>(n));
        }
    }
    link.door.reset();
    CallerEnd caller(link.caller.get());
    bool ok = caller.waitForCount(1, 5000);
    caller.received.clear();
    if (!ok) error = "the echo child did not start";
    ok = ok && timeKeys(caller, keys, true, ms, error);
    kill(pid, SIGTERM);
    link.caller.reset();
    waitChild(pid);
    return ok;
}

struct Result {
    std::string error;
    std::vector<double> door, echo;
};
Result results[2];

void BM_KeyEcho(benchmark::State& state) {
    const LinkKind kind = state.range(0) == 0 ? LinkKind::socket : LinkKind::pty;
    Result& r = results[state.range(0)];
    const std::vector<Key> keys = keyScript();
    for (auto _ : state) {
        if (!doorLatency(kind, keys, r.door, r.error) || !echoLatency(kind, keys, r.echo, r.error)) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(percentile(r.door, 50) / 1000.0);
        state.counters["p50_ms"] = percentile(r.door, 50);
        state.counters["p99_ms"] = percentile(r.door, 99);
        state.counters["echo_p50_ms"] = percentile(r.echo, 50);
        state.counters["echo_p99_ms"] = percentile(r.echo, 99);
    }
    state.SetLabel(linkName(kind));
}

BENCHMARK(BM_KeyEcho)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv)) return 1;
    int failed = 0;
    for (int i = 0; i < 2; ++i) {
        const Result& r = results[i];
        const std::string figure = std::string("key echo, ") + linkName(i == 0 ? LinkKind::socket : LinkKind::pty) +
                                   " (" + std::to_string(keyCount) + " keys)";
        if (!r.error.empty() || r.door.empty() || r.echo.empty()) {
            reportRow(figure, "failed: " + r.error, "-", "-", false);
            ++failed;
            continue;
        }
        reportRow(figure,
                  format("p50 %.3f ms", percentile(r.door, 50)) + format(", p99 %.3f ms", percentile(r.door, 99)),
                  format("plain echo p50 %.3f ms", percentile(r.echo, 50)) +
                      format(", p99 %.3f ms", percentile(r.echo, 99)),
                  format("p99 <= %.0f ms", targetP99Ms), percentile(r.door, 99) <= targetP99Ms);
    }
    return failed ? 1 : 0;
}
