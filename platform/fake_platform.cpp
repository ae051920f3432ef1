/*
 * Plays the machine for tests: clock, keys, serial link, carrier and interrupt answers all live in
 * memory. The then... methods queue script steps, and each idle() moves the clock and runs at most
 * one of them, so a program waiting for input makes that input arrive. Blocking reads, delays and
 * time-slice interrupts go through idle(), which throws once the script is used up and the waiting
 * goes on too long. Interrupt calls, tones and sent bytes are recorded for the test to inspect.
 */
#include "platform/fake_platform.h"

#include <stdexcept>

#include "platform/console.h"
#include "platform/line_input.h"
#include "platform/program_exit.h"
#include "term/local_screen.h"

namespace {
constexpr uint64_t dayMs = 24ull * 3600 * 1000;

FakePlatform::Step makeStep(FakePlatform::Step::Kind kind, std::string bytes = {}) {
    FakePlatform::Step s;
    s.kind = kind;
    s.bytes = std::move(bytes);
    return s;
}
}

// Becomes the current platform for its lifetime, and the destructor puts the earlier one back.
// Nested instances must therefore be destroyed in reverse order.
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
    // New input counts as progress, so the count of fruitless idles starts again.
    emptyIdles_ = 0;
    for (char c : keys) localInput.push_back(static_cast<uint8_t>(c));
}

void FakePlatform::pushLink(const std::string& bytes) {
    emptyIdles_ = 0;
    for (char c : bytes) linkInput.push_back(static_cast<uint8_t>(c));
}

void FakePlatform::setClock(int hour, int minute, int second, int hundredths) {
    // Milliseconds since midnight: 13:45:30.25 gives 49530 seconds * 1000 + 25 * 10 = 49530250.
    nowMs = ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * 1000 + hundredths * 10;
}

// Wraps at midnight: 23:59:59.990 plus 20 ms is 00:00:00.010, so nowMs can go backwards.
void FakePlatform::advanceMs(unsigned ms) { nowMs = (nowMs + ms) % dayMs; }

ClockTime FakePlatform::clockNow() {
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
    advanceMs(idleAdvanceMs);
    if (script_.empty()) {
        // Waiting on with nothing left to happen: a test that would hang
        // fails instead (also when input waits at the other end only).
        if (++emptyIdles_ > maxIdleWithoutInput)
            throw std::runtime_error("FakePlatform: the program waits for input the script does not give");
        return;
    }
    emptyIdles_ = 0;
    // Taken off the queue before it runs, so an action may queue more steps or reach idle() itself
    // without running twice.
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
    // The clock moves by ms and then by idleAdvanceMs inside idle(), which may also run a script
    // step. With idleAdvanceMs at 10, a delay of 100 takes 110 ms.
    advanceMs(ms);
    idle();
}

// The time limit is ignored: this is a single idle, and it can return with no input there.
void FakePlatform::waitForInput(unsigned) { idle(); }

void FakePlatform::tone(unsigned hz, unsigned ms) {
    tones.push_back(Tone{hz, ms});
    // Passes the tone's length without idling, so no script step runs during it.
    advanceMs(ms);
}

bool FakePlatform::localKeyPressed() { return !localInput.empty(); }

uint8_t FakePlatform::localReadKey() {
    while (localInput.empty()) idle();
    uint8_t k = localInput.front();
    localInput.pop_front();
    return k;
}

int FakePlatform::readConsoleLine(Text& line, int capacity) { return consoleReadLine(*this, line, capacity); }

void FakePlatform::present() { ++presentCalls; }

std::vector<FakeInterruptCall> FakePlatform::callsTo(uint8_t vector) const {
    std::vector<FakeInterruptCall> out;
    for (const auto& c : calls)
        if (c.vector == vector) out.push_back(c);
    return out;
}

std::vector<FakeInterruptCall> FakePlatform::serialCalls(uint8_t function) const {
    std::vector<FakeInterruptCall> out;
    for (const auto& c : calls)
        if (c.vector == 0x14 && c.in.ah() == function) out.push_back(c);
    return out;
}

// Answers by the function in AH, in the manner of a FOSSIL driver. Functions that change nothing
// here leave the registers as they came.
void FakePlatform::serialService(Regs& r) {
    switch (r.ah()) {
    case 0x04: r.ax = driverPresent ? 0x1954 : 0; break;
    case 0x0B:  // transmit without waiting: AX 1 when queued
        if (!transmitFull) sent.push_back(static_cast<char>(r.al()));
        r.ax = transmitFull ? 0 : 1;
        break;
    case 0x19:  // transmit block: CX bytes at ES:DI, AX the count taken
        // A block is taken whole or not at all; there is no partial count, so a program's handling
        // of a short transmit is not exercised.
        if (!transmitFull && r.buffer != nullptr) sent.append(reinterpret_cast<const char*>(r.buffer), r.cx);
        r.ax = transmitFull ? 0 : r.cx;
        break;
    case 0x03: {
        // AH 1 says a byte is waiting and AL 80h says carrier is up; with both, AX is 0180h.
        uint8_t ah = linkInput.empty() ? 0 : 1;
        uint8_t al = carrier ? 0x80 : 0;
        r.ax = static_cast<uint16_t>((ah << 8) | al);
        break;
    }
    // Blocks as the real call does, by idling until a script step delivers link bytes. The byte
    // lands in AL with AH zero.
    case 0x02:
        while (linkInput.empty()) idle();
        r.ax = linkInput.front();
        linkInput.pop_front();
        break;
    case 0x06:
        // Lowering DTR hangs up only if dtrDropsCarrier is set, so a test can also play a line
        // that stays up.
        if (r.al() == 0 && dtrDropsCarrier) carrier = false;
        break;
    case 0x0A: linkInput.clear(); break;
    default: break;  // 00h line, 05h close, 09h purge output, 0Fh flow control
    }
}

void FakePlatform::interrupt(uint8_t vector, Regs& regs) {
    // Recorded before it is answered, since idle() below may run an action that makes further
    // calls; the list thus keeps the order in which calls began.
    calls.push_back(FakeInterruptCall{vector, regs});
    switch (vector) {
    case 0x10:
        if (regs.ah() == 0x01) console.cursorShape = regs.cx;
        break;
    case 0x14: serialService(regs); break;
    case 0x21:
        // Only these exact AX values are answered. The detection calls set AL alone, and another
        // value leaves the registers untouched.
        if (regs.ax == 0x2B01) regs.setAl(desqviewAl);
        else if (regs.ax == 0xE400) regs.setAl(doubleDosAl);
        else if (regs.ax == 0x3001) regs.setAl(dosMajorVersion);
        else if (regs.ax == 0xEE01) { ++timeSlices; idle(); }
        break;
    case 0x2F:
        if (regs.ax == 0x1600) regs.setAl(windowsAl);
        else if (regs.ax == 0x7A00) regs.setAl(ipxAl);
        else if (regs.ax == 0x1680) { ++timeSlices; idle(); }
        break;
    case 0x15:
        if (regs.ax == 0x1000) { ++timeSlices; idle(); }
        break;
    case 0x28:
    case 0x7A:
        ++timeSlices;
        idle();
        break;
    default: break;
    }
}

// Resets state kept outside any FakePlatform, so one test's screen, door state or exit handler
// does not carry into the next. Scripts and recorded calls are not touched.
void resetProgramState() {
    console.reset();
    resetLocalScreen();
    resetDoorState();
    resetExitHandler();
}
