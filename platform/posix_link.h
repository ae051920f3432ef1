// PosixLink: the caller's link on Linux. It serves the driver's operations
// (link.h) over one of four links, chosen per port from the environment
// (link_setting.h): standard input/output, an inherited descriptor, a serial
// device, a loopback listener; the handle override ("/H<n>") beats them all.
//
// Output goes into a fixed transmit ring, written out with non-blocking
// writes when the program waits and when the ring fills; input is read in
// blocks (one read for what is waiting) into a receive ring, refilled once
// it is empty. The link never polls: where it would block it asks the
// platform's one wait (LinkWaits) for its descriptors. Constructing the link
// touches no descriptor.
#pragma once

#include <termios.h>

#include <cstdint>

#include "platform/link.h"
#include "platform/link_ring.h"
#include "platform/link_serial_line.h"
#include "platform/link_wait.h"
#include "platform/link_setting.h"
#include "support/telnet.h"
#include "platform/unique_fd.h"

// What the link tells the one who owns it (the POSIX platform), each a plain
// report of what it did: the door's standard input/output become the
// caller's link (the sysop's view leaves them), the link will be elsewhere
// (standard input/output are the sysop's), a listener waits for its caller
// on a loopback port (the owner shows where), a caller link has opened (the
// plain-text copy stops). Where the link waits it asks its LinkWaits
// (link_wait.h), never polls on its own.
class LinkOwner {
public:
    virtual void stdioTakenByLink() = 0;
    virtual void linkNotOnStdio() = 0;
    virtual void awaitingCaller(uint16_t tcpPort) = 0;
    virtual void callerLinkOpened() = 0;

protected:
    ~LinkOwner() = default;
};

class PosixLink : public Link {
public:
    explicit PosixLink(SerialLine& line = systemSerialLine(), LinkOwner* owner = nullptr,
                       LinkWaits& waits = linkAloneWaits());
    ~PosixLink() override;
    PosixLink(const PosixLink&) = delete;
    PosixLink& operator=(const PosixLink&) = delete;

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

    int inputDescriptor() const override;
    short pollEvents() const override;
    bool inputBuffered() const override;
    bool lineOutlivesHangUp() const override { return connected_ && !device_; }
    void pump() override;
    void writePending() override {
        if (connected_) writeOut();
    }
    void shutdown() override;
    void setHandleOverride(int fd) override { overrideFd_ = fd; }
    const char* failureReason() const override { return failure_; }
    const char* terminalType() const override;
    bool openedKind(LinkSetting::Kind& kind) const override {
        kind = openedKind_;
        return connected_;
    }

    // The caller's carrier shows on modem lines only (a serial line): no
    // poll() reports its loss, so a wait must come back to look.
    bool carrierOnModemLines() const { return connected_ && device_; }
    // The caller is on a terminal line whose modes the link set.
    bool onTerminalLine() const { return connected_ && termiosSaved_; }

    // Flush bound of close and program end.
    static constexpr int closeFlushMs = 2000;
    static constexpr size_t transmitSize = 256 * 1024;
    static constexpr size_t receiveSize = 16 * 1024;

private:
    bool openSetting(const LinkSetting& s);
    void fail(const char* origin, const char* reason);
    bool openStdio(int readFd, int writeFd);
    bool openDescriptors(int readFd, int writeFd);
    bool openDevice(const char* path);
    bool acceptCaller(uint16_t tcpPort);
    void makeRaw(int fd);
    void releaseLink();

    // The status from what the link holds, without touching the descriptors.
    LinkStatus heldStatus();
    bool queue(const uint8_t* p, size_t n);

    bool carrier();
    void refill();
    void readIn();
    void writeOut();
    void handleEvents(short revents);
    void waitLink(short events, int ms);
    bool flushFor(int ms);
    void lose() { connected_ = false; tx_.clear(); }

    SerialLine& line_;
    LinkOwner* owner_;
    LinkWaits& waits_;
    int overrideFd_ = -1;
    LinkSetting::Kind openedKind_ = LinkSetting::Kind::stdio;  // of the link open now
    char failure_[400] = {};
    int openErrno_ = 0;  // the system's reason of the last open that failed

    bool open_ = false;       // opened, until closed
    bool connected_ = false;  // the caller is there
    int readFd_ = -1, writeFd_ = -1;
    UniqueFd owned_;          // opened by the link (device, accepted caller)
    bool socket_ = false;     // write descriptor is a socket
    bool device_ = false;     // a serial device: line settings and modem lines
    bool sameFd_ = false;     // reads and writes on one open file
    bool termiosSaved_ = false;
    termios savedTermios_{};
    int savedReadFlags_ = -1, savedWriteFlags_ = -1;
    bool telnet_ = false;
    TelnetCodec codec_;
    ByteRing<transmitSize> tx_;
    ByteRing<receiveSize> rx_;
};
