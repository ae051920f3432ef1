// The platform interface: everything the door needs from the machine it runs
// on. The door above this layer is written against the PC it was designed for
// (a text console, a keyboard with scan codes, a clock, a speaker, a serial
// driver, multitaskers to give idle time to); this interface provides those
// services as plain calls. PosixPlatform serves them on Linux; the tests'
// FakePlatform (tests/harness/) scripts them.
//
// The local console itself (cell buffer, attribute, window, cursor, text
// writer, cursor shape) is an in-memory model shared by both, see console.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock_time.h"
#include "platform/link.h"
#include "support/short_string.h"

// The multitasking environments the door looks for, each with its own probe
// on the PC. On Linux none of them answers.
enum class Multitasker : uint8_t { desqview, doubleDos, windowsEnhanced, os2, ipxShell };

class Platform {
public:
    virtual ~Platform() = default;

    // Clock: the local time of day.
    virtual ClockTime clockNow() = 0;
    // Milliseconds on the monotonic clock, for bounded waits: elapsed time
    // that a change of the time of day never bends (the system's own clock
    // unless a platform scripts it).
    virtual uint64_t elapsedMs();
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

    // The caller's link (the serial driver's operations).
    virtual Link& link() = 0;

    // Whether the multitasking environment m is there: the probe of m.
    virtual bool multitaskerAnswers(Multitasker m) = 0;
    // Gives the rest of the time slice away: the idle call. On Linux this is
    // the door's one wait: it sleeps until something the door has to act on
    // comes (a local key, a caller byte, the caller hanging up, a signal) or
    // maxMs pass, the next moment the door's own clock work is due. With
    // maxMs 0 it serves the link and the sysop's terminal and returns.
    virtual void releaseTimeSlice(unsigned maxMs) = 0;

    // Blocks until a local key or a caller byte may be waiting, or maxMs
    // passes. The link's transmit buffer is written out and the sysop's
    // terminal redrawn first.
    virtual void waitForInput(unsigned maxMs) = 0;
    // The same for a caller byte alone: a local key does not end it.
    virtual void waitForCallerByte(unsigned maxMs) = 0;

    // Redraws what changed of the local console on the sysop's terminal.
    virtual void present() = 0;

    // True once after the caller's screen was lost (the program was stopped
    // and continued on the caller's terminal line): the door draws it again.
    virtual bool takeCallerRepaint() { return false; }

    // A run-time error report (one line, without its line end) before it is
    // written on the local console: a platform that shows the console nowhere
    // reports it elsewhere too (standard error) and returns true, and the
    // console's plain-text copy then leaves it out.
    virtual bool reportRuntimeErrorElsewhere(const char* /*report*/, size_t /*length*/) { return false; }

    // Opens the node's endpoint for watchers (`orvo --attach`) once the node
    // is settled; a platform without watchers does nothing. A failure is the
    // platform's to report: the door goes on without watchers.
    virtual void openAttachEndpoint(int node) = 0;
    // The session turned out to have no caller link (a local session, or a
    // handle that is no open descriptor): what the platform kept free for a
    // link that might have come is the sysop's now.
    virtual void sessionHasNoCallerLink() = 0;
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
