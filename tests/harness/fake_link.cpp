/*
 * Answers the door's link calls from the public fields of the FakePlatform it belongs to and keeps
 * no state of its own. A call that is recorded goes into the shared list before it acts, so a
 * refused send still shows up there. Waiting moves the scripted clock or runs script steps instead
 * of sleeping.
 */
#include "tests/harness/fake_link.h"

#include "tests/harness/fake_platform.h"

// The reference points into the calls vector and holds only until the next call is recorded, so
// callers fill in the arguments at once, before any wait.
FakeCall& FakeLink::record(const char* name) {
    FakeCall c;
    c.name = name;
    c.onLink = true;
    world_.calls.push_back(c);
    return world_.calls.back();
}

bool FakeLink::openPort(uint16_t port) {
    record("openPort").port = port;
    return world_.driverPresent;
}

void FakeLink::setLine(const LineSettings& settings) { record("setLine").line = settings; }

void FakeLink::setFlowControl(bool on) { record("setFlowControl").on = on; }

void FakeLink::purgeInput() {
    record("purgeInput");
    world_.linkInput.clear();
}

void FakeLink::purgeOutput() { record("purgeOutput"); }

// A stalled caller: the waits for room go on until the handler ends the
// program (or no handler is set: refused).
bool FakeLink::waitedForRoom() {
    if (!world_.callerStalled) return true;
    bool fresh = true;
    uint64_t waited = 0;
    // The handler is fetched anew each round, so removing it during a wait ends the loop with a
    // refusal. With stalledCallerTakesAfterMs at 100 and a handler that gives 40, waited goes 40,
    // 80, 120 and the third round returns true.
    while (const OutputWaitHandler handler = outputWaitHandler()) {
        ++world_.outputWaitCalls;
        const uint32_t ms = handler(fresh);
        world_.advanceMs(ms);
        waited += ms;
        fresh = false;
        if (world_.stalledCallerTakesAfterMs != 0 && waited >= world_.stalledCallerTakesAfterMs) return true;
    }
    return false;
}

// Queued unless the transmit buffer is full.
bool FakeLink::send(uint8_t byte) {
    record("send").byte = byte;
    if (!waitedForRoom()) return false;
    if (world_.transmitFull) return false;
    world_.sent.push_back(static_cast<char>(byte));
    return true;
}

uint16_t FakeLink::sendBlock(const uint8_t* bytes, uint16_t count) {
    FakeCall& c = record("sendBlock");
    c.bytes = bytes;
    c.count = count;
    // Null bytes are refused before the wait, so the output wait handler is not called for them.
    if (bytes == nullptr || !waitedForRoom()) return 0;
    if (world_.transmitFull) return 0;
    world_.sent.append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

LinkStatus FakeLink::status() {
    record("status");
    LinkStatus s;
    s.dataReady = !world_.linkInput.empty();
    s.carrier = world_.carrier;
    s.transmitRoom = !world_.transmitFull;
    s.transmitEmpty = true;
    return s;
}

// Waits (idle steps of the script) until a byte comes.
uint8_t FakeLink::receive() {
    record("receive");
    while (world_.linkInput.empty()) world_.idle();
    const uint8_t b = world_.linkInput.front();
    world_.linkInput.pop_front();
    return b;
}

void FakeLink::setDtr(bool raise) {
    record("setDtr").on = raise;
    if (!raise && world_.dtrDropsCarrier) world_.carrier = false;
}

void FakeLink::close() { record("close"); }

bool FakeLink::inputBuffered() const { return !world_.linkInput.empty(); }

bool FakeLink::lineOutlivesHangUp() const { return world_.lineOutlivesHangUp; }

void FakeLink::setHandleOverride(int fd) {
    record("setHandleOverride").fd = fd;
    world_.handleOverride = fd;
}

const char* FakeLink::terminalType() const { return world_.terminalType.c_str(); }
