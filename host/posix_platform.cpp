// The platform on Linux: the sysop's terminal (the console drawn on it, its
// keyboard decoded), or a plain-text copy on standard output when there is
// no terminal; the one wait; the clock, tones, the caller's link and the idle
// time slices the door gives away. Signals and the terminal's raw mode are in
// platform/terminal_modes.cpp.
// One file, though long: the class is private to it, and its one poll serves
// the sysop's terminal, the watchers, the signals, the deadlines and the link
// together (the link's own waits come here too, through LinkWaits).
#include "host/posix_platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sysop/attach_endpoint.h"
#include "platform/board_log.h"
#include "sysop/console.h"
#include "support/cp437.h"
#include "sysop/key_decoder.h"
#include "sysop/line_input.h"
#include "sysop/local_screen.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_link.h"
#include "platform/program_exit.h"
#include "sysop/sysop_terminal.h"
#include "platform/terminal_modes.h"
#include "platform/unique_fd.h"

namespace {

// How long a wait for a local key sleeps at most when the program reads the
// keyboard alone (setup mode's line input, the sysop's keys): a key, a
// hang-up and a signal end it at once.
constexpr unsigned keyWaitMs = 60000;
// A serial line reports a lost carrier on its modem lines only, which no
// poll() sees: a wait looks at them this often.
constexpr unsigned carrierPollMs = 1000;
// Tones closer together than this are one burst: one bell.
constexpr uint64_t toneBurstGapMs = 300;
// The sysop's terminal in the waits of the link: 50 times a second at most.
constexpr uint64_t viewInLinkWaitMs = 20;

// --- the plain-text copy on standard output ------------------------------
struct EchoBuffer {
    char bytes[4096];
    std::size_t n = 0;
    void flush() {
        writeAll(STDOUT_FILENO, bytes, n);
        n = 0;
    }
    void put(const char* p, int k) {
        if (n + static_cast<std::size_t>(k) > sizeof bytes) flush();
        std::memcpy(bytes + n, p, static_cast<std::size_t>(k));
        n += static_cast<std::size_t>(k);
    }
};
EchoBuffer echoBuffer;

void echoToStdout(uint8_t c) {
    switch (c) {
    case 13:
    case 7:
    case 8: return;  // actions on the screen, not text
    case 10:
        echoBuffer.put("\n", 1);
        echoBuffer.flush();
        return;
    default: {
        char glyph[3];
        echoBuffer.put(glyph, cp437ToUtf8(c, glyph));
    }
    }
}

class PosixPlatform : public Platform, private LinkOwner, private LinkWaits {
public:
    void start(bool stdioIsNotLink);
    void stop();
    void release();
    bool reportsToStderr() const;

    ClockTime clockNow() override;
    void delayMs(unsigned ms) override;
    void tone(unsigned hz, unsigned ms) override;
    bool localKeyPressed() override;
    uint8_t localReadKey() override;
    int readConsoleLine(Text& line, int capacity) override;
    Link& link() override { return link_; }
    bool multitaskerAnswers(Multitasker m) override;
    void releaseTimeSlice(unsigned maxMs) override;
    void present() override;
    void writeLocalConsole(const char* bytes, size_t n, bool plainCopy) override;
    void waitForInput(unsigned maxMs) override;
    void waitForCallerByte(unsigned maxMs) override;
    bool takeCallerRepaint() override {
        const bool due = callerRepaintDue_;
        callerRepaintDue_ = false;
        return due;
    }
    bool reportRuntimeErrorElsewhere(const char* report, size_t length) override;
    void openAttachEndpoint(int node) override;
    void sessionHasNoCallerLink() override { linkNotOnStdio(); }

private:
    void stdioTakenByLink() override { release(); }
    void linkNotOnStdio() override;
    void awaitingCaller(uint16_t tcpPort) override;
    void callerLinkOpened() override;
    void waitForLink(LinkWait& wait) override;

    bool attachTerminal(int fd);
    void measureTerminal();
    static void watcherKeys(void* self, const uint8_t* bytes, std::size_t n);
    void readKeyboard();
    size_t keyByteRoom() const;
    // What ends a sleep early: nothing (a delay), a caller byte, or a caller
    // byte and a local key.
    enum class WakeOn { nothing, callerByte, anyInput };
    // Sleeps in poll() until maxMs passes or, as wakeOn says, input may be
    // waiting.
    void sleepPolling(unsigned maxMs, WakeOn wakeOn);
    // One pass of the one wait: sleeps in one poll() on every source at most
    // timeout ms (less when a deadline comes first) and serves each source
    // that reported; the link's descriptors are the caller's to serve, their
    // revents filled in. Returns what poll() returned (errno kept).
    int pollOnce(int timeout, pollfd* linkFds, int linkCount);
    void checkSignals();
    int readStdinLine(Text& line, int capacity);

    bool started_ = false;
    bool stdinIsLine_ = true;  // standard input still ours (no link on it)
    int keyFd_ = -1;           // the sysop's keyboard
    int viewFd_ = -1;          // the sysop's terminal
    UniqueFd ownTerminal_;     // the terminal when the platform opened it (/dev/tty)
    SysopView view_;
    // When the sysop's terminal was last drawn during a wait of the link.
    uint64_t viewDrawnInLinkWait_ = 0;
    KeyDecoder keys_;
    uint64_t lastToneEnd_ = 0;
    bool toneSounded_ = false;
    bool hadLink_ = false;  // a caller link has been open
    bool viewDeferred_ = false;  // standard input/output may still become the caller's link
    AttachEndpoint attach_;
    bool callerRepaintDue_ = false;
    PosixLink link_{systemSerialLine(), this, *this};
};

PosixPlatform* instance = nullptr;

// Takes the terminal fd as the sysop's; false when it takes no raw mode.
bool PosixPlatform::attachTerminal(int fd) {
    if (!enterRawMode(fd)) return false;
    keyFd_ = viewFd_ = fd;
    setViewForSignals(fd);
    measureTerminal();
    view_.begin(fd);
    return true;
}

void PosixPlatform::measureTerminal() {
    int rows = 0, columns = 0;
    if (terminalSize(viewFd_, rows, columns)) view_.resize(rows, columns);
}

void PosixPlatform::start(bool stdioIsNotLink) {
    if (started_) return;
    started_ = true;
    installSignalHandlers();
    attach_.setKeySink(watcherKeys, this);
    viewDeferred_ = !stdioIsNotLink;
    if (viewDeferred_) return;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) attachTerminal(STDIN_FILENO);
    if (viewFd_ < 0) console.echo = echoToStdout;
}

void PosixPlatform::openAttachEndpoint(int node) {
    int why = 0;
    if (attach_.open(node, why)) return;
    char line[200];
    if (why == EEXIST)
        std::snprintf(line, sizeof line, "another door runs on this node in this folder: nobody can attach to this one");
    else
        std::snprintf(line, sizeof line, "cannot open %s for watchers: %s", attachFolder, std::strerror(why));
    logToBoard(line);
}

// Keys from a watcher are the local keyboard's.
void PosixPlatform::watcherKeys(void* self, const uint8_t* bytes, std::size_t n) {
    auto* p = static_cast<PosixPlatform*>(self);
    uint64_t now = monotonicMs();
    for (std::size_t i = 0; i < n; ++i) p->keys_.feed(bytes[i], now);
}

void PosixPlatform::stop() {
    if (!started_) return;
    started_ = false;
    drawLocalBacklog();
    link_.shutdown();
    // The last screen goes to every watcher and the sysop's terminal before
    // the terminal is restored.
    attach_.finish(console);
    if (viewFd_ >= 0) {
        view_.draw(viewFd_);
        setViewForSignals(-1);
        view_.end(viewFd_);
    }
    restoreModesNow();
    ownTerminal_.reset();
    keyFd_ = viewFd_ = -1;
    if (console.echo == echoToStdout) console.echo = nullptr;
    echoBuffer.flush();
}

// Standard input/output become the caller's: the view leaves them, and moves
// to the controlling terminal when that is another terminal.
void PosixPlatform::release() {
    stdinIsLine_ = false;
    viewDeferred_ = false;
    if (console.echo == echoToStdout) console.echo = nullptr;
    echoBuffer.flush();
    if (viewFd_ == STDIN_FILENO) {
        setViewForSignals(-1);
        view_.end(viewFd_);
        restoreModesNow();  // the link takes over the modes the terminal had
        keyFd_ = viewFd_ = -1;
    }
    // /dev/tty stats as itself, not as the terminal behind it; whether the
    // link is that terminal shows in tcgetsid(), which only the controlling
    // terminal answers.
    if (tcgetsid(STDIN_FILENO) >= 0 || tcgetsid(STDOUT_FILENO) >= 0) return;  // view kept in memory only
    UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty || !isatty(tty.get())) return;
    if (attachTerminal(tty.get())) ownTerminal_ = std::move(tty);
}

bool PosixPlatform::reportsToStderr() const {
    if (!started_ || viewFd_ >= 0) return false;
    if (stdinIsLine_) return true;
    // Standard input/output went to the caller: stderr only when it is elsewhere.
    struct stat err, in, out;
    if (fstat(STDERR_FILENO, &err) != 0) return false;
    bool sameAsIn = fstat(STDIN_FILENO, &in) == 0 && in.st_dev == err.st_dev && in.st_ino == err.st_ino;
    bool sameAsOut = fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
    return !sameAsIn && !sameAsOut;
}

ClockTime PosixPlatform::clockNow() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    ClockTime c;
    c.hour = static_cast<uint16_t>(local.tm_hour);
    c.minute = static_cast<uint16_t>(local.tm_min);
    c.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    c.hundredths = static_cast<uint16_t>(ts.tv_nsec / 10000000);
    return c;
}

// Ends on a signal from the board (128 + its number), saying so in the log.
[[noreturn]] void haltOnSignal(int sig) {
    static char ending[64];
    std::snprintf(ending, sizeof ending, "ended by signal %d (%s)", sig, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
    haltProgram(128 + sig, ending);
}

// A hang-up signal ends the program only when no caller link was ever open;
// with a caller it is the caller's hang-up, which the link reports as a lost
// carrier (the link stops polling at once, so its descriptor alone would not
// tell a lost caller from none at all).
void PosixPlatform::checkSignals() {
    if (terminateSignal) haltOnSignal(terminateSignal);
    if (continuedSignalled) {
        // Back from a stop: whatever the terminals show now, the sysop's view
        // is drawn whole again, and so is the caller's screen when the
        // caller's line is a terminal that was handed back.
        continuedSignalled = 0;
        if (viewFd_ >= 0) {
            view_.begin(viewFd_);
            view_.draw(viewFd_);
        }
        if (link_.onTerminalLine()) callerRepaintDue_ = true;
    }
    if (link_.inputDescriptor() >= 0) hadLink_ = true;
    if (hangupSignalled && !hadLink_) haltOnSignal(SIGHUP);
}

// Bytes the key queue can surely take: one byte gives at most two keys.
size_t PosixPlatform::keyByteRoom() const { return (sizeof keys_.keys - keys_.count) / 2; }

// Reads only what the key queue can take; keys typed ahead beyond it wait in
// the terminal's own buffer instead of being dropped.
void PosixPlatform::readKeyboard() {
    if (keyFd_ < 0) {
        keys_.tick(monotonicMs());  // a watcher's lone ESC still comes when its wait is over
        return;
    }
    uint8_t bytes[64];
    bool drained = false;
    for (;;) {
        size_t room = keyByteRoom();
        if (room == 0) break;
        if (room > sizeof bytes) room = sizeof bytes;
        ssize_t n = ::read(keyFd_, bytes, room);
        if (n <= 0) {
            drained = true;
            break;
        }
        uint64_t now = monotonicMs();
        for (ssize_t i = 0; i < n; ++i) keys_.feed(bytes[i], now);
        if (static_cast<size_t>(n) < room) {
            drained = true;
            break;
        }
    }
    // A sequence's next bytes may still wait unread: no lone ESC before them.
    if (drained) keys_.tick(monotonicMs());
}

int PosixPlatform::pollOnce(int timeout, pollfd* linkFds, int linkCount) {
    // Watchers are served from the console as the caller has it: the local
    // screen's backlog is drawn for them when an update may go to them (at
    // most every 40 ms, so art on its way to the caller waits for the local
    // screen no more often than that) and when one of them reports (a
    // watcher that comes in, one that sends a key), not for a wait of the
    // link alone. Held bytes make an update due as changed cells do.
    const uint64_t now = monotonicMs();
    const int mayGo = attach_.msUntilUpdateMayGo(now);
    if (mayGo == 0) drawLocalBacklog();
    const int escape = keys_.msUntilTimeout(now);
    if (escape >= 0 && escape < timeout) timeout = escape;
    const int due = attach_.msUntilDue(console, now);
    if (due >= 0 && due < timeout) timeout = due;
    if (mayGo >= 0 && localBacklogHeld() && mayGo < timeout) timeout = mayGo;

    pollfd fds[2 + LinkWait::maxDescriptors + AttachEndpoint::maxPollFds];
    nfds_t n = 0;
    // The signal wake pipe, emptied only when poll() reports it: the
    // handlers' flags are what tell the waits what came.
    int wakeSlot = -1;
    if (signalWakeDescriptor() >= 0) {
        wakeSlot = static_cast<int>(n);
        fds[n++] = pollfd{signalWakeDescriptor(), POLLIN, 0};
    }
    int keySlot = -1;  // a full key queue leaves the keyboard out
    if (keyFd_ >= 0 && keyByteRoom() > 0) {
        keySlot = static_cast<int>(n);
        fds[n++] = pollfd{keyFd_, POLLIN, 0};
    }
    const nfds_t linkSlot = n;
    for (int i = 0; i < linkCount && i < LinkWait::maxDescriptors; ++i) {
        linkFds[i].revents = 0;
        fds[n++] = linkFds[i];
    }
    const nfds_t attachSlot = n;
    n += static_cast<nfds_t>(attach_.addPollFds(fds + n, AttachEndpoint::maxPollFds));
    const int r = poll(fds, n, timeout);
    const int pollErrno = errno;
    if (r <= 0) n = attachSlot;  // nothing reported: only the deadlines are served
    if (r > 0 && wakeSlot >= 0 && (fds[wakeSlot].revents & POLLIN)) drainSignalWakes();
    if (r > 0)
        for (nfds_t i = linkSlot; i < attachSlot; ++i) linkFds[i - linkSlot].revents = fds[i].revents;
    for (nfds_t i = attachSlot; i < n; ++i)
        if (fds[i].revents != 0) {
            drawLocalBacklog();
            break;
        }
    attach_.afterPoll(fds + attachSlot, static_cast<int>(n - attachSlot), console, monotonicMs());
    if (r > 0 && keySlot >= 0) {
        if (fds[keySlot].revents & (POLLHUP | POLLERR))
            keyFd_ = -1;  // the terminal is gone: no keyboard from now on
        else if (fds[keySlot].revents & POLLIN)
            readKeyboard();
    }
    errno = pollErrno;
    return r;
}

void PosixPlatform::sleepPolling(unsigned maxMs, WakeOn wakeOn) {
    Link& link = link_;
    const bool wakeOnInput = wakeOn != WakeOn::nothing;
    const bool wakeOnKey = wakeOn == WakeOn::anyInput;
    const uint64_t deadline = monotonicMs() + maxMs;
    bool linkQuiet = false;  // the link reported only a hang-up: stop polling it
    const bool linkUp = link.inputDescriptor() >= 0;
    for (;;) {
        checkSignals();
        if (terminalResized) {
            terminalResized = 0;
            measureTerminal();
        }
        link.pump();
        present();
        readKeyboard();
        // The pump may have read the caller's byte that came just now.
        if (link.inputBuffered() && wakeOnInput) break;
        // The caller's hang-up (the signal of a terminal line, or the link
        // lost in the pump just now, whose descriptor then leaves the poll)
        // is for the key wait to act on.
        if (hangupSignalled && wakeOnInput) break;
        if (linkUp && link.inputDescriptor() < 0 && wakeOnInput) break;
        // So is a caller's screen to draw again.
        if (callerRepaintDue_ && wakeOnKey) break;
        if (keys_.hasKey() && wakeOnKey) break;
        const uint64_t now = monotonicMs();
        if (now >= deadline) break;

        pollfd linkFd[1];
        int linkCount = 0;
        short linkEvents = link.pollEvents();
        if (!wakeOnInput) linkEvents &= POLLOUT;  // a delay only writes the link out
        if (link.inputDescriptor() >= 0 && !linkQuiet && (wakeOnInput || linkEvents))
            linkFd[linkCount++] = pollfd{link.inputDescriptor(), linkEvents, 0};
        const int r = pollOnce(static_cast<int>(deadline - now), linkFd, linkCount);
        if (r < 0 && errno != EINTR) break;
        checkSignals();
        if (r > 0 && linkCount > 0) {
            const short got = linkFd[0].revents;
            if (got & (POLLIN | POLLHUP | POLLERR)) {
                if (wakeOnInput) {
                    link.pump();
                    break;
                }
                if (!(got & POLLOUT)) linkQuiet = true;
            }
        }
    }
    readKeyboard();
    link.pump();
    checkSignals();
}

void PosixPlatform::waitForInput(unsigned maxMs) { sleepPolling(maxMs, WakeOn::anyInput); }

void PosixPlatform::waitForCallerByte(unsigned maxMs) { sleepPolling(maxMs, WakeOn::callerByte); }

void PosixPlatform::delayMs(unsigned ms) { sleepPolling(ms, WakeOn::nothing); }

void PosixPlatform::tone(unsigned, unsigned ms) {
    // Nobody hears a tone without a terminal: no beep, and no wait for it.
    if (viewFd_ < 0) return;
    uint64_t now = monotonicMs();
    if (!toneSounded_ || now >= lastToneEnd_ + toneBurstGapMs) {
        writeAll(viewFd_, "\a", 1);
        toneSounded_ = true;
    }
    delayMs(ms);
    lastToneEnd_ = monotonicMs();
}

bool PosixPlatform::localKeyPressed() {
    readKeyboard();
    return keys_.hasKey();
}

uint8_t PosixPlatform::localReadKey() {
    while (!localKeyPressed()) waitForInput(keyWaitMs);
    return keys_.takeKey();
}

int PosixPlatform::readStdinLine(Text& line, int capacity) {
    line = "";
    if (capacity > 255) capacity = 255;
    for (;;) {
        uint8_t c;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0) {
            if (errno == EINTR) {
                checkSignals();
                continue;
            }
            return dosErrorFromErrno(errno);
        }
        if (n == 0 || c == 10) break;
        if (c == 13) continue;
        if (line.len < capacity) line.append(static_cast<char>(c));
    }
    // The typed text stands on the console as it would after an echoed input.
    console.write(line.chars(), line.len);
    console.writeChar(13);
    console.writeChar(10);
    return 0;
}

int PosixPlatform::readConsoleLine(Text& line, int capacity) {
    if (keyFd_ >= 0) return consoleReadLine(*this, line, capacity);
    if (stdinIsLine_) return readStdinLine(line, capacity);
    line = "";  // no keyboard at all: nothing is typed
    return 0;
}

// Under Linux no multitasker of the PC answers its probe: no DESQview, no
// DoubleDOS, no Windows, DOS 7 (not an OS/2 box), no network shell.
bool PosixPlatform::multitaskerAnswers(Multitasker) { return false; }

// The slice ends with the first cause the door has to act on. A serial
// line's carrier is looked at between them.
void PosixPlatform::releaseTimeSlice(unsigned maxMs) {
    if (link_.carrierOnModemLines() && maxMs > carrierPollMs) maxMs = carrierPollMs;
    sleepPolling(maxMs, WakeOn::anyInput);
}

// With no terminal to draw the console on, the report goes to standard error
// too, when that is not the caller's link.
bool PosixPlatform::reportRuntimeErrorElsewhere(const char* report, size_t length) {
    echoBuffer.flush();
    if (stderrIsBoardLog()) {
        logToBoard(report);
        return true;
    }
    // A terminal on standard error gets the log's plain line at the end.
    if (isatty(STDERR_FILENO)) {
        logToBoard(report);
        return reportsToStderr();
    }
    if (!reportsToStderr()) return false;
    writeAll(STDERR_FILENO, report, length);
    writeAll(STDERR_FILENO, "\n", 1);
    return true;
}

// The link will not be on standard input/output: that is the sysop's
// terminal now (if it is one).
void PosixPlatform::linkNotOnStdio() {
    if (!viewDeferred_) return;
    viewDeferred_ = false;
    if (stdinIsLine_ && viewFd_ < 0 && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) attachTerminal(STDIN_FILENO);
}

// The session's screen is the caller's now: nobody reads it as text, so the
// plain-text copy on standard output stops. Standard error is no log when it
// is the caller's link (known from here on, kept after the link closes).
void PosixPlatform::callerLinkOpened() {
    setBoardLogLinkDescriptor(link_.inputDescriptor());
    if (console.echo == echoToStdout) console.echo = nullptr;
    echoBuffer.flush();
    viewDeferred_ = false;
}

// The listener's wait: the sysop sees where the door waits (on the local
// screen only).
void PosixPlatform::awaitingCaller(uint16_t tcpPort) {
    char where[64];
    const int n = std::snprintf(where, sizeof where, "waiting for a caller on 127.0.0.1:%u ...\r\n", tcpPort);
    console.write(where, n);
}

// The link's own waits (a listener's wait for its caller, a full transmit
// ring, the refill of an empty receive ring, the flush at its close) are
// passes of the one wait: the view drawn and the watchers and the keyboard
// served in the same poll. No key is acted on there and no signal ends the
// program there: the link comes back, and the door's waits do that.
// The link's waits come as fast as the caller takes the output: the sysop's
// terminal is drawn in them at most every viewInLinkWaitMs (its local
// screen catching up with the caller each time), the poll's time-out
// brought to the next moment it may be drawn. Every other wait draws it at
// once.
void PosixPlatform::waitForLink(LinkWait& wait) {
    if (terminalResized) {
        terminalResized = 0;
        measureTerminal();
    }
    int timeout = wait.timeoutMs;
    if (viewFd_ >= 0) {
        const uint64_t now = monotonicMs();
        const uint64_t due = viewDrawnInLinkWait_ + viewInLinkWaitMs;
        if (now >= due) {
            present();
            viewDrawnInLinkWait_ = now;
        } else if (timeout < 0 || due - now < static_cast<uint64_t>(timeout)) {
            timeout = static_cast<int>(due - now);
        }
    } else {
        present();
    }
    pollOnce(timeout, wait.fds, wait.count);
}

// The local console is drawn on the sysop's terminal at the next present().
void PosixPlatform::writeLocalConsole(const char* bytes, size_t n, bool plainCopy) {
    drawLocalBacklog();
    auto* echo = console.echo;
    if (!plainCopy) console.echo = nullptr;
    console.write(bytes, static_cast<int>(n));
    console.echo = echo;
}

void PosixPlatform::present() {
    if (viewFd_ >= 0) {
        drawLocalBacklog();
        view_.draw(viewFd_);
    }
    echoBuffer.flush();
}

}  // namespace

void startPosixPlatform(bool stdioIsNotLink) {
    if (!instance) {
        static PosixPlatform platformOnLinux;
        instance = &platformOnLinux;
        std::atexit([] { instance->stop(); });  // also when something calls exit()
    }
    instance->start(stdioIsNotLink);
    setPlatform(instance);
}

void stopPosixPlatform() {
    if (instance) instance->stop();
}

void releaseStdioForLink() {
    if (instance) instance->release();
}
