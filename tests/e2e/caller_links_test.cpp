// A caller on each kind of link: the door's standard input/output on a pty
// (as Linux boards start native doors), an inherited socket, the loopback
// listener with a telnet client, and a serial device (a pty slave).
#include "tests/harness/board_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/harness/pty_tools.h"

using namespace e2e;

namespace {

uint8_t bg(uint8_t attr) { return (attr >> 4) & 0x07; }

TEST(CallerLinks, StdioPtyCallerWithDoorSysInLowerCaseFolder) {
    Board board;
    board.config("3", "board/drop");
    board.doorSys("board/drop/door.sys", "COM1:", 60, "\n");
    ASSERT_EQ(board.init(), 0);
    const std::string fresh = board.store();

    DoorProcess door(optionsIn(board, DoorProcess::Link::stdioPty));
    door.start();
    Screens sc;
    const VtermScreen& s = sc.caller;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(s);
    EXPECT_EQ(row(s, 1).substr(0, 20), "\xc9\xcd\xcd\xcd\xcd\xb5 Orvo's PLOV \xc6");
    EXPECT_EQ(row(s, 9).substr(0, 16), "\xba    Posted by: ");
    EXPECT_EQ(row(s, 15).substr(27, 23), "(E) Enter a new message");
    EXPECT_EQ(bg(s.attrAt(32, 15)), 4);
    // The caller never receives the status bar.
    EXPECT_EQ(row(s, 24), "");
    EXPECT_EQ(row(s, 25), "");
    EXPECT_EQ(door.callerOutput().find("Answer the question!"), std::string::npos);

    // Arrows move the bar, wrapping both ways.
    door.sendCaller("\x1b[B");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return bg(s.attrAt(32, 16)) == 4; })) << dump(s);
    EXPECT_EQ(bg(s.attrAt(32, 15)), 0);
    door.sendCaller("\x1b[B");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return bg(s.attrAt(32, 15)) == 4; })) << dump(s);
    door.sendCaller("\x1b[A");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return bg(s.attrAt(32, 16)) == 4; })) << dump(s);

    // The hotkey in lower case picks its item wherever the bar is.
    door.sendCaller("e");
    ASSERT_TRUE(waitCallerScreen(door, sc, "5 lines max.")) << dump(s);
    const std::vector<std::string> lines = {"a caller on a pty", "arrows work", "so does the editor"};
    door.sendCaller(lines[0] + "\r");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return row(s, 3).find(lines[0]) != std::string::npos; })) << dump(s);
    // Left twice and a typed letter insert in the middle of the field.
    door.sendCaller("arrows wrk\x1b[D\x1b[Do\r");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return row(s, 4).find(lines[1]) != std::string::npos; })) << dump(s);
    door.sendCaller(lines[2] + "\r\r");
    ASSERT_TRUE(waitCallerScreen(door, sc, "Are you sure? [N]")) << dump(s);
    door.sendCaller("Y");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return row(s, 5).find(lines[2]) != std::string::npos && shows(s, "(Q) Quit"); }))
        << dump(s);
    // The author of a DOOR.SYS session without an alias is its full name.
    EXPECT_EQ(row(s, 9).substr(0, 25), "\xba    Posted by: Jo Caller");
    EXPECT_EQ(board.dir.read("bulletin.ans"), expectedBulletin(board, lines, "Jo Caller"));

    // Quit by the bar: Down, Enter.
    door.sendCaller("\x1b[B");
    ASSERT_TRUE(waitUntil(door, sc, [&] { return bg(s.attrAt(32, 16)) == 4; })) << dump(s);
    door.sendCaller("\r");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    sc.update(door);
    EXPECT_NE(door.callerOutput().find("Returning to the board.."), std::string::npos);
    EXPECT_EQ(board.store(), withMessage(fresh, lines, "Jo Caller"));

    termios now{};
    ASSERT_TRUE(door.callerTermios(now));
    EXPECT_TRUE(sameModes(now, door.callerTermiosAtStart())) << "the caller pty's modes restored";
}

// A socket caller: the board's DOOR.SYS, the /H switch naming the socket.
struct SocketCase {
    const char* name;
    const char* telnet;  // ORVO_TELNET, or nullptr for none
};

class SocketCaller : public ::testing::TestWithParam<SocketCase> {};

TEST_P(SocketCaller, MainScreenQuitAndByte255) {
    const bool telnet = GetParam().telnet && std::string(GetParam().telnet) == "1";
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    // A byte 255 in the art: doubled on a telnet link, as it is on a raw one.
    board.dir.write("orvo.ans", "before\xff" "after\r\n");

    auto o = optionsIn(board, DoorProcess::Link::socket, {"/H5"});
    o.socketFd = 5;
    if (GetParam().telnet) o.env.push_back({"ORVO_TELNET", GetParam().telnet});
    DoorProcess door(o);
    door.start();
    ASSERT_TRUE(door.waitCaller("after", waitMs)) << door.callerOutput();
    ASSERT_TRUE(door.waitCaller("Quit", waitMs));
    const std::string out = door.callerOutput();
    EXPECT_NE(out.find(telnet ? "before\xff\xff" "after" : "before\xff" "after"), std::string::npos);
    // A telnet link makes the listener's opening offer on an inherited
    // descriptor too; a raw one sends no telnet command.
    const std::string offer("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x18", 15);
    EXPECT_EQ(out.rfind(offer, 0), telnet ? 0u : std::string::npos);
    if (!telnet) {
        EXPECT_EQ(out.find("\xff\xfb"), std::string::npos);
    }

    if (telnet) {
        // A client's negotiation is answered and not taken as keys.
        door.sendCaller("\xff\xfb\x1f");  // WILL NAWS
        ASSERT_TRUE(door.waitCaller("\xff\xfe\x1f", waitMs));  // DONT NAWS
        door.sendCaller("\xff\xfb\x18");  // WILL TERMINAL-TYPE, as the offer asked
        ASSERT_TRUE(door.waitCaller("\xff\xfa\x18\x01\xff\xf0", waitMs));  // SEND
        door.sendCaller(std::string("\xff\xfa\x18\x00xterm\xff\xf0", 11));  // IS xterm
    }
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0) << door.callerOutput();
    EXPECT_NE(door.callerOutput().find("Returning to the board.."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(E2e, SocketCaller,
                         ::testing::Values(SocketCase{"raw", nullptr}, SocketCase{"rawByZero", "0"},
                                           SocketCase{"telnet", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A telnet client on the loopback listener.
class TelnetClient {
public:
    ~TelnetClient() {
        if (fd_ >= 0) close(fd_);
    }
    bool connectTo(int port, int timeoutMs) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
            close(fd_);
            fd_ = -1;
            usleep(20000);
        }
        return false;
    }
    void send(const std::string& b) { (void)::write(fd_, b.data(), b.size()); }
    // Reads for up to ms; the protocol goes to raw_, the data to data_.
    void pump(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) take(static_cast<uint8_t>(buf[i]));
    }
    bool waitData(const std::string& text, int timeoutMs) {
        const auto start = std::chrono::steady_clock::now();
        while (data_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) return false;
            pump(20);
        }
        return true;
    }
    std::string data_, commands_;

private:
    // IAC handling of a plain client: commands are collected, IAC IAC is 255.
    void take(uint8_t b) {
        switch (state_) {
        case 0:
            if (b == 255) state_ = 1;
            else data_ += static_cast<char>(b);
            break;
        case 1:
            if (b == 255) {
                data_ += '\xff';
                state_ = 0;
            } else if (b >= 251 && b <= 254) {
                verb_ = b;
                state_ = 2;
            } else if (b == 250) {
                state_ = 3;
            } else {
                state_ = 0;
            }
            break;
        case 2:
            commands_ += std::string{'\xff', static_cast<char>(verb_), static_cast<char>(b)};
            answer(verb_, b);
            state_ = 0;
            break;
        case 3:
            if (b == 255) state_ = 4;
            break;
        case 4: state_ = b == 240 ? 0 : 3; break;
        }
    }
    // Accepts the door's ECHO and SUPPRESS-GO-AHEAD, ignores the rest.
    void answer(uint8_t verb, uint8_t option) {
        if (verb == 251 && (option == 1 || option == 3)) send(std::string{'\xff', '\xfd', static_cast<char>(option)});
    }
    int fd_ = -1;
    int state_ = 0;
    uint8_t verb_ = 0;
};

TEST(CallerLinks, TelnetClientOnTheLoopbackListener) {
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    const std::string fresh = board.store();
    const int port = freeTcpPort();
    auto o = optionsIn(board, DoorProcess::Link::none);
    o.env.push_back({"ORVO_LINK", "listen:" + std::to_string(port)});
    DoorProcess door(o);
    door.start();

    TelnetClient client;
    ASSERT_TRUE(client.connectTo(port, waitMs));
    ASSERT_TRUE(client.waitData("Quit", waitMs)) << client.data_;
    // The door's opening offer came first: WILL ECHO, WILL SGA, WILL BINARY, DO BINARY.
    EXPECT_EQ(client.commands_.substr(0, 12), std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12));
    VtermScreen screen;
    screen.feed(client.data_);
    EXPECT_EQ(row(screen, 15).substr(27, 23), "(E) Enter a new message") << dump(screen);

    // A client offering an option the door does not use gets a refusal; a
    // telnet Enter (CR NUL) counts as one Enter.
    client.send("\xff\xfb\x1f");  // WILL NAWS
    const auto start = std::chrono::steady_clock::now();
    while (client.commands_.find("\xff\xfe\x1f") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(waitMs))
        client.pump(20);
    EXPECT_NE(client.commands_.find("\xff\xfe\x1f"), std::string::npos);
    client.send("e");
    ASSERT_TRUE(client.waitData("5 lines max.", waitMs));
    client.send(std::string("over telnet\r\0\r\0", 15));
    ASSERT_TRUE(client.waitData("Are you sure?", waitMs)) << client.data_;
    client.send("yq");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(board.store(), withMessage(fresh, {"over telnet"}, "Jo Caller"));
}

// A serial device runs at the port speed the board wrote on DOOR.SYS line 5.
// Once the speed reached the line only as the driver's line byte, which has
// no code for 57600 and above: 57600 ran at 300 baud and 115200 at 19200.
TEST(CallerLinks, SerialDeviceRunsAtThePortSpeedOfTheDropFile) {
    const struct { const char* speed; speed_t expected; } cases[] = {{"57600", B57600}, {"115200", B115200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Board board;
        std::vector<std::string> lines = doorSysLines("COM1:", 60, "Serial Caller");
        lines[4] = c.speed;
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        board.dir.write("DOOR.SYS", text);
        ASSERT_EQ(board.init(), 0);

        PtyPair line;
        auto o = optionsIn(board, DoorProcess::Link::none);
        o.env.push_back({"ORVO_LINK1", std::string("device:") + ptsname(line.master.get())});
        DoorProcess door(o);
        door.start();
        std::string seen;
        ASSERT_TRUE(readUntil(line.master.get(), "Quit", seen, waitMs)) << seen;
        termios t{};
        ASSERT_EQ(tcgetattr(line.slave.get(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.expected);
        EXPECT_EQ(cfgetispeed(&t), c.expected);
        writeAllTo(line.master.get(), "q");
        EXPECT_EQ(door.waitExit(exitMs), 0);
    }
}

}  // namespace
