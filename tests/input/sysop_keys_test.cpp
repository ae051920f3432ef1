#include "input/sysop_keys.h"

#include <vector>

#include "term/caller_screen.h"
#include "input/key_input.h"
#include "input/status_bar.h"
#include "input/time_limit.h"
#include "term/ansi.h"
#include "term/output.h"
#include "tests/harness/vterm_screen.h"
#include "tests/input/input_fixture.h"

namespace {

std::string ext(char scan) { return std::string(1, '\0') + scan; }
const std::string altC = ext(46), altH = ext(35), altK = ext(37), altZ = ext(44);

// A menu-like wait: reads keys until one of its choices comes, keeping every
// key it was given.
std::vector<uint8_t> menuKeys;
uint8_t menuWait() {
    menuKeys.clear();
    for (;;) {
        uint8_t k = readKey().byte;
        menuKeys.push_back(k);
        if (k == '1' || k == '2') return k;
    }
}

class SysopKeys : public CallerOnLine {
protected:
    size_t dtrLowCalls() const {
        size_t n = 0;
        for (const auto& c : fake.callsNamed("setDtr")) n += !c.on;
        return n;
    }
};

TEST_F(SysopKeys, ChatInsideAMenuWaitEchoesEachEndInItsColoursAndTheMenuGoesOn) {
    console.window(1, 1, 80, 23);
    struct { std::string banner, typed; int firstAttr = 0, thirdAttr = 0; } inChat;
    fake.thenKeys(altC)
        .thenLink("hi")
        .thenKeys("yo")
        .thenKeys("\b")
        .thenLink("\r")
        .thenKeys("\b")    // at a line start: nothing to rub out
        .thenKeys(ext(72))  // Up: no character, nothing echoed
        .thenKeys(altZ)     // help line: nothing echoed
        .thenDo([&] { inChat = {consoleRow(2), consoleRow(4), consoleAttr(1, 4), consoleAttr(3, 4)}; })
        .thenKeys(altC)
        .thenLink("2");
    EXPECT_EQ(menuWait(), '2');
    EXPECT_EQ(menuKeys, std::vector<uint8_t>{'2'});  // the Alt-C never reaches the menu
    EXPECT_FALSE(sessionState.inChat);
    EXPECT_TRUE(sessionState.keyHelpShown);

    const std::string opened = "nitiated\x1b[30m]\r\n\x1b[K\r\n\x1b[K";
    const std::string closing = "\x1b[30m[\x1b[0;36;40mc\x1b[1mhat ";
    size_t from = fake.sent.find(opened);
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(fake.sent.substr(0, 2), "\r\n");
    from += opened.size();
    size_t to = fake.sent.find(closing, from);
    ASSERT_NE(to, std::string::npos);
    // Up, Alt-Z and the closing Alt-C read as 0 and are not echoed.
    const std::string echo = std::string("\x1b[0;37;40mhi") + "\x1b[1myo\b \b" + "\x1b[0;37;40m\r\n\x1b[K" +
                             "\x1b[1m" + "\r\n\x1b[K";
    EXPECT_EQ(fake.sent.substr(from, to - from), echo);
    // The closing banner, then the screen under the chat drawn again.
    const size_t closed = fake.sent.find("erminated\x1b[30m]", to);
    ASSERT_NE(closed, std::string::npos);
    EXPECT_NE(fake.sent.find("\x1b[2J", closed), std::string::npos);

    // The local screen showed the same stream during the chat.
    EXPECT_EQ(inChat.banner, "[chat mode initiated]");
    EXPECT_EQ(inChat.typed, "hiy");
    EXPECT_EQ(inChat.firstAttr, 0x07);
    EXPECT_EQ(inChat.thirdAttr, 0x0F);
}

// An arrow or an Alt key typed in chat was echoed as NUL: the caller's
// terminal ignored it, the sysop's screen drew a blank there, and from then
// on the two showed the chat a column apart.
TEST_F(SysopKeys, ChatKeysWithoutACharacterLeaveTheSysopScreenInStepWithTheCaller) {
    console.window(1, 1, 80, 23);
    std::string typed, apart;
    fake.thenKeys(altC)
        .thenLink("ab")
        .thenKeys(ext(75))  // Left
        .thenLink("cd")
        .thenKeys(altZ)
        .thenKeys(altZ)
        .thenLink("ef")
        .thenDo([&] {
            typed = consoleRow(4);
            VtermScreen caller;
            caller.feed(fake.sent);
            apart = caller.diffAgainstConsole(1, 23);
        })
        .thenKeys(altC)
        .thenLink("2");
    EXPECT_EQ(menuWait(), '2');
    EXPECT_EQ(fake.sent.find('\0'), std::string::npos);
    EXPECT_EQ(typed, "abcdef");
    EXPECT_EQ(apart, "");
}

// After a chat the caller's typing in the line editor came out below the
// chat's last line, over the art, in the chat's colours, and no longer in
// the editor's line.
TEST_F(SysopKeys, AfterChatTheCursorAndColoursAreWhereTheCallerLeftThem) {
    console.window(1, 1, 80, 23);
    gotoXY(19, 3);
    setColours(15, 1);
    fake.sent.clear();
    fake.thenKeys(altC).thenLink("hi\r").thenKeys("yo\r").thenKeys(altC).thenLink("2");
    EXPECT_EQ(menuWait(), '2');
    EXPECT_EQ(console.whereX(), 19);
    EXPECT_EQ(console.whereY(), 3);
    EXPECT_EQ(currentForeground(), 15);
    EXPECT_EQ(currentBackground(), 1);
    VtermScreen caller;
    caller.feed("\x1b[3;19H\x1b[1;37;44m" + fake.sent + "X");
    EXPECT_EQ(caller.charAt(19, 3), 'X');
    EXPECT_EQ(caller.attrAt(19, 3), 0x1F);
}

TEST_F(SysopKeys, CallerHangingUpDuringChatEndsWithTheCarrierMessage) {
    fake.thenKeys(altC).thenLink("a").thenDropCarrier();
    EXPECT_EQ(exitCodeOf([] { menuWait(); }), 10);
    EXPECT_EQ(fake.sent.find("erminated"), std::string::npos);
    EXPECT_NE(fake.sent.find("a"), std::string::npos);
}

TEST_F(SysopKeys, LostCarrierTellsTheSysopOnlyGivesOneSliceAndEndsWithTen) {
    fake.carrier = false;
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 10);
    EXPECT_TRUE(fake.sent.empty());
    // On the window's bottom row, of its own.
    EXPECT_EQ(consoleRow(25), "carrier dropped, returning to bbs ...");
    EXPECT_EQ(fake.timeSlices, 1u);
    EXPECT_EQ(fake.callsNamed("close").size(), 1u);  // the exit handler closed the port
}

TEST_F(SysopKeys, AltHLocalEndsAtOnceAndWritesNothing) {
    callerScreen.localMode = true;
    fake.pushKeys(altH);
    uint64_t start = fake.nowMs;
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_EQ(msSince(start), 0u);
    EXPECT_EQ(consoleRow(1), "");
    EXPECT_TRUE(fake.linkCalls().empty());
}

TEST_F(SysopKeys, AltHOnAModemThatDropsOnDtrSendsNoCommands) {
    fake.pushKeys(altH);
    uint64_t start = fake.nowMs;
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ(msSince(start), 2000u);
    EXPECT_EQ(dtrLowCalls(), 2u);
    EXPECT_TRUE(fake.callsNamed("setDtr").size() == 2u);  // DTR is never raised
}

TEST_F(SysopKeys, AltHOnAModemThatKeepsCarrierSendsEscapeAndHangUp) {
    fake.dtrDropsCarrier = false;
    fake.pushKeys(altH);
    uint64_t start = fake.nowMs;
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_EQ(fake.sent, "+++ATH0\r");
    EXPECT_EQ(msSince(start), 4000u);
    EXPECT_EQ(dtrLowCalls(), 2u);
    // The second DTR drop comes after the commands.
    const auto& calls = fake.calls;
    size_t lastSend = 0, lastDtr = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "send" || calls[i].name == "sendBlock") lastSend = i;
        if (calls[i].name == "setDtr") lastDtr = i;
    }
    EXPECT_GT(lastDtr, lastSend);
}

// Alt-H on a caller whose terminal the board handed over (a pty on the
// door's standard input/output) left that terminal in the door's last
// colours and mid-line for the board's next prompt.
TEST_F(SysopKeys, AltHOnABoardsTerminalLeavesItInDefaultColoursAtALineStart) {
    fake.lineOutlivesHangUp = true;
    sessionState.fossilActive = true;
    setColours(15, 1);
    writeRaw("menu");
    const size_t before = fake.sent.size();
    fake.pushKeys(altH);
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_EQ(fake.sent.substr(before, 6), "\x1b[0m\r\n");
}

TEST_F(SysopKeys, AltKKicksWithTheMessageToBothEndsAndCodeSixtyNine) {
    fake.pushKeys(altK);
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 69);
    EXPECT_NE(fake.sent.find("% \x1b[0;37;40mreturning to bbs \x1b[1;30m%"), std::string::npos);
    EXPECT_EQ(consoleRow(25), "% returning to bbs %");
}

TEST_F(SysopKeys, AltZTwiceShowsTheHelpLineThenTheBarAgain) {
    drawStatusBar(minutesLeft());
    std::string bar = consoleRow(25, true);
    EXPECT_TRUE(sysopKey(44));
    EXPECT_EQ(consoleRow(25).substr(0, 14), "  alt-c / chat");
    EXPECT_TRUE(sysopKey(44));
    EXPECT_FALSE(sessionState.keyHelpShown);
    EXPECT_EQ(consoleRow(25, true), bar);
    EXPECT_TRUE(fake.sent.empty());
}

TEST_F(SysopKeys, OtherScanCodesAreNotTaken) {
    EXPECT_FALSE(sysopKey(45));
    EXPECT_TRUE(fake.sent.empty());
}

}  // namespace
