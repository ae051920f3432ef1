// The link driver: this door's stand-in for the resident serial driver.
//
// Interrupt 14h of the platform lands in service(): the driver function in AH,
// the port in DX, results in AX, as the FOSSIL interface defines them. Which
// link a port number means (standard input/output, an inherited descriptor, a
// serial device, a loopback listener; raw or telnet) is the driver's own
// configuration, read from the environment; setHandleOverride() ("/H<n>")
// overrides it.
//
// The platform's waits call pump() and poll inputDescriptor(), so the
// transmit buffer is written out and the caller's bytes read in while the
// program waits; nothing else touches the link.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class LinkDriver {
public:
    virtual ~LinkDriver() = default;
    virtual void service(Regs& regs) = 0;
    // Descriptor to poll for the caller's input, -1 when no link is open.
    virtual int inputDescriptor() const = 0;
    // Events to poll it for (POLLIN, plus POLLOUT while output is pending).
    virtual short pollEvents() const = 0;
    // Caller bytes already read into the receive buffer: a wait for input
    // ends at once, as poll() would not report them again.
    virtual bool inputBuffered() const = 0;
    // Writes out what the link takes now and reads what is waiting; never blocks.
    virtual void pump() = 0;
    // Program end: writes out what is buffered (bounded wait), restores modes.
    virtual void shutdown() = 0;
    virtual void setHandleOverride(int fd) = 0;
};

// The driver in use by the POSIX platform.
LinkDriver& linkDriver();
