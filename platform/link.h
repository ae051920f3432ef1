// Link: the caller's link as the door drives it. This is the door's stand-in
// for the resident serial driver: one typed call per driver operation, with
// the meaning the driver gives it. serial/fossil_port.cpp keeps the door's
// operation names over these calls; PosixLink (posix_link.h) serves them on Linux, the tests'
// FakeLink records them.
//
// The second part is the polling face the platform's waits use: the
// descriptor to poll, the events, the bytes already buffered, and the pump
// that writes out and reads in while the program waits.
#pragma once

#include <cstdint>

#include "platform/link_setting.h"

// The line settings of a serial line. Applied only where a link has a line
// (a serial device); every other link takes them and ignores them.
struct LineSettings {
    enum class Parity : uint8_t { none, odd, even };
    uint32_t speed = 0;      // bits per second; 0: the line stays as it is set
    uint8_t dataBits = 8;    // 5 to 8
    Parity parity = Parity::none;
    uint8_t stopBits = 1;    // 1 or 2
};

// The link's status, each bit of the driver's status word by name.
struct LinkStatus {
    bool dataReady = false;      // a received byte waits
    bool carrier = false;        // the caller is there
    bool transmitRoom = false;   // the transmit buffer takes a byte
    bool transmitEmpty = false;  // the transmit buffer is empty
};

class Link {
public:
    virtual ~Link() = default;

    // --- the driver's operations -------------------------------------------
    // The driver's port check: opens port (0 for the first serial port).
    // True when the link is there and the driver serves it.
    virtual bool openPort(uint16_t port) = 0;
    virtual void setLine(const LineSettings& settings) = 0;
    virtual void setFlowControl(bool on) = 0;  // RTS/CTS
    virtual void purgeInput() = 0;
    virtual void purgeOutput() = 0;
    // Queues one byte without waiting for the caller; false when refused.
    virtual bool send(uint8_t byte) = 0;
    // Queues a block; returns how many of the bytes it took.
    virtual uint16_t sendBlock(const uint8_t* bytes, uint16_t count) = 0;
    virtual LinkStatus status() = 0;
    // Waits for a received byte as long as the caller is there; 0 when gone.
    virtual uint8_t receive() = 0;
    // Lowering DTR drops the caller.
    virtual void setDtr(bool raise) = 0;
    // Whether the caller's terminal is still in use when DTR is lowered: a
    // terminal or pipe the board handed over (the door only lets it go), or a
    // socket (the caller's client goes on showing the end of the call); not a
    // modem line, whose caller is gone with the carrier.
    virtual bool lineOutlivesHangUp() const { return false; }
    virtual void close() = 0;

    // --- the polling face of the platform's waits ------------------------
    // Descriptor to poll for the caller's input, -1 when no link is open.
    virtual int inputDescriptor() const = 0;
    // Events to poll it for (POLLIN, plus POLLOUT while output is pending).
    virtual short pollEvents() const = 0;
    // Caller bytes already read in: a wait for input ends at once, as poll()
    // would not report them again.
    virtual bool inputBuffered() const = 0;
    // Writes out what the link takes now and reads what is waiting; never blocks.
    virtual void pump() = 0;
    // Writes out what the link takes now, and nothing else; never blocks.
    virtual void writePending() { pump(); }
    // Program end: writes out what is buffered (bounded wait), restores modes.
    virtual void shutdown() = 0;
    // "/H<n>": descriptor fd is the caller's link, whatever the environment
    // says; -1 takes the override back.
    virtual void setHandleOverride(int fd) = 0;
    // Why the last openPort failed, naming the setting and the system's
    // reason ("ORVO_LINK1=device:/dev/ttyS9: No such file or directory");
    // empty when the link does not say.
    virtual const char* failureReason() const { return ""; }
    // The caller's terminal type as the link knows it (the name a telnet
    // client gave, or TERM of the terminal line the door was started on);
    // empty while it is not known.
    virtual const char* terminalType() const { return ""; }
    // What kind of link the open one is, as its setting named it; false
    // while none is open.
    virtual bool openedKind(LinkSetting::Kind& /*kind*/) const { return false; }
};

// What a link does while its transmit buffer is full and the caller is
// there: it waits for the caller to take bytes, and between its waits it
// calls the handler the door set. The handler may end the program (the
// caller's time is up, or the caller has taken nothing for too long); it is
// told whether this is a fresh start of the stall (the first call of a wait,
// or the caller took bytes since the last call) and returns how long the
// link may wait before it calls again. Without a handler the link waits on
// for as long as the caller is there.
using OutputWaitHandler = uint32_t (*)(bool freshStall);
void setOutputWaitHandler(OutputWaitHandler handler);
OutputWaitHandler outputWaitHandler();
