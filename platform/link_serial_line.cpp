/*
 * Forwards each serial-line call straight to termios or ioctl, keeping no state, so one shared
 * object serves every descriptor.
 */
#include "platform/link_serial_line.h"

#include <sys/ioctl.h>

namespace {

class SystemSerialLine : public SerialLine {
public:
    int getAttributes(int fd, termios& t) override { return tcgetattr(fd, &t); }
    int setAttributes(int fd, const termios& t) override { return tcsetattr(fd, TCSANOW, &t); }
    int modemLines(int fd, int& bits) override { return ioctl(fd, TIOCMGET, &bits); }
    // Only the bits given are dropped; the other modem lines keep their state.
    int clearModemLines(int fd, int bits) override { return ioctl(fd, TIOCMBIC, &bits); }
    int setModemLines(int fd, int bits) override { return ioctl(fd, TIOCMBIS, &bits); }
    int discard(int fd, int queue) override { return tcflush(fd, queue); }
};

}  // namespace

SerialLine& systemSerialLine() {
    static SystemSerialLine line;
    return line;
}
