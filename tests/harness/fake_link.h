// FakeLink: the caller's link of the FakePlatform. Each call is recorded by
// name with its arguments, in one list with the platform's own calls; the
// answers come from the fake's scripted world (caller bytes, carrier, what
// the driver takes), see fake_platform.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/link.h"
#include "platform/platform.h"

// One recorded call of the fake platform or its link.
struct FakeCall {
    std::string name;        // the member called: "openPort", "setLine", "send", ...
    bool onLink = false;     // a call of the link (else of the platform)
    uint16_t port = 0;       // openPort; the node of openAttachEndpoint
    LineSettings line;       // setLine
    bool on = false;         // setFlowControl, setDtr
    uint8_t byte = 0;        // send
    const uint8_t* bytes = nullptr;  // sendBlock
    uint16_t count = 0;      // sendBlock
    int fd = -1;             // setHandleOverride
    unsigned ms = 0;         // releaseTimeSlice, waitForCallerByte: the longest it may last
    Multitasker multitasker = Multitasker::desqview;  // multitaskerAnswers
};

class FakePlatform;

class FakeLink : public Link {
public:
    explicit FakeLink(FakePlatform& world) : world_(world) {}

    bool openPort(uint16_t port) override;
    void setLine(const LineSettings& settings) override;
    void setFlowControl(bool on) override;
    void purgeInput() override;
    void purgeOutput() override;
    bool send(uint8_t byte) override;
    uint16_t sendBlock(const uint8_t* bytes, uint16_t count) override;
    LinkStatus status() override;
    uint8_t receive() override;
    void setDtr(bool raise) override;
    void close() override;

    // The polling face: the fake platform's waits do not poll.
    int inputDescriptor() const override { return -1; }
    short pollEvents() const override { return 0; }
    bool inputBuffered() const override;
    bool lineOutlivesHangUp() const override;
    void pump() override {}
    void shutdown() override {}
    void setHandleOverride(int fd) override;
    const char* terminalType() const override;

private:
    FakeCall& record(const char* name);
    bool waitedForRoom();
    FakePlatform& world_;
};
