/*
 * Runs the door's platform calls against a script and a clock that the test controls. Waits for
 * input mostly go through idle(), which moves the clock by idleAdvanceMs and then performs one
 * script step. The blocking reads repeat idle() until their own queue holds a byte, so the order
 * of the script decides what the program sees. Constructing the object installs it as the current
 * platform and destroying it puts the previous one back, so nested fakes must end in reverse
 * order.
 */
#include "tests/harness/fake_platform.h"

#include <algorithm>

#include <stdexcept>

#include "door/door_state.h"
#include "input/caller_bytes.h"
#include "input/key_input.h"
#include "sysop/console.h"
#include "sysop/line_input.h"
#include "platform/program_exit.h"
#include "sysop/local_screen.h"
#include "term/ansi_file.h"
#include "term/output.h"

namespace {
constexpr uint64_t dayMs = 24ull * 3600 * 1000;

FakePlatform::Step makeStep(FakePlatform::Step::Kind kind, std::string bytes = {}) {
    FakePlatform::Step s;
    s.kind = kind;
    s.bytes = std::move(bytes);
    return s;
}
}

FakePlatform::FakePlatform() {
    previous_ = currentPlatform();
    setPlatform(this);
}

FakePlatform::~FakePlatform() { setPlatform(previous_); }

FakePlatform& FakePlatform::thenKeys(std::string keys) {
    script_.push_back(makeStep(Step::localKeys, std::move(keys)));
    return *this;
}

FakePlatform& FakePlatform::thenLink(std::string bytes) {
    script_.push_back(makeStep(Step::linkBytes, std::move(bytes)));
    return *this;
}

FakePlatform& FakePlatform::thenWait(unsigned ms) {
    Step s = makeStep(Step::advanceMs);
    s.ms = ms;
    script_.push_back(s);
    return *this;
}

FakePlatform& FakePlatform::thenDropCarrier() {
    script_.push_back(makeStep(Step::dropCarrier));
    return *this;
}

FakePlatform& FakePlatform::thenDo(std::function<void()> fn) {
    Step s = makeStep(Step::action);
    s.fn = std::move(fn);
    script_.push_back(std::move(s));
    return *this;
}

void FakePlatform::pushKeys(const std::string& keys) {
    // Fresh input restarts the count of empty idles, so the limit applies to an unbroken run of
    // waits without news.
    emptyIdles_ = 0;
    for (char c : keys) localInput.push_back(static_cast<uint8_t>(c));
}

void FakePlatform::pushLink(const std::string& bytes) {
    emptyIdles_ = 0;
    for (char c : bytes) linkInput.push_back(static_cast<uint8_t>(c));
}

void FakePlatform::setClock(int hour, int minute, int second, int hundredths) {
    // 1:02:03 and 45 hundredths gives 3723 seconds, so 3723450 ms. The cast makes the whole sum 64
    // bits wide.
    nowMs = ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * 1000 + hundredths * 10;
}

void FakePlatform::advanceMs(unsigned ms) {
    // Only the time of day wraps: 20 ms after 86399990 it is 10, while elapsed keeps growing.
    nowMs = (nowMs + ms) % dayMs;
    elapsed += ms;
}

ClockTime FakePlatform::clockNow() {
    // nowMs is a public field that a test may set past one day, so it is reduced here too. 3723450
    // then splits into 45 hundredths, second 3, minute 2 and hour 1.
    uint64_t t = nowMs % dayMs;
    ClockTime c;
    c.hundredths = static_cast<uint16_t>((t % 1000) / 10);
    t /= 1000;
    c.second = static_cast<uint16_t>(t % 60);
    t /= 60;
    c.minute = static_cast<uint16_t>(t % 60);
    c.hour = static_cast<uint16_t>(t / 60);
    return c;
}

void FakePlatform::idle() {
    ++idleCalls;
    // The clock moves before the step, so an action step already sees the new time.
    advanceMs(idleAdvanceMs);
    if (script_.empty()) {
        // Waiting on with nothing left to happen: a test that would hang
        // fails instead (also when input waits at the other end only).
        if (++emptyIdles_ > maxIdleWithoutInput)
            throw std::runtime_error("FakePlatform: the program waits for input the script does not give");
        return;
    }
    emptyIdles_ = 0;
    // The step leaves the queue before it runs, because an action may add steps or wait itself; a
    // nested idle() would otherwise perform the same step again.
    Step step = std::move(script_.front());
    script_.pop_front();
    switch (step.kind) {
    case Step::localKeys: pushKeys(step.bytes); break;
    case Step::linkBytes: pushLink(step.bytes); break;
    case Step::advanceMs: advanceMs(step.ms); break;
    case Step::dropCarrier: carrier = false; break;
    case Step::action: step.fn(); break;
    }
}

void FakePlatform::delayMs(unsigned ms) {
    // The whole delay passes first, then one script step happens; a thenWait step adds its own
    // time on top.
    advanceMs(ms);
    idle();
}

// The longest wait is ignored: the clock moves by idleAdvanceMs and by what the script step adds.
void FakePlatform::waitForInput(unsigned) { idle(); }

void FakePlatform::tone(unsigned hz, unsigned ms) {
    tones.push_back(Tone{hz, ms});
    advanceMs(ms);
}

bool FakePlatform::localKeyPressed() { return !localInput.empty(); }

uint8_t FakePlatform::localReadKey() {
    while (localInput.empty()) idle();
    // One byte is taken per call, so an extended key needs two: first the 0, then its scan code.
    uint8_t k = localInput.front();
    localInput.pop_front();
    return k;
}

int FakePlatform::readConsoleLine(Text& line, int capacity) { return consoleReadLine(*this, line, capacity); }

void FakePlatform::present() { ++presentCalls; }

void FakePlatform::writeLocalConsole(const char* bytes, size_t n, bool plainCopy) {
    auto* echo = console.echo;
    // Unless plainCopy is set, echo is null for the length of this write and put back afterwards,
    // so the bytes reach the console without going to the echo.
    if (!plainCopy) console.echo = nullptr;
    console.write(bytes, static_cast<int>(n));
    console.echo = echo;
}

std::vector<FakeCall> FakePlatform::callsNamed(const std::string& name) const {
    std::vector<FakeCall> out;
    for (const auto& c : calls)
        if (c.name == name) out.push_back(c);
    return out;
}

std::vector<FakeCall> FakePlatform::linkCalls() const {
    std::vector<FakeCall> out;
    for (const auto& c : calls)
        if (c.onLink) out.push_back(c);
    return out;
}

std::vector<std::string> FakePlatform::linkCallNames() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.onLink) out.push_back(c.name);
    return out;
}

bool FakePlatform::multitaskerAnswers(Multitasker m) {
    FakeCall c;
    c.name = "multitaskerAnswers";
    c.multitasker = m;
    calls.push_back(c);
    return std::find(answering.begin(), answering.end(), m) != answering.end();
}

void FakePlatform::releaseTimeSlice(unsigned maxMs) {
    FakeCall c;
    c.name = "releaseTimeSlice";
    c.ms = maxMs;
    calls.push_back(c);
    ++timeSlices;
    sleepOrIdle(maxMs);
}

void FakePlatform::waitForCallerByte(unsigned maxMs) {
    FakeCall c;
    c.name = "waitForCallerByte";
    c.ms = maxMs;
    calls.push_back(c);
    sleepOrIdle(maxMs);
}

void FakePlatform::openAttachEndpoint(int node) {
    FakeCall c;
    c.name = "openAttachEndpoint";
    c.port = static_cast<uint16_t>(node);
    calls.push_back(c);
}

void FakePlatform::sessionHasNoCallerLink() {
    FakeCall c;
    c.name = "sessionHasNoCallerLink";
    calls.push_back(c);
}

void FakePlatform::sleepOrIdle(unsigned ms) {
    // Sleeping applies only once the script is empty; a step still waiting takes the place of the
    // sleep. This path does not go through idle(), so it neither counts in idleCalls nor brings
    // the limit on empty idles nearer.
    if (slicesSleep && script_.empty()) {
        advanceMs(ms);
        return;
    }
    idle();
}

// Covers the state that outlives a FakePlatform object; the fake's own fields start afresh with
// each new object, and the installed platform is left as it is.
void resetProgramState() {
    setOutputWaitHandler(nullptr);
    console.reset();
    resetLocalScreen();
    resetDoorState();
    setCallerCharset(CallerCharset::cp437);
    resetCallerBytes();
    resetExitHandler();
    setMorePromptKeyReader(readKeyByte);  // as the session installs it
}
