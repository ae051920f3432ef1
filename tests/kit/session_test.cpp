#include "kit/session.h"

#include <sys/stat.h>

#include "term/caller_screen.h"
#include "platform/program_exit.h"
#include "door/multitasker.h"
#include "tests/door/door_fixture.h"

namespace {

// A DOOR.SYS of 19 lines on the given port line and speeds.
std::string doorSys(const std::string& port, const std::string& callerBaud, const std::string& portBaud) {
    std::string s = port + "\r\n" + callerBaud + "\r\n\r\n1\r\n" + portBaud + "\r\n";
    for (int i = 6; i <= 9; ++i) s += "\r\n";
    s += "Jack Caller\r\nSpringfield\r\n555\r\n\r\n\r\n100\r\n\r\n\r\n\r\n60\r\n";
    return s;
}

// The same DOOR.SYS naming another node (its fourth line).
std::string onNode(const std::string& doorSysText, const std::string& node) {
    std::string s = doorSysText;
    std::size_t at = 0;
    for (int line = 1; line < 4; ++line) at = s.find("\r\n", at) + 2;
    return s.replace(at, s.find("\r\n", at) - at, node);
}

class StartDoor : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        dir.enter();
        mkdir(dir.file("node").c_str(), 0755);
        dir.write("orvo.cfg", "3\r\nnode\r\nJane Sysop\r\nThe Board\r\n");
        fake.setClock(10, 20, 30, 40);
    }

    // The link's calls, by name, in order.
    std::vector<std::string> linkCalls() const { return fake.linkCallNames(); }
    // The line settings of the one setLine call.
    LineSettings lineSet() const { return fake.callsNamed("setLine").at(0).line; }
    // A fresh program with no calls seen yet and `dropFile` as the node's
    // DOOR.SYS (none when empty).
    void freshWithDropFile(const std::string& dropFile) {
        freshProgram();
        fake.calls.clear();
        std::remove(dir.file("node/DOOR.SYS").c_str());
        if (!dropFile.empty()) dir.write("node/DOOR.SYS", dropFile);
    }

    TempDir dir;
};

TEST_F(StartDoor, FromDoorSysOpensThePortClearsTheScreenAndDrawsTheStatusBar) {
    CommandLine line({});
    dir.write("node/DOOR.SYS", doorSys("COM2:", "19200", "38400"));
    sessionState.inactivityWarned = true;
    console.write("left over");

    ASSERT_EQ(exitCodeOf(startDoor), -1) << screen();

    // Detection comes first, before any file or port.
    ASSERT_FALSE(fake.calls.empty());
    EXPECT_EQ(fake.calls.front().name, "multitaskerAnswers");
    EXPECT_EQ(multitaskerKind, plainDos);

    EXPECT_FALSE(sessionState.inactivityWarned);
    EXPECT_EQ(sessionState.startTime.hour, 10);
    EXPECT_EQ(sessionState.startTime.minute, 20);
    EXPECT_EQ(sessionState.startTime.second, 30);
    EXPECT_EQ(sessionState.startTime.hundredths, 40);
    EXPECT_EQ(sessionState.lastActivity.minute, 20);
    EXPECT_EQ(sessionState.lastShownMinutes, 0);  // read before the allowance was known

    EXPECT_EQ(doorConfig.sysopName, "Jane Sysop");
    EXPECT_EQ(callerInfo.realName, "Jack Caller");
    EXPECT_EQ(callerInfo.timeLeftMinutes, 60);

    // Open (port 2 is the driver's port 1), 38400 8N1, flow control, purges.
    EXPECT_EQ(linkCalls(),
              (std::vector<std::string>{"openPort", "setLine", "setFlowControl", "purgeInput", "purgeOutput"}));
    EXPECT_EQ(fake.callsNamed("openPort").at(0).port, 1);
    EXPECT_EQ(lineSet().speed, 38400u);
    EXPECT_EQ(lineSet().dataBits, 8);
    EXPECT_EQ(lineSet().parity, LineSettings::Parity::none);
    EXPECT_EQ(lineSet().stopBits, 1);
    EXPECT_TRUE(fake.callsNamed("setFlowControl").at(0).on);
    EXPECT_TRUE(sessionState.fossilActive);
    EXPECT_FALSE(callerScreen.localMode);

    EXPECT_EQ(consoleRow(1), "");
    EXPECT_NE(consoleRow(24), "");
    EXPECT_EQ(console.winBottom, 23);
    EXPECT_EQ(fake.sent, "");

    // Every end closes the port, once.
    EXPECT_EQ(exitCodeOf([] { haltProgram(0); }), 0);
    EXPECT_EQ(fake.callsNamed("close").size(), 1u);
}

TEST_F(StartDoor, CommandLineOverridesTheConfiguredFolderAndNode) {
    dir.write("orvo.cfg", "1\r\nnowhere\r\nJane Sysop\r\nThe Board\r\n");
    mkdir(dir.file("other").c_str(), 0755);
    dir.write("other/vivid2.sys",
              "1\r\nVera\r\nV\r\nX\r\n\r\n30\r\n5\r\n\r\n\r\n1\r\n2400\r\n2400\r\nP\r\n01/01/80\r\n");
    CommandLine line({"-n2", "/Pother"});
    ASSERT_EQ(exitCodeOf(startDoor), -1) << screen();
    EXPECT_EQ(callerInfo.realName, "Vera");
    EXPECT_EQ(callerInfo.nodeNumber, 2);
    EXPECT_EQ(doorConfig.dropFilePath, "nowhere\\");
    EXPECT_EQ(lineSet().speed, 2400u);  // 2400 8N1
    EXPECT_EQ(lineSet().dataBits, 8);
}

// The watchers' endpoint opens on the node the start settled (the drop
// file's, or the command line's for a local login), before the caller's link; a local session
// tells the platform no link will come. Both were once calls past the
// platform interface, so a test platform never saw them.
TEST_F(StartDoor, WatchersEndpointOpensOnTheSettledNodeAndALocalSessionSaysNoLinkComes) {
    struct Case {
        const char* name;
        std::vector<std::string> params;
        std::string dropFile;
        int node;
        bool local;
    } cases[] = {
        {"remote, node from the drop file", {}, onNode(doorSys("COM1:", "19200", "38400"), "6"), 6, false},
        {"local login, node from the command line", {"/L", "-n4"}, "", 4, true},
        {"port 0", {}, onNode(doorSys("COM0:", "19200", "38400"), "5"), 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWithDropFile(c.dropFile);
        fake.pushKeys("\r");
        CommandLine line(c.params);

        ASSERT_EQ(exitCodeOf(startDoor), -1) << screen();
        std::vector<std::string> order;
        for (const FakeCall& call : fake.calls)
            if (call.name == "openAttachEndpoint" || call.name == "sessionHasNoCallerLink" || call.name == "openPort")
                order.push_back(call.name);
        EXPECT_EQ(order, c.local ? (std::vector<std::string>{"openAttachEndpoint", "sessionHasNoCallerLink"})
                                 : (std::vector<std::string>{"openAttachEndpoint", "openPort"}));
        ASSERT_FALSE(fake.callsNamed("openAttachEndpoint").empty());
        EXPECT_EQ(fake.callsNamed("openAttachEndpoint").at(0).port, c.node);
        EXPECT_EQ(exitCodeOf([] { haltProgram(0); }), 0);
        fake.localInput.clear();
    }
}

TEST_F(StartDoor, LocalSessionsMakeNoDriverCallAtAll) {
    struct Case {
        const char* name;
        std::vector<std::string> params;
        std::string dropFile;
    } cases[] = {
        {"local login", {"/L"}, ""},
        {"port 0", {}, doorSys("COM0:", "19200", "38400")},
        {"caller speed 0", {}, doorSys("COM1:", "0", "38400")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWithDropFile(c.dropFile);
        fake.pushKeys("\r");
        CommandLine line(c.params);

        ASSERT_EQ(exitCodeOf(startDoor), -1) << screen();
        EXPECT_TRUE(callerScreen.localMode);
        EXPECT_FALSE(sessionState.fossilActive);
        EXPECT_EQ(exitCodeOf([] { haltProgram(0); }), 0);
        EXPECT_TRUE(fake.linkCalls().empty());
        EXPECT_EQ(console.winBottom, 23);
        fake.localInput.clear();
    }
}

// The port speed reaches the line in full. It once kept only its low 16
// bits (67936 came as 2400, 115200 as 49664) and travelled only as the line
// byte, which has no code for 57600 and above: a serial line set to 57600 ran
// at 300 baud, one set to 115200 at 19200.
TEST_F(StartDoor, PortSpeedReachesTheLineInFullAndZeroLeavesTheLineAlone) {
    const std::vector<std::string> withLine{"openPort", "setLine", "setFlowControl", "purgeInput", "purgeOutput"};
    const std::vector<std::string> withoutLine{"openPort", "setFlowControl", "purgeInput", "purgeOutput"};
    struct Case {
        const char* portBaud;
        uint32_t speed;  // 0: no setLine call
    } cases[] = {
        {"0", 0}, {"38400", 38400}, {"57600", 57600}, {"115200", 115200}, {"67936", 67936},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portBaud);
        freshProgram();
        fake.calls.clear();
        dir.write("node/DOOR.SYS", doorSys("COM1", "2400", c.portBaud));
        CommandLine line({});
        ASSERT_EQ(exitCodeOf(startDoor), -1) << screen();
        EXPECT_EQ(linkCalls(), c.speed ? withLine : withoutLine);
        if (c.speed) {
            EXPECT_EQ(lineSet().speed, c.speed);
            EXPECT_EQ(lineSet().dataBits, 8);
            EXPECT_EQ(lineSet().parity, LineSettings::Parity::none);
            EXPECT_EQ(lineSet().stopBits, 1);
        }
        EXPECT_TRUE(sessionState.fossilActive);
    }
}

TEST_F(StartDoor, FailuresEndWithTheirCodesAndCloseNothing) {
    struct Case {
        const char* name;
        const char* config;  // null: no configuration file
        std::vector<std::string> params;
        bool dropFile;
        bool driver;
        int exitCode;
        const char* message;  // first line of the screen
    } cases[] = {
        {"no configuration", nullptr, {}, true, true, 1, "unable to find orvo.cfg!"},
        {"short configuration", "3\r\nnode\r\n", {}, true, true, 2, "not enough lines in .cfg file!  read the docs!"},
        {"bad kind", "9\r\nnode\r\nS\r\nB\r\n", {}, true, true, 2, "invalid drop file type on line 1 of config file!"},
        {"help", "3\r\nnode\r\nS\r\nB\r\n", {"/L", "/?"}, true, true, 0, ""},
        {"no drop file", "3\r\nnode\r\nS\r\nB\r\n", {}, false, true, 4, "unable to find node\\DOOR.SYS"},
        {"no driver", "3\r\nnode\r\nS\r\nB\r\n", {}, true, false, 5, "error initializing fossil driver!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWithDropFile(c.dropFile ? doorSys("COM1", "2400", "2400") : "");
        fake.tones.clear();
        fake.driverPresent = c.driver;
        std::remove(dir.file("orvo.cfg").c_str());
        if (c.config) dir.write("orvo.cfg", c.config);
        CommandLine line(c.params);

        EXPECT_EQ(exitCodeOf(startDoor), c.exitCode);
        EXPECT_EQ(consoleRow(1), c.message);
        EXPECT_FALSE(sessionState.fossilActive);
        EXPECT_TRUE(fake.callsNamed("close").empty());
        EXPECT_EQ(fake.tones.empty(), c.exitCode == 0);
        EXPECT_EQ(fake.sent, "");
        if (c.exitCode == 5) {
            EXPECT_EQ(consoleAttr(1, 1), 3);
            EXPECT_EQ(consoleAttr(2, 1), 11);
        }
    }
    fake.driverPresent = true;
}

TEST_F(StartDoor, DoorExitClosesOnlyAPortItOpened) {
    struct Case {
        bool localMode, fossilActive;
        size_t closes;
    } cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        fake.calls.clear();
        callerScreen.localMode = c.localMode;
        sessionState.fossilActive = c.fossilActive;
        doorExit();
        EXPECT_EQ(fake.callsNamed("close").size(), c.closes);
    }
}

}  // namespace
