// SerialLine: the termios and modem-line calls the POSIX link makes on a
// terminal device. The system version calls the kernel; a test puts a fake in
// its place to check the calls a serial device would get.
#pragma once

#include <termios.h>

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Each returns 0, or -1 with errno set, like the system calls.
    virtual int getAttributes(int fd, termios& t) = 0;      // tcgetattr
    virtual int setAttributes(int fd, const termios& t) = 0; // tcsetattr, at once
    virtual int modemLines(int fd, int& bits) = 0;            // TIOCMGET
    virtual int clearModemLines(int fd, int bits) = 0;        // TIOCMBIC
    virtual int setModemLines(int fd, int bits) = 0;          // TIOCMBIS
    virtual int discard(int fd, int queue) = 0;               // tcflush
};

SerialLine& systemSerialLine();
