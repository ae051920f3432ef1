// FakePlatform: a scripted platform for tests (and the fuzz targets and
// benchmarks that run the door's code on it). Not part of the program.
//
// - Local keys and caller bytes arrive in chosen chunks: the script is a list
//   of steps, and each idle wait (a time slice, a delay) lets the next step
//   happen. Keys can also be queued at once.
// - The clock is settable and moves only when a test or a delay moves it.
// - The caller's link is a FakeLink (fake_link.h): it records each call by
//   name, captures what is sent, and reports carrier as the test says.
// - The multitasker probes answer as the test sets them.
// - The local console (console.h) is the inspectable 80x25 cell buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/fake_link.h"

class FakePlatform : public Platform {
public:
    struct Step {
        enum Kind { localKeys, linkBytes, advanceMs, dropCarrier, action } kind;
        std::string bytes;
        unsigned ms = 0;
        std::function<void()> fn;
    };

    FakePlatform();
    ~FakePlatform() override;

    // --- script -------------------------------------------------------
    // Each idle wait performs the next step. Keys are PC key codes: extended
    // keys as "\0" followed by the scan code.
    FakePlatform& thenKeys(std::string keys);
    FakePlatform& thenLink(std::string bytes);
    FakePlatform& thenWait(unsigned ms);
    FakePlatform& thenDropCarrier();
    FakePlatform& thenDo(std::function<void()> fn);
    // Queue input now, without a step.
    void pushKeys(const std::string& keys);
    void pushLink(const std::string& bytes);

    // An idle wait with nothing left in the script and no input pending counts
    // up; past this many the fake throws (a test that would hang fails instead).
    unsigned maxIdleWithoutInput = 100000;

    // --- clock --------------------------------------------------------
    void setClock(int hour, int minute, int second = 0, int hundredths = 0);
    void advanceMs(unsigned ms);
    // Milliseconds since midnight, wrapping at 24 hours.
    uint64_t nowMs = 12 * 3600 * 1000ull;
    // The monotonic clock: moves with advanceMs (not with setClock).
    uint64_t elapsed = 0;
    // Each idle wait moves the clock on by this much (0: the clock stands).
    unsigned idleAdvanceMs = 0;
    // A time slice or a wait for a caller byte that finds no script step
    // left sleeps its whole length: the clock moves on by it, as a door left
    // alone would find it after the sleep.
    bool slicesSleep = false;

    // --- the caller's link (FakeLink) ----------------------------------
    bool driverPresent = true;   // openPort finds the link
    bool carrier = true;         // carrier detect
    bool dtrDropsCarrier = true; // lowering DTR drops the carrier
    bool lineOutlivesHangUp = false;  // a board's terminal, not a modem line
    std::string terminalType;         // the caller's terminal type as the link knows it
    bool transmitFull = false;   // transmit buffer full: bytes are refused
    // A caller who has stopped reading: a send waits for room as the real
    // link does, calling the output wait handler between its waits, each
    // wait moving the clock on by what the handler gave. Without a handler
    // the bytes are refused.
    bool callerStalled = false;
    // When not 0: the stalled caller takes the bytes of a send once its wait
    // has lasted that long (a slow reader); the next send waits afresh.
    uint64_t stalledCallerTakesAfterMs = 0;
    unsigned outputWaitCalls = 0;
    std::string sent;            // every byte the link accepted, in order
    std::deque<uint8_t> linkInput;
    int handleOverride = -1;     // as setHandleOverride left it

    // Every call of the link and of the probes and time slices, in order.
    std::vector<FakeCall> calls;
    std::vector<FakeCall> callsNamed(const std::string& name) const;
    std::vector<FakeCall> linkCalls() const;
    std::vector<std::string> linkCallNames() const;

    // --- multitasker probes ------------------------------------------
    // The environments whose probes answer (default: none).
    std::vector<Multitasker> answering;
    unsigned timeSlices = 0;     // time slices given away

    // --- local keyboard, tones, line input -------------------------
    std::deque<uint8_t> localInput;
    struct Tone { unsigned hz, ms; };
    std::vector<Tone> tones;
    unsigned idleCalls = 0;
    unsigned presentCalls = 0;

    // --- Platform -----------------------------------------------------
    ClockTime clockNow() override;
    uint64_t elapsedMs() override { return elapsed; }
    void delayMs(unsigned ms) override;
    void tone(unsigned hz, unsigned ms) override;
    bool localKeyPressed() override;
    uint8_t localReadKey() override;
    int readConsoleLine(Text& line, int capacity) override;
    Link& link() override { return link_; }
    bool multitaskerAnswers(Multitasker m) override;
    void releaseTimeSlice(unsigned maxMs) override;
    void present() override;
    void waitForInput(unsigned maxMs) override;
    void waitForCallerByte(unsigned maxMs) override;
    // Recorded as platform calls ("openAttachEndpoint" with its node in
    // `port`, "sessionHasNoCallerLink"); the fake has no watchers.
    void openAttachEndpoint(int node) override;
    void sessionHasNoCallerLink() override;

    // One idle wait: performs the next script step.
    void idle();

private:
    void sleepOrIdle(unsigned ms);
    FakeLink link_{*this};
    std::deque<Step> script_;
    unsigned emptyIdles_ = 0;
    Platform* previous_ = nullptr;
};

// Resets the console, the local screen emulator, the door records and the exit handler, so each test
// starts as a fresh program does.
void resetProgramState();
