// The platform interface: everything the door needs from the machine it runs
// on. The door above this layer is written against the PC it was designed for
// (a text console, a keyboard with scan codes, a clock, a speaker, software
// interrupts for the serial driver and the multitaskers); this interface
// provides those services. PosixPlatform serves them on Linux, FakePlatform
// scripts them for tests.
//
// The local console itself (cell buffer, attribute, window, cursor, text
// writer) is an in-memory model shared by both, see console.h.
#pragma once

#include <cstdint>

#include "door/door_state.h"
#include "support/short_string.h"

// Processor registers as passed to and returned from a software interrupt.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    // ES:DI: the buffer of the functions that take one (transmit block).
    const uint8_t* buffer = nullptr;

    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
    void setAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx & 0xFF); }
};

class Platform {
public:
    virtual ~Platform() = default;

    // Clock: the local time of day.
    virtual ClockTime clockNow() = 0;
    // Waits ms milliseconds. The link's transmit buffer is written out and the
    // sysop's terminal redrawn while waiting.
    virtual void delayMs(unsigned ms) = 0;
    // A speaker tone of hz for ms milliseconds (the timing is kept).
    virtual void tone(unsigned hz, unsigned ms) = 0;

    // Local keyboard, PC style: an extended key reads as 0, then its scan code.
    virtual bool localKeyPressed() = 0;
    virtual uint8_t localReadKey() = 0;

    // The console's line input with echo, ended by Enter. Returns 0 or a
    // run-time error number.
    virtual int readConsoleLine(Text& line, int capacity) = 0;

    // A software interrupt: 10h (cursor shape), 14h (serial driver),
    // 15h, 21h, 28h, 2Fh, 7Ah (multitasker probes and time slices).
    virtual void interrupt(uint8_t vector, Regs& regs) = 0;

    // Blocks until a local key or a caller byte may be waiting, or maxMs
    // passes. The link's transmit buffer is written out and the sysop's
    // terminal redrawn first. This is where an idle door really waits.
    virtual void waitForInput(unsigned maxMs) = 0;

    // Redraws what changed of the local console on the sysop's terminal.
    virtual void present() = 0;
};

// The platform in use. Set once by main() (or by a test) before anything else.
// Inline over the one pointer: every byte for the caller goes through it.
extern Platform* platformInUse;
[[noreturn]] void noPlatformInstalled();
inline Platform& platform() {
    if (!platformInUse) noPlatformInstalled();
    return *platformInUse;
}
Platform* currentPlatform();  // null when none is installed
void setPlatform(Platform* p);
