/*
 * Runs the local login prompt against a fake console and checks both the screen it draws and the
 * caller record it fills in. Keys are queued before the call, since the prompt reads them while it
 * runs; the rows, attributes and callerInfo are examined afterwards. One test pins layout, colours
 * and fixed values, the other varies the sysop's name and the typed keys.
 */
#include "door/local_login.h"

#include "term/caller_screen.h"
#include "tests/door/door_fixture.h"

namespace {

using LocalLogin = DoorTest;

// The rule is 78 characters wide: two at each end around 74 of one line byte.
std::string ruleLine() { return "\xF9-" + std::string(74, '\xC4') + "-\xF9"; }

TEST_F(LocalLogin, ScreenAndFixedValues) {
    // Row 1 must equal the rule exactly, so the login has to remove this text first.
    console.write("left over from before");
    doorConfig.sysopName = "Jane Sysop";
    // Level and node get distinctive values because the login must leave both as it found them.
    callerInfo.securityLevel = 42;
    callerInfo.nodeNumber = 3;
    fake.pushKeys("Bob\r");
    EXPECT_EQ(exitCodeOf(localLogin), -1);

    EXPECT_EQ(consoleRow(1), ruleLine());
    EXPECT_EQ(consoleAttr(1, 1), 8);
    EXPECT_EQ(consoleAttr(40, 1), 8);
    EXPECT_EQ(consoleRow(2), "  local login");
    EXPECT_EQ(consoleAttr(3, 2), 7);
    EXPECT_EQ(consoleAttr(4, 2), 15);
    EXPECT_EQ(consoleRow(3), ruleLine());
    EXPECT_EQ(consoleRow(4), "");
    EXPECT_EQ(consoleRow(5), "enter your name (or <enter> for Jane Sysop");
    EXPECT_EQ(consoleAttr(1, 5), 15);
    EXPECT_EQ(consoleAttr(2, 5), 7);
    EXPECT_EQ(consoleRow(6), ":Bob");
    EXPECT_EQ(consoleAttr(1, 6), 8);  // the colon in the dark grey left by the line before
    EXPECT_EQ(consoleAttr(2, 6), 7);  // what is typed in light grey

    EXPECT_EQ(callerInfo.realName, "Bob");
    EXPECT_EQ(callerInfo.handle, "SysOp");
    EXPECT_EQ(callerInfo.userNumber, 1);
    EXPECT_EQ(callerInfo.location, "Somewhere");
    EXPECT_EQ(callerInfo.timeLeftMinutes, 999);
    EXPECT_EQ(callerInfo.comPort, 0);
    EXPECT_EQ(callerInfo.callerBaud, 0);
    EXPECT_EQ(callerInfo.portBaud, 0);
    EXPECT_EQ(callerInfo.phoneNumber, "(000)000-0000");
    EXPECT_EQ(callerInfo.birthDate, "01/01/80");
    EXPECT_EQ(callerInfo.securityLevel, 42);
    EXPECT_EQ(callerInfo.nodeNumber, 3);
    EXPECT_TRUE(callerScreen.localMode);
    EXPECT_EQ(fake.sent, "");
    EXPECT_TRUE(fake.linkCalls().empty());
}

TEST_F(LocalLogin, TypedNames) {
    // An empty entry takes the sysop's name, 40 typed letters are cut to 30, and the backspace in
    // "Al\bnn" deletes the l, giving "Ann".
    struct Case {
        const char* sysop;
        std::string keys;
        std::string realName;
    } cases[] = {
        {"SysOp", "\r", "SysOp"},
        {"Jane Sysop", "\r", "Jane Sysop"},
        {"SysOp", std::string(40, 'n') + "\r", std::string(30, 'n')},
        {"SysOp", "   \r", "   "},  // not trimmed
        {"SysOp", "Al\bnn\r", "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The cases share one fixture, so each starts from a reset console.
        console.reset();
        doorConfig.sysopName = c.sysop;
        fake.pushKeys(c.keys);
        localLogin();
        EXPECT_EQ(std::string(callerInfo.realName.view()), c.realName);
        EXPECT_EQ(callerInfo.handle, "SysOp");
    }
}

}  // namespace
