// PosixLink in one file, though long: opening, the rings and the waits all
// work on the same descriptors and caller state.
#include "platform/posix_link.h"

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

#include "platform/descriptors.h"
#include "platform/monotonic_clock.h"
#include "platform/terminal_modes.h"

namespace {

constexpr short hangUpEvents = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;
constexpr int waitSliceMs = 100;  // re-checks of the signals while a wait lasts
constexpr size_t readChunk = 4096;

// The termios speed of a line speed in bits per second; false for a speed
// the kernel has no constant for.
bool termiosSpeed(uint32_t bitsPerSecond, speed_t& out) {
    static const struct { uint32_t bps; speed_t speed; } speeds[] = {
        {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
        {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
        {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
        {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
        {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& s : speeds) {
        if (s.bps == bitsPerSecond) {
            out = s.speed;
            return true;
        }
    }
    return false;
}

bool retryable(int err) { return err == EINTR; }
bool wouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

PosixLink::PosixLink(SerialLine& line, LinkOwner* owner, LinkWaits& waits)
    : line_(line), owner_(owner), waits_(waits) {}

PosixLink::~PosixLink() { shutdown(); }

// --- the driver's operations -----------------------------------------------

// The port check: the link of the port is opened (once; a second open finds
// it there).
bool PosixLink::openPort(uint16_t port) {
    if (open_) return true;
    failure_[0] = '\0';
    LinkSetting s;
    if (overrideFd_ >= 0) {
        s.kind = LinkSetting::Kind::descriptor;
        s.fd = overrideFd_;
        std::snprintf(s.origin, sizeof s.origin, "/H%d", overrideFd_);
        if (!telnetFromEnvironment(port, false, s.telnet, s.problem, sizeof s.problem)) {
            fail(s.problem, nullptr);
            if (owner_) owner_->linkNotOnStdio();  // no link in this run at all
            return false;
        }
    } else if (!linkSettingFromEnvironment(port, s)) {
        fail(s.problem, nullptr);
        if (owner_) owner_->linkNotOnStdio();
        return false;
    }
    if (owner_ && s.kind != LinkSetting::Kind::stdio &&
        !(s.kind == LinkSetting::Kind::descriptor && (s.fd == STDIN_FILENO || s.fd == STDOUT_FILENO)))
        owner_->linkNotOnStdio();
    openErrno_ = 0;
    if (!openSetting(s)) {
        fail(s.origin, openErrno_ ? std::strerror(openErrno_) : "cannot be used");
        return false;
    }
    open_ = connected_ = true;
    openedKind_ = s.kind;
    if (owner_) owner_->callerLinkOpened();
    telnet_ = s.telnet;
    codec_ = TelnetCodec{};
    tx_.clear();
    rx_.clear();
    // Every telnet link makes the same opening offer: a door started per
    // connection (inetd, a socket unit) is the client's only telnet end, and
    // where a board negotiated already the offer changes nothing.
    if (telnet_) {
        uint8_t offer[telnetOfferLength];
        queue(offer, telnetOffer(codec_, offer));
        flushFor(closeFlushMs);
    }
    return true;
}

const char* PosixLink::terminalType() const {
    if (telnet_) return telnetTerminalType(codec_);
    // A terminal line on standard input was set up by the board (or the
    // system's telnet daemon) with the caller's TERM.
    const char* term = std::getenv("TERM");
    if (connected_ && termiosSaved_ && !device_ && readFd_ == STDIN_FILENO && term) return term;
    return "";
}

void PosixLink::fail(const char* origin, const char* reason) {
    if (reason) std::snprintf(failure_, sizeof failure_, "%s: %s", origin, reason);
    else std::snprintf(failure_, sizeof failure_, "%s", origin);
}

bool PosixLink::openSetting(const LinkSetting& s) {
    switch (s.kind) {
    case LinkSetting::Kind::stdio: return openStdio(STDIN_FILENO, STDOUT_FILENO);
    case LinkSetting::Kind::descriptor:
        if (s.fd == STDIN_FILENO || s.fd == STDOUT_FILENO) return openStdio(s.fd, s.fd);
        // Only a descriptor the board passed on: one the door opened itself
        // under that number is never the caller's.
        if (!descriptorIsOpen(s.fd)) {
            openErrno_ = EBADF;
            return false;
        }
        return openDescriptors(s.fd, s.fd);
    case LinkSetting::Kind::device: return openDevice(s.path);
    case LinkSetting::Kind::listener: return acceptCaller(s.tcpPort);
    }
    return false;
}

// The terminal the door was started from becomes the caller's: the sysop's
// view leaves it first, so the modes the platform hands back are the ones
// kept here and restored at the end.
bool PosixLink::openStdio(int readFd, int writeFd) {
    if (fcntl(readFd, F_GETFL) < 0 || fcntl(writeFd, F_GETFL) < 0) {
        openErrno_ = errno;
        return false;
    }
    if (owner_) owner_->stdioTakenByLink();
    return openDescriptors(readFd, writeFd);
}

// Takes over a read and a write descriptor: non-blocking, a terminal in raw
// mode. The modes in force before are kept for close().
bool PosixLink::openDescriptors(int readFd, int writeFd) {
    const int readFlags = fcntl(readFd, F_GETFL);
    const int writeFlags = fcntl(writeFd, F_GETFL);
    if (readFlags < 0 || writeFlags < 0) {
        openErrno_ = errno;
        return false;
    }
    struct stat rs{}, ws{};
    if (fstat(readFd, &rs) != 0 || fstat(writeFd, &ws) != 0) {
        openErrno_ = errno;
        return false;
    }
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

void PosixLink::makeRaw(int fd) {
    termios t{};
    if (line_.getAttributes(fd, t) != 0) return;  // not a terminal
    savedTermios_ = t;
    termiosSaved_ = true;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (line_.setAttributes(fd, t) == 0) rememberLinkModes(fd, savedTermios_, t);
}

bool PosixLink::openDevice(const char* path) {
    UniqueFd fd(::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        openErrno_ = errno;
        return false;
    }
    termios probe{};
    if (line_.getAttributes(fd.get(), probe) != 0) {
        openErrno_ = errno ? errno : ENOTTY;
        return false;
    }
    if (!openDescriptors(fd.get(), fd.get())) return false;
    owned_ = std::move(fd);
    device_ = true;
    savedReadFlags_ = savedWriteFlags_ = -1;  // our own descriptor: nothing to hand back
    line_.setModemLines(readFd_, TIOCM_DTR | TIOCM_RTS);
    return true;
}

// Waits for one TCP caller on 127.0.0.1:tcpPort. Gives up on a hang-up or
// termination signal.
bool PosixLink::acceptCaller(uint16_t tcpPort) {
    const UniqueFd listening(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listening) {
        openErrno_ = errno;
        return false;
    }
    const int listener = listening.get();
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(tcpPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    UniqueFd caller;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1) != 0) {
        openErrno_ = errno;  // a port in use, most likely
        return false;
    }
    // The sysop is told where the door waits; the wait is the platform's.
    if (owner_) owner_->awaitingCaller(tcpPort);
    while (!caller && !hangupSignalled && !terminateSignal) {
        LinkWait wait;
        wait.add(listener, POLLIN);
        wait.timeoutMs = waitSliceMs;
        waits_.waitForLink(wait);
        if (wait.fds[0].revents & POLLIN)
            caller.reset(accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    }
    if (!caller) {
        openErrno_ = EINTR;  // a signal ended the wait
        return false;
    }
    if (!openDescriptors(caller.get(), caller.get())) return false;
    owned_ = std::move(caller);
    savedReadFlags_ = savedWriteFlags_ = -1;
    return true;
}

// Close: what is buffered goes out (bounded), the modes come back, what the
// link opened is closed.
void PosixLink::close() {
    if (!open_) return;
    if (connected_) flushFor(closeFlushMs);
    releaseLink();
    open_ = false;
    tx_.clear();
    rx_.clear();
}

// Gives the descriptors back as they were found (or closes our own).
void PosixLink::releaseLink() {
    connected_ = false;
    if (readFd_ < 0) return;
    if (termiosSaved_) {
        forgetLinkModes();
        line_.setAttributes(readFd_, savedTermios_);
    }
    termiosSaved_ = false;
    if (owned_) {
        owned_.reset();
    } else {
        if (savedReadFlags_ >= 0) fcntl(readFd_, F_SETFL, savedReadFlags_);
        if (writeFd_ != readFd_ && savedWriteFlags_ >= 0) fcntl(writeFd_, F_SETFL, savedWriteFlags_);
    }
    readFd_ = writeFd_ = -1;
    socket_ = device_ = sameFd_ = false;
    savedReadFlags_ = savedWriteFlags_ = -1;
}

void PosixLink::shutdown() { close(); }

// Line settings apply to a serial device only. The line runs at the speed
// given, or keeps its speed when none is given or the kernel has no constant
// for it.
void PosixLink::setLine(const LineSettings& settings) {
    if (!device_) return;
    termios t{};
    if (line_.getAttributes(readFd_, t) != 0) return;
    speed_t speed;
    if (settings.speed != 0 && termiosSpeed(settings.speed, speed)) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[(settings.dataBits - 5) & 0x03];
    if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
    else t.c_cflag &= ~CSTOPB;
    t.c_cflag &= ~(PARENB | PARODD);
    switch (settings.parity) {
    case LineSettings::Parity::odd: t.c_cflag |= PARENB | PARODD; break;
    case LineSettings::Parity::even: t.c_cflag |= PARENB; break;
    case LineSettings::Parity::none: break;
    }
    t.c_cflag |= CREAD | CLOCAL;  // carrier is read from the modem lines, not by the kernel
    line_.setAttributes(readFd_, t);
}

void PosixLink::setFlowControl(bool on) {
    if (!device_) return;
    termios t{};
    if (line_.getAttributes(readFd_, t) != 0) return;
    if (on) t.c_cflag |= CRTSCTS;
    else t.c_cflag &= ~CRTSCTS;
    line_.setAttributes(readFd_, t);
}

// Lowering DTR drops the caller: a modem hangs up on a serial line, a socket
// is shut down, any other link is given up at once.
void PosixLink::purgeInput() {
    rx_.clear();
    if (device_) line_.discard(readFd_, TCIFLUSH);
}

void PosixLink::purgeOutput() {
    tx_.clear();
    if (device_) line_.discard(writeFd_, TCOFLUSH);
}

void PosixLink::setDtr(bool raise) {
    if (!open_ || readFd_ < 0) return;
    if (device_) {
        if (raise) line_.setModemLines(readFd_, TIOCM_DTR);
        else line_.clearModemLines(readFd_, TIOCM_DTR);
        return;
    }
    if (raise) return;
    // What the door sent is written out first (the caller's terminal shows
    // it after the call too); then a socket is shut, and a terminal or pipe
    // the board handed over stays the board's.
    flushFor(closeFlushMs);
    if (socket_) ::shutdown(writeFd_, SHUT_RDWR);
    lose();
    releaseLink();
}

// --- status, receive, transmit ----------------------------------------------

bool PosixLink::carrier() {
    if (!connected_) return false;
    if (hangupSignalled) { lose(); return false; }
    if (device_) {
        int bits = 0;
        if (line_.modemLines(readFd_, bits) == 0 && (bits & TIOCM_CD) == 0) return false;
    }
    return true;
}

// The look at the link takes the bytes already read in; only once they are
// all taken does it read again, one look of the platform's wait (which
// serves the sysop's side in the same pass) and one read for what waits.
LinkStatus PosixLink::status() {
    if (connected_ && rx_.empty()) refill();
    return heldStatus();
}

LinkStatus PosixLink::heldStatus() {
    LinkStatus s;
    s.dataReady = !rx_.empty();
    s.transmitRoom = !tx_.full();
    s.transmitEmpty = tx_.empty();
    s.carrier = carrier();
    return s;
}

// Waits for a byte, as long as the caller is there.
uint8_t PosixLink::receive() {
    while (rx_.empty() && carrier() && !terminateSignal)
        waitLink(tx_.empty() ? POLLIN : POLLIN | POLLOUT, waitSliceMs);
    return rx_.empty() ? 0 : rx_.take();
}

bool PosixLink::send(uint8_t byte) {
    // The common byte: no telnet doubling and room in the ring.
    if (connected_ && (!telnet_ || byte != telnet::IAC) && tx_.push(byte)) return true;
    uint8_t bytes[2] = {byte, 0};
    const size_t n = telnet_ ? telnetEncode(byte, bytes) : 1;
    return queue(bytes, n);
}

// Send block: the bytes are queued in pieces, each whole or not at all,
// under the rules of the single byte (a full ring is written out while the
// caller is there; nothing is dropped halfway through a telnet doubling).
// Returns how many of the caller's bytes were taken.
uint16_t PosixLink::sendBlock(const uint8_t* p, uint16_t count) {
    if (p == nullptr) return 0;
    // The common block: no byte to double and room in the ring for all of it.
    if (connected_ && tx_.room() >= count && (!telnet_ || telnetPlainRun(p, count) == count)) {
        tx_.put(p, count);
        return count;
    }
    constexpr size_t piece = 2048;
    uint8_t encoded[2 * piece];
    size_t done = 0;
    while (done < count) {
        const size_t take = count - done < piece ? count - done : piece;
        const uint8_t* out = p + done;
        size_t length = take;
        if (telnet_) {
            length = telnetEncode(p + done, take, encoded);
            out = encoded;
        }
        if (!queue(out, length)) break;
        done += take;
    }
    return static_cast<uint16_t>(done);
}

// Queues n bytes; a full ring is written out, waiting for the link to take it
// for as long as the caller is there and the door's output wait handler
// lets the call go on.
bool PosixLink::queue(const uint8_t* p, size_t n) {
    bool first = true;
    size_t held = 0;  // what the ring held at the handler's last call
    while (tx_.room() < n) {
        if (!carrier() || terminateSignal) return false;
        writeOut();
        if (tx_.room() >= n) break;
        // The door's handler may end the call here; it gives the time until
        // it next has to look. The view and the watchers are served in the
        // platform's wait meanwhile.
        const OutputWaitHandler handler = outputWaitHandler();
        const bool fresh = first || tx_.size() < held;  // the caller took bytes since
        first = false;
        held = tx_.size();
        const uint32_t ms = handler ? handler(fresh) : waitSliceMs;
        waitLink(POLLOUT, ms < static_cast<uint32_t>(waitSliceMs) ? static_cast<int>(ms) : waitSliceMs);
    }
    if (!connected_) return false;
    tx_.put(p, n);
    return true;
}

// --- the descriptors ----------------------------------------------------------

int PosixLink::inputDescriptor() const { return connected_ ? readFd_ : -1; }

short PosixLink::pollEvents() const {
    if (!connected_) return 0;
    // With the receive ring full, input would wake every wait at once.
    short events = rx_.room() > 0 ? static_cast<short>(POLLIN | POLLRDHUP) : static_cast<short>(POLLRDHUP);
    if (!tx_.empty() && sameFd_) events |= POLLOUT;
    return events;
}

bool PosixLink::inputBuffered() const { return connected_ && !rx_.empty(); }

void PosixLink::pump() {
    if (!connected_) return;
    writeOut();
    readIn();  // what is waiting; end of file or an error is the hang-up
}

// One look of the platform's wait, sleeping nowhere: reads what waits. The
// transmit ring is written out by the pump and the waits, in blocks, not on
// every look.
void PosixLink::refill() { waitLink(POLLIN, 0); }

void PosixLink::handleEvents(short revents) {
    if (revents & POLLIN) readIn();
    if (revents & POLLOUT) writeOut();
    if (!connected_ || !(revents & hangUpEvents)) return;
    readIn();  // what the caller sent before going stays readable
    lose();
}

// Waits in the platform's wait for the link (read side for input, write side
// for output) up to ms, then serves what it reported.
void PosixLink::waitLink(short events, int ms) {
    // No interest in input while the receive ring is full: poll would not wait.
    const short in = rx_.room() > 0 ? static_cast<short>(POLLIN | POLLRDHUP) : static_cast<short>(POLLRDHUP);
    LinkWait wait;
    wait.timeoutMs = ms;
    const bool separateWrite = (events & POLLOUT) && !sameFd_;
    wait.add(readFd_, (events & POLLOUT) && sameFd_ ? static_cast<short>(in | POLLOUT) : in);
    if (separateWrite) wait.add(writeFd_, POLLOUT);
    waits_.waitForLink(wait);
    handleEvents(wait.fds[0].revents);
    if (separateWrite && connected_) {
        if (wait.fds[1].revents & POLLOUT) writeOut();
        if (wait.fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) lose();
    }
}

bool PosixLink::flushFor(int ms) {
    const uint64_t deadline = monotonicMs() + static_cast<uint64_t>(ms);
    while (connected_ && !tx_.empty()) {
        writeOut();
        const long left = static_cast<long>(deadline - monotonicMs());
        if (tx_.empty() || left <= 0) break;
        waitLink(POLLOUT, static_cast<int>(left < waitSliceMs ? left : waitSliceMs));
    }
    return tx_.empty();
}

void PosixLink::readIn() {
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

void PosixLink::writeOut() {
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
