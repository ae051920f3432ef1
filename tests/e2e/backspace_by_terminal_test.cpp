// What byte 127 means by the kind of the caller's terminal, end to end: a
// VT terminal (named by the telnet client's terminal type or the pty's TERM,
// or known by the VT keys it sent) rubs out the character before the cursor
// with it; an ANSI-BBS terminal or a caller nothing is known of deletes the
// one under the cursor. The caller types "abc", 127 and "!" at the end of the
// first line and posts it: "ab!" for a Backspace, "abc!" for a Delete.
#include "tests/harness/board_session.h"

#include <unistd.h>

#include <string>

#include "tests/harness/pty_tools.h"

using namespace e2e;

namespace {

struct BackspaceCase {
    const char* name;
    enum class Via { telnetClient, pty, rawSocket } via;
    const char* term;    // TERM of the telnet client or of the pty; nullptr: none
    std::string typed;   // the first line as typed
    std::string posted;  // what the store holds
};

void PrintTo(const BackspaceCase& c, std::ostream* os) { *os << c.name; }

class BackspaceByTerminal : public ::testing::TestWithParam<BackspaceCase> {};

// The door on its listener, the system's telnet client on a pty of its own
// with the case's TERM, the keys typed on that pty.
void postThroughTelnetClient(Board& board, const BackspaceCase& c) {
    ASSERT_EQ(access("/usr/bin/telnet", X_OK), 0) << "the system's telnet client (scripts/install-deps.sh)";
    const int port = freeTcpPort();
    auto o = optionsIn(board, DoorProcess::Link::none, {}, true);
    o.env.push_back({"ORVO_LINK", "listen:" + std::to_string(port)});
    DoorProcess door(o);
    door.start();
    Screens sc;
    ASSERT_TRUE(waitSysopScreen(door, sc, "waiting for a caller on 127.0.0.1:" + std::to_string(port)))
        << dump(sc.sysop);

    PtyPair pty;
    const std::string term = c.term;
    PtyChild client(pty, [&] {
        setenv("TERM", term.c_str(), 1);
        execl("/usr/bin/telnet", "telnet", "127.0.0.1", std::to_string(port).c_str(), static_cast<char*>(nullptr));
    }, true);
    std::string seen;
    auto waitFor = [&](const std::string& text) {
        for (int waited = 0; waited < waitMs; waited += 20) {
            seen += readFor(pty.master.get(), 10, 10);
            door.pump(10);
            if (seen.find(text) != std::string::npos) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitFor("Quit")) << seen;
    writeAllTo(pty.master.get(), "E");
    ASSERT_TRUE(waitFor("Blank to quit")) << seen;
    writeAllTo(pty.master.get(), c.typed);
    ASSERT_TRUE(waitFor("!"));
    seen.clear();
    writeAllTo(pty.master.get(), "\r");
    writeAllTo(pty.master.get(), "\r");
    ASSERT_TRUE(waitFor("Are you sure?")) << seen;
    seen.clear();
    writeAllTo(pty.master.get(), "y");
    ASSERT_TRUE(waitFor("Quit")) << seen;
    writeAllTo(pty.master.get(), "q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
}

// The door on a pty with TERM as a board's telnet daemon sets it, or on a
// raw socket.
void postOnLink(Board& board, const BackspaceCase& c) {
    const bool pty = c.via == BackspaceCase::Via::pty;
    std::vector<std::string> args;
    if (!pty) args.push_back("/H5");
    auto o = optionsIn(board, pty ? DoorProcess::Link::stdioPty : DoorProcess::Link::socket, args);
    o.socketFd = 5;
    if (c.term) o.env.push_back({"TERM", c.term});
    DoorProcess door(o);
    door.start();
    ASSERT_TRUE(door.waitCaller("Quit", waitMs)) << door.callerOutput();
    door.sendCaller("E");
    ASSERT_TRUE(door.waitCaller("Blank to quit", waitMs));
    door.sendCaller(c.typed);
    ASSERT_TRUE(door.waitCaller("!", waitMs));
    door.sendCaller("\r\r");
    ASSERT_TRUE(door.waitCaller("Are you sure? [N]", waitMs)) << door.callerOutput();
    door.sendCaller("y");
    door.settle();
    door.sendCaller("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
}

TEST_P(BackspaceByTerminal, Byte127AtTheEndOfALine) {
    const BackspaceCase& c = GetParam();
    Board board;
    board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
    ASSERT_EQ(board.init(), 0);
    const std::string fresh = board.store();
    if (c.via == BackspaceCase::Via::telnetClient) postThroughTelnetClient(board, c);
    else postOnLink(board, c);
    EXPECT_EQ(board.store(), withMessage(fresh, {c.posted}, "Jo Caller"));
}

using Via = BackspaceCase::Via;
const std::string left = "\x1b[D", vtDelete = "\x1b[3~";

INSTANTIATE_TEST_SUITE_P(
    E2e, BackspaceByTerminal,
    ::testing::Values(BackspaceCase{"telnetClientInXterm", Via::telnetClient, "xterm", "abc\x7f!", "ab!"},
                      BackspaceCase{"telnetClientInTmux", Via::telnetClient, "tmux-256color", "abc\x7f!", "ab!"},
                      BackspaceCase{"telnetClientOnAnsiBbs", Via::telnetClient, "ansi", "abc\x7f!", "abc!"},
                      BackspaceCase{"ptyXterm", Via::pty, "xterm-256color", "abc\x7f!", "ab!"},
                      BackspaceCase{"ptyAnsi", Via::pty, "ansi", "abc\x7f!", "abc!"},
                      BackspaceCase{"rawSocket", Via::rawSocket, nullptr, "abc\x7f!", "abc!"},
                      BackspaceCase{"rawSocketAfterVtDelete", Via::rawSocket, nullptr,
                                    "abc" + left + vtDelete + "\x7f!", "a!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
