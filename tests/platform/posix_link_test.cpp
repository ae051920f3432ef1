// The Linux link (PosixLink) over real descriptors: socket pairs, TCP on the
// loopback, pseudo-terminals; the serial device's termios and modem-line
// calls through a fake SerialLine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix_link.h"
#include "platform/terminal_modes.h"
#include "platform/unique_fd.h"
#include "support/telnet.h"

namespace {

// The link as the door drives it: its typed calls.
struct Driver {
    std::unique_ptr<PosixLink> link;
    explicit Driver(SerialLine& line = systemSerialLine()) : link(std::make_unique<PosixLink>(line)) {}
    PosixLink* operator->() { return link.get(); }
    bool init(int fd) {
        link->setHandleOverride(fd);
        return link->openPort(0);
    }
    bool carrier() { return link->status().carrier; }
    bool ready() { return link->status().dataReady; }
    bool transmitEmpty() { return link->status().transmitEmpty; }
    void send(const std::string& s) {
        for (unsigned char c : s) ASSERT_TRUE(link->send(c)) << "byte refused";
    }
    // What the caller sent, as far as it arrived within a second.
    std::string receive(size_t n) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            if (ready()) got += static_cast<char>(link->receive());
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
};

LineSettings settings(uint32_t speed, uint8_t dataBits, LineSettings::Parity parity, uint8_t stopBits) {
    LineSettings s;
    s.speed = speed;
    s.dataBits = dataBits;
    s.parity = parity;
    s.stopBits = stopBits;
    return s;
}

// Reads what the peer has within ms (stops early once `want` bytes came).
std::string drain(int fd, size_t want = SIZE_MAX, int ms = 500) {
    std::string got;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

void put(int fd, const std::string& s) { ASSERT_EQ(::write(fd, s.data(), s.size()), ssize_t(s.size())); }

// What every telnet link sends first: character mode, binary both ways, and
// the request for the client's terminal type.
std::string openingOffer() {
    using namespace telnet;
    return {char(IAC), char(WILL), char(optEcho),   char(IAC), char(WILL), char(optSuppressGoAhead),
            char(IAC), char(WILL), char(optBinary), char(IAC), char(DO),   char(optBinary),
            char(IAC), char(DO),   char(optTerminalType)};
}

bool readableNow(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

struct SocketPair {
    UniqueFd door, caller;
    SocketPair() {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        door.reset(sv[0]);
        caller.reset(sv[1]);
    }
};

struct PtyPair {
    UniqueFd master, slave;
    std::string slavePath;
    PtyPair() {
        master.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        EXPECT_GE(master.get(), 0);
        EXPECT_EQ(grantpt(master.get()), 0);
        EXPECT_EQ(unlockpt(master.get()), 0);
        slavePath = ptsname(master.get());
        slave.reset(::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        EXPECT_GE(slave.get(), 0);
    }
};

// A connected TCP pair on the loopback: door side and caller side.
struct TcpPair {
    UniqueFd door, caller;
    TcpPair() {
        UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listener.get(), 1), 0);
        EXPECT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
        caller.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ(connect(caller.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        door.reset(accept(listener.get(), nullptr, nullptr));
        EXPECT_GE(door.get(), 0);
    }
};

// Environment settings for one test.
struct ScopedEnv {
    std::vector<std::string> names;
    void set(const std::string& name, const std::string& value) {
        setenv(name.c_str(), value.c_str(), 1);
        names.push_back(name);
    }
    ~ScopedEnv() {
        for (const auto& n : names) unsetenv(n.c_str());
    }
};

class LinkDriverTest : public ::testing::Test {
protected:
    void SetUp() override { hangupSignalled = 0; }
    void TearDown() override { hangupSignalled = 0; }
};

TEST_F(LinkDriverTest, SocketBytesBothWaysAndOutputWaitsForThePump) {
    SocketPair sp;
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    EXPECT_TRUE(link.carrier());
    link.send("hello\xFF");
    EXPECT_FALSE(readableNow(sp.caller.get())) << "no write per byte: bytes wait in the transmit buffer";
    EXPECT_FALSE(link.transmitEmpty());
    link->pump();
    EXPECT_EQ(drain(sp.caller.get(), 6), "hello\xFF");
    EXPECT_TRUE(link.transmitEmpty());

    EXPECT_FALSE(link.ready());
    put(sp.caller.get(), "abc");
    EXPECT_EQ(link.receive(3), "abc");
    EXPECT_FALSE(link.ready());
    EXPECT_EQ(link->inputDescriptor(), sp.door.get());
}

TEST_F(LinkDriverTest, CloseWritesOutWhatIsBufferedAndGivesTheDescriptorBack) {
    SocketPair sp;
    const int flags = fcntl(sp.door.get(), F_GETFL);
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    EXPECT_NE(fcntl(sp.door.get(), F_GETFL) & O_NONBLOCK, 0);
    link.send("bye");
    link->close();
    EXPECT_EQ(drain(sp.caller.get(), 3), "bye");
    EXPECT_EQ(fcntl(sp.door.get(), F_GETFL), flags);
    EXPECT_GE(fcntl(sp.door.get(), F_GETFD), 0) << "an inherited descriptor stays open";
    EXPECT_EQ(link->inputDescriptor(), -1);
    EXPECT_FALSE(link.carrier());
    link->close();  // a second close, and shutdown with nothing open, do nothing
    link->shutdown();
}

TEST_F(LinkDriverTest, InitFailsOnADescriptorThatIsNotOpen) {
    Driver link;
    EXPECT_FALSE(link.init(1000));
    EXPECT_FALSE(link.carrier());
}

TEST_F(LinkDriverTest, PurgesDiscardBufferedBytes) {
    SocketPair sp;
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    put(sp.caller.get(), "typed ahead");
    ASSERT_TRUE(link.ready());
    link->purgeInput();
    EXPECT_FALSE(link.ready());
    link.send("stale");
    link->purgeOutput();
    link->pump();
    EXPECT_EQ(drain(sp.caller.get(), SIZE_MAX, 50), "");
}

TEST_F(LinkDriverTest, TtyLinkIsRawWhileOpenAndRestoredOnClose) {
    PtyPair pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    ASSERT_NE(before.c_lflag & ECHO, 0u);
    Driver link;
    ASSERT_TRUE(link.init(pty.slave.get()));
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_EQ(during.c_iflag & ICRNL, 0u);

    put(pty.master.get(), "x\r");  // raw: no echo, CR stays CR
    EXPECT_EQ(link.receive(2), "x\r");
    EXPECT_EQ(drain(pty.master.get(), SIZE_MAX, 50), "");
    link.send("\r\n");
    link->pump();
    EXPECT_EQ(drain(pty.master.get(), 2), "\r\n");

    link->close();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// Each way a caller can go makes the carrier drop and the descriptor leave
// the platform's poll set (a hung-up descriptor would keep poll from waiting).
TEST_F(LinkDriverTest, CarrierDropsForEveryWayTheCallerGoes) {
    {
        SCOPED_TRACE("socket peer closes");
        SocketPair sp;
        Driver link;
        ASSERT_TRUE(link.init(sp.door.get()));
        sp.caller.reset();
        EXPECT_FALSE(link.carrier());
        EXPECT_EQ(link->inputDescriptor(), -1);
        EXPECT_EQ(link->pollEvents(), 0);
    }
    {
        SCOPED_TRACE("peer sends, then closes: what it sent is still delivered");
        SocketPair sp;
        Driver link;
        ASSERT_TRUE(link.init(sp.door.get()));
        put(sp.caller.get(), "q");
        sp.caller.reset();
        link->pump();
        EXPECT_FALSE(link.carrier());
        EXPECT_TRUE(link.ready());
        EXPECT_EQ(link->receive(), 'q');
    }
    {
        SCOPED_TRACE("tcp peer closes with unread data (reset)");
        TcpPair tcp;
        Driver link;
        ASSERT_TRUE(link.init(tcp.door.get()));
        link.send("unread by the caller");
        link->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tcp.caller.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(link.carrier());
    }
    {
        SCOPED_TRACE("tcp peer closes cleanly");
        TcpPair tcp;
        Driver link;
        ASSERT_TRUE(link.init(tcp.door.get()));
        tcp.caller.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(link.carrier());
    }
    {
        SCOPED_TRACE("peer stops reading: the write fails");
        SocketPair sp;
        Driver link;
        ASSERT_TRUE(link.init(sp.door.get()));
        ASSERT_EQ(::shutdown(sp.caller.get(), SHUT_RD), 0);
        link.send("x");
        link->pump();
        EXPECT_FALSE(link.carrier());
    }
    {
        SCOPED_TRACE("pty hang-up: the master closes");
        PtyPair pty;
        Driver link;
        ASSERT_TRUE(link.init(pty.slave.get()));
        ASSERT_TRUE(link.carrier());
        pty.master.reset();
        EXPECT_FALSE(link.carrier());
        EXPECT_EQ(link->inputDescriptor(), -1);
        link->close();  // the modes are restored on a hung-up terminal without trouble
    }
    {
        SCOPED_TRACE("hang-up signal");
        SocketPair sp;
        Driver link;
        ASSERT_TRUE(link.init(sp.door.get()));
        hangupSignalled = 1;
        EXPECT_FALSE(link.carrier());
        hangupSignalled = 0;
        EXPECT_FALSE(link.carrier()) << "a caller who is gone does not come back";
    }
}

TEST_F(LinkDriverTest, ReceiveGivesUpWhenTheCallerGoesWhileWaiting) {
    SocketPair sp;
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::shutdown(sp.caller.get(), SHUT_RDWR);
    });
    link->receive();
    closer.join();
    EXPECT_FALSE(link.carrier());
}

TEST_F(LinkDriverTest, LoweringDtrDropsTheConnection) {
    {
        SCOPED_TRACE("socket: shut down");
        SocketPair sp;
        Driver link;
        ASSERT_TRUE(link.init(sp.door.get()));
        link->setDtr(false);
        EXPECT_FALSE(link.carrier());
        EXPECT_EQ(drain(sp.caller.get(), SIZE_MAX, 50), "");
        char c;
        EXPECT_EQ(::read(sp.caller.get(), &c, 1), 0) << "the caller sees the end of the connection";
    }
    {
        SCOPED_TRACE("pty: given up, modes restored");
        PtyPair pty;
        termios before{};
        ASSERT_EQ(tcgetattr(pty.slave.get(), &before), 0);
        Driver link;
        ASSERT_TRUE(link.init(pty.slave.get()));
        link->setDtr(false);
        EXPECT_FALSE(link.carrier());
        termios after{};
        ASSERT_EQ(tcgetattr(pty.slave.get(), &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        link->close();
    }
}

// The platform's wait as a stand-in: it records what the link waited for
// and lets a scripted caller act at each wait, then sleeps as the real one.
struct RecordingWaits : LinkWaits {
    struct Wait {
        int fd;
        short events;
        int timeoutMs;
    };
    std::vector<Wait> waits;
    std::function<void(size_t)> atWait;  // called with the wait's number
    void waitForLink(LinkWait& wait) override {
        for (int i = 0; i < wait.count; ++i) waits.push_back({wait.fds[i].fd, wait.fds[i].events, wait.timeoutMs});
        if (atWait) atWait(waits.size());
        linkAloneWaits().waitForLink(wait);
    }
    bool waitedFor(int fd, short events, bool sleeping) const {
        for (const Wait& w : waits)
            if (w.fd == fd && (w.events & events) == events && (w.timeoutMs > 0) == sleeping) return true;
        return false;
    }
};

// The kit's caller() once worked the link's kind out again from the
// environment and the /H switch, and called a DOOR32.SYS socket "stdio":
// the link says what it opened.
TEST_F(LinkDriverTest, TheOpenLinkSaysWhatKindItIs) {
    SocketPair sp;
    RecordingWaits waits;
    PosixLink link(systemSerialLine(), nullptr, waits);
    LinkSetting::Kind kind = LinkSetting::Kind::listener;
    EXPECT_FALSE(link.openedKind(kind));
    link.setHandleOverride(sp.door.get());
    ASSERT_TRUE(link.openPort(0));
    ASSERT_TRUE(link.openedKind(kind));
    EXPECT_EQ(kind, LinkSetting::Kind::descriptor);
    link.close();
    EXPECT_FALSE(link.openedKind(kind));
}

// The link waits only in the wait it was given (the platform's one wait,
// which serves the sysop's side meanwhile): a look at an empty receive ring,
// a receive with nothing there, a full transmit ring and the flush at its
// close. It once polled on its own in each of them, and a caller who kept it
// busy starved the sysop's terminal and the watchers.
TEST_F(LinkDriverTest, EveryWaitOfTheLinkIsThePlatformsWait) {
    SocketPair sp;
    int small = 4096;
    ASSERT_EQ(setsockopt(sp.door.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    RecordingWaits waits;
    PosixLink link(systemSerialLine(), nullptr, waits);
    link.setHandleOverride(sp.door.get());
    ASSERT_TRUE(link.openPort(0));
    const int fd = sp.door.get();

    // A look at the empty ring: one look of the wait that never sleeps.
    put(sp.caller.get(), "ab");
    EXPECT_TRUE(link.status().dataReady);
    EXPECT_TRUE(waits.waitedFor(fd, POLLIN, false));
    const size_t looks = waits.waits.size();
    // The bytes read in a block are taken without another look.
    EXPECT_EQ(link.receive(), 'a');
    EXPECT_TRUE(link.status().dataReady);
    EXPECT_EQ(link.receive(), 'b');
    EXPECT_EQ(waits.waits.size(), looks);

    // A receive with nothing there sleeps in the wait until the caller sends.
    waits.atWait = [&](size_t n) {
        if (n == looks + 2) put(sp.caller.get(), "c");
    };
    EXPECT_EQ(link.receive(), 'c');
    EXPECT_TRUE(waits.waitedFor(fd, POLLIN, true));

    // A full transmit ring waits in it for room; a reader comes after a few waits.
    waits.waits.clear();
    std::atomic<bool> stop{false};
    std::string got;
    std::thread reader;
    waits.atWait = [&](size_t n) {
        if (n == 3 && !reader.joinable())
            reader = std::thread([&] {
                while (!stop) {
                    got += drain(sp.caller.get(), SIZE_MAX, 50);
                }
            });
    };
    const std::string block(PosixLink::transmitSize + 20000, 'x');
    size_t sent = 0;
    while (sent < block.size()) {
        const uint16_t piece = static_cast<uint16_t>(std::min<size_t>(block.size() - sent, 60000));
        const uint16_t took = link.sendBlock(reinterpret_cast<const uint8_t*>(block.data()) + sent, piece);
        ASSERT_EQ(took, piece);
        sent += took;
    }
    EXPECT_TRUE(waits.waitedFor(fd, POLLOUT, true));
    link.close();  // the rest goes out in the wait too
    stop = true;
    if (reader.joinable()) reader.join();
    got += drain(sp.caller.get(), block.size() - got.size());
    EXPECT_EQ(got.size(), block.size());
}

// More than the transmit buffer holds, to a reader slower than the door: the
// full buffer waits for the link instead of dropping bytes.
TEST_F(LinkDriverTest, OneMegabyteBurstArrivesByteExactAtASlowReader) {
    std::string burst(1 << 20, '\0');
    for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);

    auto run = [&](int doorFd, int readerFd) {
        Driver link;
        ASSERT_TRUE(link.init(doorFd));
        std::string got;
        std::thread reader([&] {
            char buf[1000];
            while (got.size() < burst.size()) {
                pollfd p{readerFd, POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) break;
                const ssize_t n = ::read(readerFd, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
                if (got.size() % 50000 < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        for (size_t i = 0; i < burst.size(); ++i) {
            if (!link->send(static_cast<uint8_t>(burst[i]))) {
                ADD_FAILURE() << "byte " << i << " refused";
                break;
            }
        }
        link->close();
        reader.join();
        EXPECT_EQ(got.size(), burst.size());
        EXPECT_TRUE(got == burst) << "the bytes differ";
    };
    {
        SCOPED_TRACE("socket pair");
        SocketPair sp;
        run(sp.door.get(), sp.caller.get());
    }
    {
        SCOPED_TRACE("pty");
        PtyPair pty;
        run(pty.slave.get(), pty.master.get());
    }
}

// More input than the receive ring holds stays in the link, in order, and a
// full ring does not make the platform's poll wake at once.
TEST_F(LinkDriverTest, InputBeyondTheReceiveRingWaitsInTheLink) {
    SocketPair sp;
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    std::string input(PosixLink::receiveSize + 4000, '\0');
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>('a' + i % 26);
    put(sp.caller.get(), input);
    link->pump();
    EXPECT_EQ(link->pollEvents() & POLLIN, 0);
    std::string got;
    while (link.ready()) got += static_cast<char>(link->receive());
    EXPECT_TRUE(got == input) << got.size() << " of " << input.size() << " bytes, or out of order";
    EXPECT_NE(link->pollEvents() & POLLIN, 0);
}

TEST_F(LinkDriverTest, TelnetLinkDecodesInputAnswersAndDoublesIac) {
    ScopedEnv env;
    env.set("ORVO_TELNET", "1");
    SocketPair sp;
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    using namespace telnet;
    put(sp.caller.get(), std::string("a\xFF\xFF") + char(IAC) + char(DO) + char(24) + std::string("b\r\0c", 4));
    EXPECT_EQ(link.receive(5), "a\xFF" "b\r" "c");
    link.send("\xFF" "z");
    link->pump();
    const std::string expected = openingOffer() + std::string{char(IAC), char(WONT), char(24)} + "\xFF\xFF" "z";
    EXPECT_EQ(drain(sp.caller.get(), expected.size()), expected);
}

// A door started per connection with ORVO_TELNET=1 on its socket made no
// offer: the client stayed in line mode with local echo, and the editing
// keys garbled the posting. Every telnet link now offers what the listener
// offers, and a client that agrees to tell its terminal type is asked once.
TEST_F(LinkDriverTest, EveryTelnetLinkOffersCharacterModeAndLearnsTheTerminalType) {
    using namespace telnet;
    ScopedEnv env;
    env.set("ORVO_TELNET", "1");
    SocketPair sp;
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    EXPECT_EQ(drain(sp.caller.get(), openingOffer().size()), openingOffer());
    EXPECT_STREQ(link->terminalType(), "");
    put(sp.caller.get(), std::string{char(IAC), char(DO), char(optEcho), char(IAC), char(WILL), char(optTerminalType)});
    link->pump();  // read in, the answer queued
    link->pump();  // written out
    const std::string ask{char(IAC), char(SB), char(optTerminalType), char(subSend), char(IAC), char(SE)};
    EXPECT_EQ(drain(sp.caller.get(), ask.size()), ask);
    put(sp.caller.get(), std::string{char(IAC), char(SB), char(optTerminalType), char(subIs)} + "XTERM-256COLOR" +
                             std::string{char(IAC), char(SE)} + "k");
    EXPECT_EQ(link.receive(1), "k");
    EXPECT_STREQ(link->terminalType(), "XTERM-256COLOR");
    EXPECT_EQ(drain(sp.caller.get(), SIZE_MAX, 50), "") << "nothing more is asked";
}

TEST_F(LinkDriverTest, IacSplitAcrossReadsAtEveryPosition) {
    using namespace telnet;
    ScopedEnv env;
    env.set("ORVO_TELNET", "1");
    const std::string seq = std::string("x") + char(IAC) + char(SB) + "\x18\x01" + char(IAC) + char(SE) + char(IAC) +
                            char(IAC) + char(IAC) + char(WONT) + char(31) + "\r\n" + "y";
    for (size_t cut = 1; cut < seq.size(); ++cut) {
        SCOPED_TRACE(cut);
        SocketPair sp;
        Driver link;
        ASSERT_TRUE(link.init(sp.door.get()));
        put(sp.caller.get(), seq.substr(0, cut));
        link->pump();  // the first part is read on its own
        put(sp.caller.get(), seq.substr(cut));
        EXPECT_EQ(link.receive(4), "x\xFF\ry");
    }
}

TEST_F(LinkDriverTest, ListenerAcceptsOneCallerAndOffersCharacterMode) {
    // A port that was free a moment ago.
    uint16_t port = 0;
    {
        UniqueFd probe(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(bind(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(getsockname(probe.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
        port = ntohs(addr.sin_port);
    }
    ScopedEnv env;
    env.set("ORVO_LINK2", "listen:" + std::to_string(port));

    UniqueFd client;
    std::thread caller([&] {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int tries = 0; tries < 200; ++tries) {
            int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                client.reset(s);
                return;
            }
            ::close(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    Driver link;
    const bool opened = link->openPort(1);  // COM2
    caller.join();
    ASSERT_TRUE(opened);
    ASSERT_GE(client.get(), 0);
    using namespace telnet;
    const std::string offer = openingOffer();
    EXPECT_EQ(drain(client.get(), offer.size()), offer);
    put(client.get(), std::string{char(IAC), char(DO), char(optEcho)} + "hi");
    EXPECT_EQ(link.receive(2), "hi");
    link->pump();
    EXPECT_EQ(drain(client.get(), SIZE_MAX, 50), "") << "the answer to the offer is not answered";
    link->close();
    char c;
    EXPECT_EQ(::read(client.get(), &c, 1), 0) << "the driver closes the caller it accepted";
}

TEST(LinkSettings, ParseTable) {
    using Kind = LinkSetting::Kind;
    struct Case { const char* text; bool ok; Kind kind; int fd; uint16_t port; const char* path; bool telnet; };
    const Case cases[] = {
        {"stdio", true, Kind::stdio, -1, 0, "", false},
        {"fd:5", true, Kind::descriptor, 5, 0, "", false},
        {"listen:2323", true, Kind::listener, -1, 2323, "", true},
        {"device:/dev/ttyS0", true, Kind::device, -1, 0, "/dev/ttyS0", false},
        {"fd:", false, Kind::stdio, 0, 0, "", false},
        {"fd:-1", false, Kind::stdio, 0, 0, "", false},
        {"fd:3x", false, Kind::stdio, 0, 0, "", false},
        {"listen:0", false, Kind::stdio, 0, 0, "", false},
        {"listen:70000", false, Kind::stdio, 0, 0, "", false},
        {"device:", false, Kind::stdio, 0, 0, "", false},
        {"STDIO", false, Kind::stdio, 0, 0, "", false},
        {"", false, Kind::stdio, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LinkSetting s;
        ASSERT_EQ(parseLinkSetting(c.text, s), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == Kind::descriptor) { EXPECT_EQ(s.fd, c.fd); }
        EXPECT_EQ(s.tcpPort, c.port);
        EXPECT_STREQ(s.path, c.path);
        EXPECT_EQ(s.telnet, c.telnet);
    }
}

TEST(LinkSettings, PortVariableBeatsTheCommonOneAndTelnetFollows) {
    ScopedEnv env;
    env.set("ORVO_LINK", "fd:7");
    env.set("ORVO_LINK1", "listen:2323");
    env.set("ORVO_TELNET2", "1");
    LinkSetting s;
    ASSERT_TRUE(linkSettingFromEnvironment(0, s));  // COM1
    EXPECT_EQ(s.kind, LinkSetting::Kind::listener);
    EXPECT_TRUE(s.telnet);
    ASSERT_TRUE(linkSettingFromEnvironment(1, s));  // COM2
    EXPECT_EQ(s.kind, LinkSetting::Kind::descriptor);
    EXPECT_EQ(s.fd, 7);
    EXPECT_TRUE(s.telnet);
    ASSERT_TRUE(linkSettingFromEnvironment(2, s));  // COM3
    EXPECT_FALSE(s.telnet);
    env.set("ORVO_TELNET1", "0");
    ASSERT_TRUE(linkSettingFromEnvironment(0, s));
    EXPECT_FALSE(s.telnet);
    env.set("ORVO_TELNET1", "yes");
    EXPECT_FALSE(linkSettingFromEnvironment(0, s));
    env.set("ORVO_LINK4", "/dev/ttyS0");
    EXPECT_FALSE(linkSettingFromEnvironment(3, s)) << "an unreadable setting opens nothing";
}

// The termios and modem-line calls a serial device gets. The device is a pty
// slave (it opens like one); every terminal call lands in the fake.
class FakeSerialLine : public SerialLine {
public:
    termios attrs{};
    std::vector<termios> sets;
    int modem = TIOCM_CD | TIOCM_DTR;
    std::vector<std::string> log;

    FakeSerialLine() {
        attrs.c_cflag = CS7 | PARENB | CREAD;
        attrs.c_lflag = ICANON | ECHO;
        cfsetispeed(&attrs, B9600);
        cfsetospeed(&attrs, B9600);
    }
    int getAttributes(int, termios& t) override { t = attrs; return 0; }
    int setAttributes(int, const termios& t) override { attrs = t; sets.push_back(t); log.push_back("set"); return 0; }
    int modemLines(int, int& bits) override { bits = modem; log.push_back("get modem"); return 0; }
    int clearModemLines(int, int bits) override {
        modem &= ~bits;
        log.push_back("clear " + std::to_string(bits));
        return 0;
    }
    int setModemLines(int, int bits) override {
        modem |= bits;
        log.push_back("raise " + std::to_string(bits));
        return 0;
    }
    int discard(int, int queue) override { log.push_back("flush " + std::to_string(queue)); return 0; }
};

TEST_F(LinkDriverTest, SerialDeviceLineSettingsFlowControlDtrAndCarrier) {
    PtyPair pty;
    ScopedEnv env;
    env.set("ORVO_LINK1", "device:" + pty.slavePath);
    FakeSerialLine line;
    const termios original = line.attrs;
    Driver link(line);
    ASSERT_TRUE(link->openPort(0));
    EXPECT_EQ(line.attrs.c_lflag & (ICANON | ECHO), 0u) << "raw while open";

    link->setLine(settings(2400, 8, LineSettings::Parity::none, 1));
    EXPECT_EQ(cfgetospeed(&line.attrs), speed_t(B2400));
    EXPECT_EQ(cfgetispeed(&line.attrs), speed_t(B2400));
    EXPECT_EQ(line.attrs.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.attrs.c_cflag & (PARENB | CSTOPB), 0u);
    link->setLine(settings(2400, 7, LineSettings::Parity::even, 2));
    EXPECT_EQ(line.attrs.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_EQ(line.attrs.c_cflag & (PARENB | PARODD | CSTOPB), tcflag_t(PARENB | CSTOPB));
    link->setLine(settings(300, 8, LineSettings::Parity::odd, 1));
    EXPECT_EQ(cfgetospeed(&line.attrs), speed_t(B300));
    EXPECT_EQ(line.attrs.c_cflag & (PARENB | PARODD), tcflag_t(PARENB | PARODD));

    link->setFlowControl(true);
    EXPECT_NE(line.attrs.c_cflag & CRTSCTS, 0u);
    link->setFlowControl(false);
    EXPECT_EQ(line.attrs.c_cflag & CRTSCTS, 0u);

    EXPECT_TRUE(link.carrier());
    line.log.clear();
    link->setDtr(false);
    EXPECT_EQ(line.log, std::vector<std::string>{"clear " + std::to_string(TIOCM_DTR)});
    EXPECT_TRUE(link.carrier()) << "the modem, not the driver, drops the carrier";
    line.modem &= ~TIOCM_CD;
    EXPECT_FALSE(link.carrier());
    line.modem |= TIOCM_CD;

    link->close();
    EXPECT_EQ(line.attrs.c_cflag, original.c_cflag);
    EXPECT_EQ(line.attrs.c_lflag, original.c_lflag);
}

// A serial device runs at the speed the board wrote, 57600 and 115200 too
// (once the speed travelled as the line byte only, which has no code for
// them: 57600 ran at 300 baud, 115200 at 19200); with no speed given it
// stays as it was set. The device is a pty slave, read back with tcgetattr.
TEST_F(LinkDriverTest, SerialDeviceRunsAtTheSpeedTheBoardWrote) {
    struct Case { uint32_t speed; speed_t expected; };
    for (Case c : {Case{57600, B57600}, Case{115200, B115200}, Case{2400, B2400}}) {
        SCOPED_TRACE(c.speed);
        PtyPair pty;
        termios before{};
        ASSERT_EQ(tcgetattr(pty.slave.get(), &before), 0);
        cfsetispeed(&before, B9600);
        cfsetospeed(&before, B9600);
        ASSERT_EQ(tcsetattr(pty.slave.get(), TCSANOW, &before), 0);
        ScopedEnv env;
        env.set("ORVO_LINK1", "device:" + pty.slavePath);
        Driver link;
        ASSERT_TRUE(link->openPort(0));
        termios t{};
        link->setLine(settings(0, 8, LineSettings::Parity::none, 1));
        ASSERT_EQ(tcgetattr(pty.slave.get(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B9600)) << "no speed given: the line stays as set";
        link->setLine(settings(c.speed, 8, LineSettings::Parity::none, 1));
        ASSERT_EQ(tcgetattr(pty.slave.get(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.expected);
        EXPECT_EQ(cfgetispeed(&t), c.expected);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        link->close();
    }
}

TEST_F(LinkDriverTest, LineSettingsTouchOnlyASerialDevice) {
    PtyPair pty;
    FakeSerialLine line;
    Driver link(line);
    ASSERT_TRUE(link.init(pty.slave.get()));
    const size_t setsAtOpen = line.sets.size();
    line.log.clear();
    link->setLine(settings(2400, 8, LineSettings::Parity::none, 1));
    link->setFlowControl(true);
    EXPECT_EQ(line.sets.size(), setsAtOpen);
    link.carrier();
    for (const auto& entry : line.log) EXPECT_NE(entry, "get modem");
}

}  // namespace

namespace {

// Send block: the count taken comes back.
uint16_t sendBlock(Driver& link, const uint8_t* p, uint16_t n) { return link->sendBlock(p, n); }

// Blocks of every size up to the 16-bit limit, several rings' worth in all,
// arrive whole and in order at a reader that takes its time; on a telnet link
// every 255 is doubled, a doubling falling on any piece edge.
TEST_F(LinkDriverTest, TransmitBlockBurstArrivesByteExactPlainAndTelnet) {
    std::string burst(600000, '\0');
    for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>(i % 5 == 0 ? 0xFF : (i * 13) & 0xFF);
    for (bool telnetOn : {false, true}) {
        SCOPED_TRACE(telnetOn ? "telnet" : "plain");
        ScopedEnv env;
        env.set("ORVO_TELNET", telnetOn ? "1" : "0");
        std::string expected = telnetOn ? openingOffer() : "";
        for (char c : burst) {
            expected += c;
            if (telnetOn && c == '\xFF') expected += c;
        }
        SocketPair sp;
        Driver link;
        ASSERT_TRUE(link.init(sp.door.get()));
        std::string got;
        std::thread reader([&] {
            char buf[1000];
            while (got.size() < expected.size()) {
                pollfd p{sp.caller.get(), POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) break;
                const ssize_t n = ::read(sp.caller.get(), buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
                if (got.size() % 50000 < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto* bytes = reinterpret_cast<const uint8_t*>(burst.data());
        const uint16_t sizes[] = {1, 2047, 2048, 2049, 4097, 65535, 12345, 3};
        size_t at = 0;
        for (size_t k = 0; at < burst.size(); ++k) {
            const uint16_t n = static_cast<uint16_t>(std::min<size_t>(sizes[k % 8], burst.size() - at));
            const uint16_t taken = sendBlock(link, bytes + at, n);
            if (taken != n) {
                ADD_FAILURE() << "block at " << at << ": " << taken << " of " << n << " taken";
                break;
            }
            at += n;
        }
        link->close();
        reader.join();
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the bytes differ";
    }
}

// A caller that has gone: blocks are taken while the ring has room, then
// the count comes back short at once instead of the driver waiting, and
// nothing is taken after that.
TEST_F(LinkDriverTest, TransmitBlockToAGoneCallerComesBackShortWithoutWaiting) {
    SocketPair sp;
    Driver link;
    ASSERT_TRUE(link.init(sp.door.get()));
    sp.caller.reset();
    const std::string block(60000, 'x');
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    const auto start = std::chrono::steady_clock::now();
    uint16_t last = 0;
    // Enough blocks to fill the transmit ring, and one more.
    const size_t blocks = PosixLink::transmitSize / 60000 + 2;
    for (size_t i = 0; i < blocks && (last = sendBlock(link, bytes, 60000)) == 60000; ++i) {
    }
    EXPECT_LT(last, 60000);
    EXPECT_EQ(sendBlock(link, bytes, 60000), 0);
    EXPECT_FALSE(link.carrier());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
