#include "platform/link_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix_platform.h"

namespace {

constexpr uint16_t driverSignature = 0x1954;
constexpr short hangUpEvents = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;
constexpr int waitSliceMs = 100;  // re-checks of the signals while a wait lasts
constexpr size_t readChunk = 4096;

long monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// A decimal number in [0, limit], all of the text.
bool parseNumber(const char* s, long limit, long& out) {
    if (*s == '\0') return false;
    long v = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') return false;
        v = v * 10 + (*s - '0');
        if (v > limit) return false;
    }
    out = v;
    return true;
}

bool startsWith(const char* s, const char* prefix, const char*& rest) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(s, prefix, n) != 0) return false;
    rest = s + n;
    return true;
}

// ORVO_<name><n> for COM port n, else ORVO_<name>.
const char* portVariable(const char* name, unsigned comPort) {
    char key[32];
    std::snprintf(key, sizeof key, "ORVO_%s%u", name, comPort);
    if (const char* v = std::getenv(key)) return v;
    std::snprintf(key, sizeof key, "ORVO_%s", name);
    return std::getenv(key);
}

speed_t speedOfCode(uint8_t lineByte) {
    static const speed_t speeds[8] = {B19200, B38400, B300, B600, B1200, B2400, B4800, B9600};
    return speeds[(lineByte >> 5) & 0x07];
}

// The COM port number (1 for the first port) of a driver port.
unsigned comPortOf(uint16_t port) { return (port + 1u) & 0xFFu; }

bool retryable(int err) { return err == EINTR; }
bool wouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

bool parseLinkSetting(const char* text, LinkSetting& out) {
    LinkSetting s;
    const char* rest = nullptr;
    long n = 0;
    if (std::strcmp(text, "stdio") == 0) {
        s.kind = LinkSetting::Kind::stdio;
    } else if (startsWith(text, "fd:", rest) && parseNumber(rest, 65535, n)) {
        s.kind = LinkSetting::Kind::descriptor;
        s.fd = static_cast<int>(n);
    } else if (startsWith(text, "listen:", rest) && parseNumber(rest, 65535, n) && n > 0) {
        s.kind = LinkSetting::Kind::listener;
        s.tcpPort = static_cast<uint16_t>(n);
        s.telnet = true;
    } else if (startsWith(text, "device:", rest) && *rest != '\0' && std::strlen(rest) < sizeof s.path) {
        s.kind = LinkSetting::Kind::device;
        std::strcpy(s.path, rest);
    } else {
        return false;
    }
    out = s;
    return true;
}

bool telnetFromEnvironment(uint16_t port, bool byDefault, bool& telnet) {
    telnet = byDefault;
    const char* t = portVariable("TELNET", comPortOf(port));
    if (t == nullptr) return true;
    if (std::strcmp(t, "0") == 0) telnet = false;
    else if (std::strcmp(t, "1") == 0) telnet = true;
    else return false;
    return true;
}

bool linkSettingFromEnvironment(uint16_t port, LinkSetting& out) {
    LinkSetting s;
    if (const char* link = portVariable("LINK", comPortOf(port))) {
        if (!parseLinkSetting(link, s)) return false;
    }
    if (!telnetFromEnvironment(port, s.telnet, s.telnet)) return false;
    out = s;
    return true;
}

PosixLinkDriver::PosixLinkDriver(SerialLine& line) : line_(line) {}

PosixLinkDriver::~PosixLinkDriver() { shutdown(); }

// --- the driver functions ----------------------------------------------------

void PosixLinkDriver::service(Regs& r) {
    switch (r.ah()) {
    case 0x00: setLine(r.al()); r.ax = statusBits(); break;
    case 0x02: r.ax = receive(); break;
    case 0x03: r.ax = status(); break;
    case 0x04: r.ax = initialise(r.dx); break;
    case 0x05: closeLink(); break;
    case 0x06: setDtr(r.al() != 0); break;
    case 0x09: tx_.clear(); if (device_) line_.discard(writeFd_, TCOFLUSH); break;
    case 0x0A: rx_.clear(); if (device_) line_.discard(readFd_, TCIFLUSH); break;
    case 0x0B: r.ax = transmit(r.al()) ? 1 : 0; break;
    case 0x0F: setFlowControl((r.al() & 0x02) != 0); break;
    case 0x19: r.ax = transmitBlock(r.buffer, r.cx); break;
    default: break;
    }
}

uint16_t PosixLinkDriver::initialise(uint16_t port) {
    if (open_) return driverSignature;
    LinkSetting s;
    if (overrideFd_ >= 0) {
        s.kind = LinkSetting::Kind::descriptor;
        s.fd = overrideFd_;
        if (!telnetFromEnvironment(port, false, s.telnet)) return 0;
    } else if (!linkSettingFromEnvironment(port, s)) {
        return 0;
    }
    if (!openLink(s)) return 0;
    callerLinkOpened();
    open_ = connected_ = true;
    telnet_ = s.telnet;
    codec_ = TelnetCodec{};
    tx_.clear();
    rx_.clear();
    if (telnet_ && s.kind == LinkSetting::Kind::listener) {
        uint8_t offer[12];
        queue(offer, telnetOffer(codec_, offer));
        flushFor(closeFlushMs);
    }
    return driverSignature;
}

bool PosixLinkDriver::openLink(const LinkSetting& s) {
    switch (s.kind) {
    case LinkSetting::Kind::stdio: return openStdio(STDIN_FILENO, STDOUT_FILENO);
    case LinkSetting::Kind::descriptor:
        if (s.fd == STDIN_FILENO || s.fd == STDOUT_FILENO) return openStdio(s.fd, s.fd);
        return openDescriptors(s.fd, s.fd);
    case LinkSetting::Kind::device: return openDevice(s.path);
    case LinkSetting::Kind::listener: return acceptCaller(s.tcpPort);
    }
    return false;
}

// The terminal the door was started from becomes the caller's: the sysop's
// view leaves it first, so the modes the platform hands back are the ones
// kept here and restored at the end.
bool PosixLinkDriver::openStdio(int readFd, int writeFd) {
    if (fcntl(readFd, F_GETFL) < 0 || fcntl(writeFd, F_GETFL) < 0) return false;
    releaseStdioForLink();
    return openDescriptors(readFd, writeFd);
}

// Takes over a read and a write descriptor: non-blocking, a terminal in raw
// mode. The modes in force before are kept for closeLink().
bool PosixLinkDriver::openDescriptors(int readFd, int writeFd) {
    const int readFlags = fcntl(readFd, F_GETFL);
    const int writeFlags = fcntl(writeFd, F_GETFL);
    if (readFlags < 0 || writeFlags < 0) return false;
    struct stat rs{}, ws{};
    if (fstat(readFd, &rs) != 0 || fstat(writeFd, &ws) != 0) return false;
    readFd_ = readFd;
    writeFd_ = writeFd;
    savedReadFlags_ = readFlags;
    savedWriteFlags_ = writeFlags;
    sameFd_ = readFd == writeFd || (rs.st_dev == ws.st_dev && rs.st_ino == ws.st_ino);
    socket_ = S_ISSOCK(ws.st_mode);
    fcntl(readFd, F_SETFL, readFlags | O_NONBLOCK);
    if (writeFd != readFd) fcntl(writeFd, F_SETFL, writeFlags | O_NONBLOCK);
    makeRaw(readFd);
    return true;
}

void PosixLinkDriver::makeRaw(int fd) {
    termios t{};
    if (line_.getAttributes(fd, t) != 0) return;  // not a terminal
    savedTermios_ = t;
    termiosSaved_ = true;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    line_.setAttributes(fd, t);
}

bool PosixLinkDriver::openDevice(const char* path) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios probe{};
    if (line_.getAttributes(fd, probe) != 0 || !openDescriptors(fd, fd)) {
        ::close(fd);
        return false;
    }
    ownsFd_ = true;
    device_ = true;
    savedReadFlags_ = savedWriteFlags_ = -1;  // our own descriptor: nothing to hand back
    line_.setModemLines(fd, TIOCM_DTR | TIOCM_RTS);
    return true;
}

// Waits for one TCP caller on 127.0.0.1:tcpPort. Gives up on a hang-up or
// termination signal.
bool PosixLinkDriver::acceptCaller(uint16_t tcpPort) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(tcpPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int caller = -1;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listener, 1) == 0) {
        while (caller < 0 && !hangupSignalled && !terminateSignal) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, waitSliceMs) > 0)
                caller = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
    }
    ::close(listener);
    if (caller < 0) return false;
    if (!openDescriptors(caller, caller)) {
        ::close(caller);
        return false;
    }
    ownsFd_ = true;
    savedReadFlags_ = savedWriteFlags_ = -1;
    return true;
}

// Deinitialise: what is buffered goes out (bounded), the modes come back,
// what the driver opened is closed.
void PosixLinkDriver::closeLink() {
    if (!open_) return;
    if (connected_) flushFor(closeFlushMs);
    releaseLink();
    open_ = false;
    tx_.clear();
    rx_.clear();
}

// Gives the descriptors back as they were found (or closes our own).
void PosixLinkDriver::releaseLink() {
    connected_ = false;
    if (readFd_ < 0) return;
    if (termiosSaved_) line_.setAttributes(readFd_, savedTermios_);
    termiosSaved_ = false;
    if (ownsFd_) {
        ::close(readFd_);
    } else {
        if (savedReadFlags_ >= 0) fcntl(readFd_, F_SETFL, savedReadFlags_);
        if (writeFd_ != readFd_ && savedWriteFlags_ >= 0) fcntl(writeFd_, F_SETFL, savedWriteFlags_);
    }
    readFd_ = writeFd_ = -1;
    ownsFd_ = socket_ = device_ = sameFd_ = false;
    savedReadFlags_ = savedWriteFlags_ = -1;
}

void PosixLinkDriver::shutdown() { closeLink(); }

// Line parameters apply to a serial device only.
void PosixLinkDriver::setLine(uint8_t lineByte) {
    if (!device_) return;
    termios t{};
    if (line_.getAttributes(readFd_, t) != 0) return;
    cfsetispeed(&t, speedOfCode(lineByte));
    cfsetospeed(&t, speedOfCode(lineByte));
    static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[lineByte & 0x03];
    if (lineByte & 0x04) t.c_cflag |= CSTOPB;
    else t.c_cflag &= ~CSTOPB;
    t.c_cflag &= ~(PARENB | PARODD);
    switch (lineByte & 0x18) {
    case 0x08: t.c_cflag |= PARENB | PARODD; break;
    case 0x18: t.c_cflag |= PARENB; break;
    default: break;
    }
    t.c_cflag |= CREAD | CLOCAL;  // carrier is read from the modem lines, not by the kernel
    line_.setAttributes(readFd_, t);
}

void PosixLinkDriver::setFlowControl(bool on) {
    if (!device_) return;
    termios t{};
    if (line_.getAttributes(readFd_, t) != 0) return;
    if (on) t.c_cflag |= CRTSCTS;
    else t.c_cflag &= ~CRTSCTS;
    line_.setAttributes(readFd_, t);
}

// Lowering DTR drops the caller: a modem hangs up on a serial line, a socket
// is shut down, any other link is given up at once.
void PosixLinkDriver::setDtr(bool raise) {
    if (!open_ || readFd_ < 0) return;
    if (device_) {
        if (raise) line_.setModemLines(readFd_, TIOCM_DTR);
        else line_.clearModemLines(readFd_, TIOCM_DTR);
        return;
    }
    if (raise) return;
    if (socket_) ::shutdown(writeFd_, SHUT_RDWR);
    lose();
    releaseLink();
}

// --- status, receive, transmit ----------------------------------------------

bool PosixLinkDriver::carrier() {
    if (!connected_) return false;
    if (hangupSignalled) { lose(); return false; }
    if (device_) {
        int bits = 0;
        if (line_.modemLines(readFd_, bits) == 0 && (bits & TIOCM_CD) == 0) return false;
    }
    return true;
}

// AH: bit 0 data ready, bit 5 room to transmit, bit 6 transmit buffer empty.
// AL: bit 7 carrier detect, bit 3 always set.
// The look at the link reads only what poll() reports waiting: an idle door
// asks for the status on every pass, and a read that finds nothing is one
// system call per pass for nothing.
uint16_t PosixLinkDriver::status() {
    if (connected_) checkLine();
    return statusBits();
}

// The status word from what the driver holds, without touching the link.
uint16_t PosixLinkDriver::statusBits() {
    uint8_t ah = 0;
    if (!rx_.empty()) ah |= 0x01;
    if (!tx_.full()) ah |= 0x20;
    if (tx_.empty()) ah |= 0x40;
    const uint8_t al = static_cast<uint8_t>(0x08 | (carrier() ? 0x80 : 0x00));
    return static_cast<uint16_t>((ah << 8) | al);
}

// Waits for a byte, as long as the caller is there.
uint8_t PosixLinkDriver::receive() {
    while (rx_.empty() && carrier() && !terminateSignal) {
        readIn();
        if (rx_.empty() && connected_) waitLink(tx_.empty() ? POLLIN : POLLIN | POLLOUT, waitSliceMs);
    }
    return rx_.empty() ? 0 : rx_.take();
}

bool PosixLinkDriver::transmit(uint8_t byte) {
    // The common byte: no telnet doubling and room in the ring.
    if (connected_ && (!telnet_ || byte != telnet::IAC) && tx_.push(byte)) return true;
    uint8_t bytes[2] = {byte, 0};
    const size_t n = telnet_ ? telnetEncode(byte, bytes) : 1;
    return queue(bytes, n);
}

// Transmit block: the bytes are queued in pieces, each whole or not at all,
// under the rules of the single byte (a full ring is written out while the
// caller is there; nothing is dropped halfway through a telnet doubling).
// Returns how many of the caller's bytes were taken.
uint16_t PosixLinkDriver::transmitBlock(const uint8_t* p, uint16_t count) {
    if (p == nullptr) return 0;
    constexpr size_t piece = 2048;
    uint8_t encoded[2 * piece];
    size_t done = 0;
    while (done < count) {
        const size_t take = count - done < piece ? count - done : piece;
        const uint8_t* out = p + done;
        size_t length = take;
        if (telnet_) {
            length = 0;
            for (size_t i = 0; i < take; ++i) length += telnetEncode(p[done + i], encoded + length);
            out = encoded;
        }
        if (!queue(out, length)) break;
        done += take;
    }
    return static_cast<uint16_t>(done);
}

// Queues n bytes; a full ring is written out, waiting for the link to take it
// for as long as the caller is there.
bool PosixLinkDriver::queue(const uint8_t* p, size_t n) {
    while (tx_.room() < n) {
        if (!carrier() || terminateSignal) return false;
        writeOut();
        if (tx_.room() < n) waitLink(POLLOUT, waitSliceMs);
    }
    if (!connected_) return false;
    tx_.put(p, n);
    return true;
}

// --- the descriptors ----------------------------------------------------------

int PosixLinkDriver::inputDescriptor() const { return connected_ ? readFd_ : -1; }

short PosixLinkDriver::pollEvents() const {
    if (!connected_) return 0;
    // With the receive ring full, input would wake every wait at once.
    short events = rx_.room() > 0 ? static_cast<short>(POLLIN | POLLRDHUP) : static_cast<short>(POLLRDHUP);
    if (!tx_.empty() && sameFd_) events |= POLLOUT;
    return events;
}

bool PosixLinkDriver::inputBuffered() const { return connected_ && !rx_.empty(); }

void PosixLinkDriver::pump() {
    if (!connected_) return;
    writeOut();
    checkLine();  // reads what is waiting, sees a hang-up
}

// Looks at the link without waiting; a hang-up it reports ends the call.
void PosixLinkDriver::checkLine() {
    pollfd p{readFd_, static_cast<short>(POLLIN | POLLRDHUP), 0};
    if (poll(&p, 1, 0) > 0) handleEvents(p.revents);
}

void PosixLinkDriver::handleEvents(short revents) {
    if (revents & POLLIN) readIn();
    if (revents & POLLOUT) writeOut();
    if (!connected_ || !(revents & hangUpEvents)) return;
    readIn();  // what the caller sent before going stays readable
    lose();
}

// Polls the link (read side for input, write side for output) up to ms.
bool PosixLinkDriver::waitLink(short events, int ms) {
    // No interest in input while the receive ring is full: poll would not wait.
    const short in = rx_.room() > 0 ? static_cast<short>(POLLIN | POLLRDHUP) : static_cast<short>(POLLRDHUP);
    pollfd p[2] = {{readFd_, in, 0}, {writeFd_, POLLOUT, 0}};
    const nfds_t count = (events & POLLOUT) && !sameFd_ ? 2 : 1;
    if ((events & POLLOUT) && sameFd_) p[0].events |= POLLOUT;
    const int n = poll(p, count, ms);
    if (n <= 0) return false;
    handleEvents(p[0].revents);
    if (count == 2 && connected_) {
        if (p[1].revents & POLLOUT) writeOut();
        if (p[1].revents & (POLLERR | POLLHUP | POLLNVAL)) lose();
    }
    return true;
}

bool PosixLinkDriver::flushFor(int ms) {
    const long deadline = monotonicMs() + ms;
    while (connected_ && !tx_.empty()) {
        writeOut();
        const long left = deadline - monotonicMs();
        if (tx_.empty() || left <= 0) break;
        waitLink(POLLOUT, static_cast<int>(left < waitSliceMs ? left : waitSliceMs));
    }
    return tx_.empty();
}

void PosixLinkDriver::readIn() {
    uint8_t raw[readChunk];
    uint8_t decoded[readChunk];
    while (connected_ && rx_.room() > 0) {
        const size_t want = rx_.room() < readChunk ? rx_.room() : readChunk;
        const ssize_t n = ::read(readFd_, raw, want);
        if (n == 0) { lose(); return; }  // end of file: the caller is gone
        if (n < 0) {
            if (retryable(errno)) continue;
            if (!wouldBlock(errno)) lose();  // EIO (pty hung up), ECONNRESET, ...
            return;
        }
        if (!telnet_) {
            rx_.put(raw, static_cast<size_t>(n));
            continue;
        }
        uint8_t answers[telnetReplyRoom(readChunk)];
        TelnetReplies replies{answers, sizeof answers};
        const size_t got = telnetDecode(codec_, raw, static_cast<size_t>(n), decoded, replies);
        rx_.put(decoded, got);
        // Protocol answers go out whole or, with the ring full, not at all.
        if (tx_.room() >= replies.length) tx_.put(answers, replies.length);
    }
}

void PosixLinkDriver::writeOut() {
    while (connected_ && !tx_.empty()) {
        size_t length = 0;
        const uint8_t* p = tx_.front(length);
        const ssize_t n = socket_ ? ::send(writeFd_, p, length, MSG_NOSIGNAL | MSG_DONTWAIT)
                                  : ::write(writeFd_, p, length);
        if (n > 0) { tx_.drop(static_cast<size_t>(n)); continue; }
        if (n < 0 && retryable(errno)) continue;
        if (n < 0 && wouldBlock(errno)) return;
        lose();  // EPIPE, EIO, ECONNRESET: the caller is gone
        return;
    }
}

// The driver is made on first use (so it is gone again before the exit
// handlers registered earlier run); after that a plain pointer reaches it.
namespace {
PosixLinkDriver* driverInUse = nullptr;
}

LinkDriver& linkDriver() {
    if (driverInUse) return *driverInUse;
    static PosixLinkDriver driver;
    driverInUse = &driver;
    return driver;
}
