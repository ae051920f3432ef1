// Callers on today's terminals, end to end: Enter as CR LF or CR NUL on
// every link, a UTF-8 terminal named by /U, and /A asking the terminal.
#include "tests/harness/board_session.h"

#include <string>

using namespace e2e;

namespace {

// A DOOR.SYS board with a fresh store, and the door on a socket or a pty.
struct TerminalBoard {
    Board board;
    std::string fresh;
    TerminalBoard() {
        board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
        if (board.init() == 0) fresh = board.store();
    }
    DoorProcess::Options options(DoorProcess::Link link, std::vector<std::string> args = {},
                                 const char* telnet = nullptr) {
        if (link == DoorProcess::Link::socket) args.push_back("/H5");
        auto o = optionsIn(board, link, args);
        o.socketFd = 5;
        if (telnet) o.env.push_back({"ORVO_TELNET", telnet});
        return o;
    }
};

// Waits until the caller's output holds text after its first `from` bytes.
bool waitCallerAfter(DoorProcess& door, const std::string& text, size_t from) {
    for (int waited = 0; waited < waitMs; waited += 20) {
        if (door.callerOutput().find(text, from) != std::string::npos) return true;
        door.pump(20);
    }
    return false;
}

struct EnterCase {
    const char* name;
    DoorProcess::Link link;
    const char* telnet;
    std::string enter;
};

class EnterKey : public ::testing::TestWithParam<EnterCase> {};

// A client sending CR LF for Enter lost its posting on a raw link: the blank
// line's CR ended entry, and its LF answered "Are you sure? [N]" as no.
TEST_P(EnterKey, PostingWithThisEnterReachesTheStore) {
    const EnterCase& c = GetParam();
    TerminalBoard t;
    ASSERT_FALSE(t.fresh.empty());
    DoorProcess door(t.options(c.link, {}, c.telnet));
    door.start();
    ASSERT_TRUE(door.waitCaller("Quit", waitMs)) << door.callerOutput();
    door.sendCaller("E");
    ASSERT_TRUE(door.waitCaller("Blank to quit", waitMs));
    door.sendCaller("first line" + c.enter + "second" + c.enter);
    door.sendCaller(c.enter);  // the blank line ends the entry
    ASSERT_TRUE(door.waitCaller("Are you sure? [N]", waitMs)) << door.callerOutput();
    const size_t asked = door.callerOutput().size();
    door.sendCaller("Y");
    ASSERT_TRUE(waitCallerAfter(door, "Quit", asked)) << door.callerOutput().substr(asked);
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(t.board.store(), withMessage(t.fresh, {"first line", "second"}, "Jo Caller"));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, EnterKey,
    ::testing::Values(EnterCase{"rawCrLf", DoorProcess::Link::socket, nullptr, "\r\n"},
                      EnterCase{"rawCrNul", DoorProcess::Link::socket, nullptr, std::string("\r\0", 2)},
                      EnterCase{"rawLoneCr", DoorProcess::Link::socket, nullptr, "\r"},
                      EnterCase{"telnetCrLf", DoorProcess::Link::socket, "1", "\r\n"},
                      EnterCase{"telnetCrNul", DoorProcess::Link::socket, "1", std::string("\r\0", 2)},
                      EnterCase{"telnetLoneCr", DoorProcess::Link::socket, "1", "\r"},
                      EnterCase{"ptyCrLf", DoorProcess::Link::stdioPty, nullptr, "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The caller's screen on a UTF-8 terminal, behind a telnet client's lines.
// The telnet link's opening offer, which the client takes for itself.
const std::string openingOffer("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x18", 15);

// What the door sent after its opening offer.
std::string afterOffer(const std::string& sent) {
    return sent.rfind(openingOffer, 0) == 0 ? sent.substr(openingOffer.size()) : sent;
}

void showOnUtf8Terminal(VtermScreen& s, const std::string& sent) {
    s.feed("Trying 127.0.0.1...\r\nConnected to 127.0.0.1.\r\nEscape character is '^]'.\r\n");
    s.feed(afterOffer(sent));
}

// The art's first glyphs as they go out, and its first row on the screen.
const std::string artTopUtf8 = "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90";
const std::string artTopCp437 = "\xc9\xcd\xcd\xcd\xcd";
const std::string artRowCp437 = "\xc9\xcd\xcd\xcd\xcd\xb5 Orvo's PLOV \xc6";

TEST(Utf8Caller, ArtAndEchoInUtf8AndThePostingStoredAsCp437) {
    TerminalBoard t;
    ASSERT_FALSE(t.fresh.empty());
    DoorProcess door(t.options(DoorProcess::Link::socket, {"/U"}, "1"));
    door.start();
    ASSERT_TRUE(door.waitCaller("Quit", waitMs)) << door.callerOutput();
    EXPECT_NE(door.callerOutput().find(artTopUtf8), std::string::npos);
    {
        VtermScreen s(25, 80, VtermScreen::Kind::vtUtf8);
        showOnUtf8Terminal(s, door.callerOutput());
        EXPECT_EQ(row(s, 1).substr(0, 20), artRowCp437);
    }

    door.sendCaller("E");
    ASSERT_TRUE(door.waitCaller("Blank to quit", waitMs));
    door.sendCaller("caf\xc3\xa9 \xc2\xbd \xe2\x96\x88x\x7f!");  // 127 is that terminal's Backspace
    ASSERT_TRUE(door.waitCaller("!", waitMs));
    door.settle();
    VtermScreen s(25, 80, VtermScreen::Kind::vtUtf8);
    showOnUtf8Terminal(s, door.callerOutput());
    EXPECT_EQ(row(s, 3).substr(5, 9), "caf\x82 \xab \xdb!");
    door.sendCaller("\r\n\r\n");
    ASSERT_TRUE(door.waitCaller("Are you sure? [N]", waitMs));
    door.sendCaller("y");
    door.settle();
    door.sendCaller("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    // Telnet below UTF-8: no byte 255 ever reaches the link, and none of
    // the door's own bytes 128-255 goes out raw.
    ASSERT_EQ(door.callerOutput().rfind(openingOffer, 0), 0u);
    const std::string out = afterOffer(door.callerOutput());
    EXPECT_EQ(out.find('\xff'), std::string::npos);
    EXPECT_EQ(out.find(artTopCp437), std::string::npos);
    EXPECT_EQ(t.board.store(), withMessage(t.fresh, {"caf\x82 \xab \xdb!"}, "Jo Caller"));
}

struct ProbeCase {
    const char* name;
    const char* answer;  // to the two cursor-position reports; nullptr: never
    const char* rest;    // the answer's rest, sent a little later
    bool utf8;
};

class CharsetProbe : public ::testing::TestWithParam<ProbeCase> {};

// /A asks before the first screen: the door's first bytes are the probe,
// and it waits for the answer before it sends anything else.
TEST_P(CharsetProbe, TheAnswerPicksTheCharsetAndNothingOfTheProbeStays) {
    const ProbeCase& c = GetParam();
    TerminalBoard t;
    ASSERT_FALSE(t.fresh.empty());
    DoorProcess door(t.options(DoorProcess::Link::socket, {"/A"}));
    door.start();
    const std::string probe = "\r\x1b[6n\xc3\xa9\x1b[6n";
    ASSERT_TRUE(door.waitCaller(probe, waitMs)) << door.callerOutput();
    EXPECT_EQ(door.callerOutput().rfind(probe, 0), 0u);
    if (c.answer) {
        door.pump(50);
        EXPECT_EQ(door.callerOutput(), probe);  // nothing more before the answer
        door.sendCaller(c.answer);
        door.pump(50);
        door.sendCaller(c.rest);
    }
    ASSERT_TRUE(door.waitCaller("Quit", waitMs)) << door.callerOutput();
    const std::string out = door.callerOutput();
    EXPECT_NE(out.find(c.utf8 ? artTopUtf8 : artTopCp437), std::string::npos);
    EXPECT_EQ(out.find(c.utf8 ? artTopCp437 : artTopUtf8), std::string::npos);

    // The probe as either terminal shows it is gone once the screen is up.
    if (c.utf8) {
        VtermScreen s(25, 80, VtermScreen::Kind::vtUtf8);
        showOnUtf8Terminal(s, out);
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(s, r).find('\x82'), std::string::npos) << dump(s);
    } else {
        VtermScreen s(25, 80, VtermScreen::Kind::vt);
        s.feed("Trying 127.0.0.1...\r\n");
        s.feed(out);
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(s, r).find("\xc3\xa9"), std::string::npos) << dump(s);
        EXPECT_EQ(row(s, 1).substr(0, 20), artRowCp437);
    }
    door.sendCaller("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
}

INSTANTIATE_TEST_SUITE_P(E2e, CharsetProbe,
                         ::testing::Values(ProbeCase{"utf8Terminal", "\x1b[4;1R\x1b[4;2R", "", true},
                                           ProbeCase{"cp437Terminal", "\x1b[4;1R\x1b[4;3R", "", false},
                                           ProbeCase{"answerSplit", "\x1b[4;1R\x1b[4", ";2R", true},
                                           ProbeCase{"neverAnswers", nullptr, nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
