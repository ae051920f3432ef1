// DOOR32.SYS: the eleven lines, the comm type deciding local or remote, and
// the comm handle becoming the caller's link.
#include <sys/socket.h>
#include <unistd.h>

#include "door/command_line.h"
#include "term/caller_screen.h"
#include "door/config_file.h"
#include "door/drop_files.h"
#include "tests/door/door_fixture.h"

namespace {

constexpr int door32Kind = 4;

// A socket pair: the door's end is a descriptor a board could hand over.
struct SocketPair {
    // Both stay -1 if socketpair fails, which a test can assert on before it uses the number.
    int door = -1, board = -1;
    SocketPair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) door = fds[0], board = fds[1];
    }
    // The descriptors close here, so the pair has to live as long as the reads that name it; after
    // that the door would refuse the number as not open.
    ~SocketPair() {
        close(door);
        close(board);
    }
};

// A descriptor number that is not open in this process.
int closedDescriptor() {
    // Taking a number from dup gives one the system really hands out. It counts as closed only
    // while nothing opened later holds it.
    int fd = dup(0);
    close(fd);
    return fd;
}

// Marks the three caller fields that this format has no line for, so a read that writes to them is
// noticed.
class Door32 : public DropFileTest {
protected:
    // The marks go in after the base set-up, whose reset of the records would wipe them.
    void SetUp() override {
        DropFileTest::SetUp();
        callerInfo.location = "unset";
        callerInfo.phoneNumber = "unset";
        callerInfo.birthDate = "unset";
    }

    // The descriptor handed to the link as the caller's (opening the link then
    // takes it: tests/platform/posix_link_test.cpp), -1 for none.
    int linkHandle() const { return fake.handleOverride; }
};

// The numbers that the tests compare differ from one another (17 user, 50 security, 42 minutes, 3
// node), so a value taken from the wrong line fails a check.
std::vector<std::string> door32Lines(const std::string& commType, const std::string& handle,
                                     const std::string& alias = "JackH") {
    return {commType, handle, "115200", "Test BBS 2.0", "17", "Jack Caller", alias, "50", "42", "1", "3"};
}

TEST_F(Door32, CommTypesAndTheirLink) {
    SocketPair sock;
    // Without a real open descriptor the remote cases would run into the refusal of the handle
    // instead.
    ASSERT_GE(sock.door, 0);
    const std::string fd = std::to_string(sock.door);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Decided by the comm type alone: telnet with a speed of 0 stays remote, whereas a
        // DOOR.SYS with a speed of 0 gives a local session.
        bool local;
        int comPort;
        int callerBaud;
        int portBaud;
    } cases[] = {
        {"local", door32Lines("0", "0"), true, 0, 0, 0},
        {"serial", door32Lines("1", fd), false, 1, 115200, 115200},
        {"telnet", door32Lines("2", fd), false, 1, 115200, 115200},
        {"telnet with a speed of 0", {"2", fd, "0", "B", "17", "Jack Caller", "JackH", "50", "42", "1", "3"}, false,
         1, 0, 0},
        {"an unknown comm type is local", door32Lines("7", fd), true, 0, 0, 0},
        // A comm type of "2 " was no telnet caller: the door waited on a
        // local session the caller never saw.
        {"blanks around the numbers", door32Lines(" 2 ", "\t" + fd + " "), false, 1, 115200, 115200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one program, so a local case would leave its flag, and a remote one its
        // descriptor, to the next.
        callerScreen.localMode = false;
        fake.handleOverride = -1;
        dir.write("node/DOOR32.SYS", crlf(c.lines));
        EXPECT_EQ(exitCodeOf([] { readDropFile(door32Kind); }), -1) << screen();
        EXPECT_EQ(callerScreen.localMode, c.local);
        EXPECT_EQ(callerInfo.comPort, c.comPort);
        EXPECT_EQ(callerInfo.callerBaud, c.callerBaud);
        EXPECT_EQ(callerInfo.portBaud, c.portBaud);
        EXPECT_EQ(callerInfo.userNumber, 17);
        EXPECT_EQ(callerInfo.realName, "Jack Caller");
        EXPECT_EQ(callerInfo.handle, "JackH");
        EXPECT_EQ(callerInfo.securityLevel, 50);
        EXPECT_EQ(callerInfo.timeLeftMinutes, 42);
        EXPECT_EQ(callerInfo.nodeNumber, 3);
        // A DOOR32.SYS has no place for these: they stay as they were.
        EXPECT_EQ(callerInfo.location, "unset");
        EXPECT_EQ(callerInfo.phoneNumber, "unset");
        EXPECT_EQ(callerInfo.birthDate, "unset");
        EXPECT_EQ(linkHandle(), c.local ? -1 : sock.door);
    }
}

// The switches are parsed before the file is read, as at a real start, so the reader must respect
// what they have already set.
TEST_F(Door32, CommandLineWinsOverTheFile) {
    // Two pairs give two different numbers, which tells whether the file or the switch supplied
    // the link.
    SocketPair fromFile, fromSwitch;
    struct Case {
        const char* name;
        std::vector<std::string> params;
        // With /H given, a handle of 9999 is passed over and the start goes on; without the switch
        // a number that is not open ends it with code 5.
        std::string fileHandle;
        int link;  // the descriptor the link opens
        int node;
    } cases[] = {
        {"no switches", {}, std::to_string(fromFile.door), fromFile.door, 3},
        {"/H over the file's handle", {"/H" + std::to_string(fromSwitch.door)}, std::to_string(fromFile.door),
         fromSwitch.door, 3},
        {"/H over a bad handle", {"/H" + std::to_string(fromSwitch.door)}, "9999", fromSwitch.door, 3},
        {"/N over line 11", {"/N7"}, std::to_string(fromFile.door), fromFile.door, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A descriptor left by the /H cases would otherwise look like the result of the last case,
        // which has no /H.
        fake.handleOverride = -1;
        CommandLine line(c.params);
        startLines[2] = "node";
        // Also completes the folder: "node" set above becomes "node\", to which the file name is
        // joined.
        parseCommandLine();
        dir.write("node/DOOR32.SYS", crlf(door32Lines("2", c.fileHandle)));
        EXPECT_EQ(exitCodeOf([] { readDropFile(door32Kind); }), -1) << screen();
        EXPECT_EQ(callerInfo.nodeNumber, c.node);
        EXPECT_EQ(linkHandle(), c.link);
    }
}

// These handles are well-formed numbers, so they pass the number check and fail on being open.
// That includes -3, which is reported as it was written.
TEST_F(Door32, HandleThatIsNoOpenDescriptorStopsTheStartWithItsName) {
    const int closed = closedDescriptor();
    struct Case {
        const char* commType;
        std::string handle;
        std::string named;
    } cases[] = {
        {"1", std::to_string(closed), std::to_string(closed)},
        {"2", "99999", "99999"},
        {"2", "-3", "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commType + std::string(" ") + c.handle);
        // Clears the rows so that the message lands on row 1; the tones are cleared because the
        // whole list is compared with one alarm.
        console.reset();
        fake.tones.clear();
        dir.write("node/DOOR32.SYS", crlf(door32Lines(c.commType, c.handle)));
        fake.handleOverride = -1;
        EXPECT_EQ(exitCodeOf([] { readDropFile(door32Kind); }), 5);
        // The refused number must not reach the link as its override.
        EXPECT_EQ(linkHandle(), -1);
        EXPECT_EQ(consoleRow(1), "comm handle " + c.named + " in node\\DOOR32.SYS is not an open descriptor!");
        EXPECT_EQ(tones(), alarm());
    }
}

// A comm type or handle that was no number made a local session, or took
// standard input for the caller's link.
TEST_F(Door32, CommTypeOrHandleThatIsNoNumberStopsTheStartNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty file", "", "invalid comm type on line 1 of node\\DOOR32.SYS: \"\""},
        {"a word for the comm type", crlf(door32Lines("telnet", "5")),
         "invalid comm type on line 1 of node\\DOOR32.SYS: \"telnet\""},
        {"a word for the handle", crlf(door32Lines("2", "socket")),
         "invalid comm handle on line 2 of node\\DOOR32.SYS: \"socket\""},
        {"no handle", crlf(door32Lines("1", "")), "invalid comm handle on line 2 of node\\DOOR32.SYS: \"\""},
        {"a handle with a tail", crlf(door32Lines("2", "5x")),
         "invalid comm handle on line 2 of node\\DOOR32.SYS: \"5x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        // Has to follow the reset, which drops the folder and the node number that the read
        // depends on.
        nodeFolder();
        fake.handleOverride = -1;
        dir.write("node/DOOR32.SYS", c.text);
        EXPECT_EQ(exitCodeOf([] { readDropFile(door32Kind); }), 5);
        EXPECT_EQ(consoleRow(1), c.message);
        // A refused file must not fall back to a local session.
        EXPECT_FALSE(callerScreen.localMode);
        EXPECT_EQ(linkHandle(), -1);
    }
}

TEST_F(Door32, FilesAsBoardsWriteThem) {
    struct Case {
        const char* name;
        const char* onDisk;
        std::string text;
        bool local;
        // An empty alias line gives the real name as the handle.
        std::string realName, handle;
        // A time of "lots" counts as 0 minutes, while a node line of "node" leaves the node at 1.
        int minutes, node;
    } cases[] = {
        {"lower case, LF, no last line end", "node/door32.sys", "0\n0\n38400\nB\n5\nAnn Caller\nAnnie\n10\n25\n1\n2",
         true, "Ann Caller", "Annie", 25, 2},
        {"mixed case, CR LF", "node/Door32.Sys", crlf({"0", "0", "0", "B", "5", "Ann Caller", "", "10", "25", "1", "2"}),
         true, "Ann Caller", "Ann Caller", 25, 2},
        // Missing lines read as empty: no name, no time, the node as it was.
        {"short file", "node/DOOR32.SYS", "0\r\n0\r\n", true, "", "", 0, 1},
        {"numbers that are not numbers", "node/DOOR32.SYS",
         crlf({"0", "x", "fast", "B", "five", "Ann", "A", "10 ", "lots", "1", "node"}), true, "Ann", "A", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        nodeFolder();
        // On a case-sensitive disk these are three separate files, and one left from an earlier
        // case could be found instead of this one.
        for (const char* f : {"node/door32.sys", "node/Door32.Sys", "node/DOOR32.SYS"}) std::remove(dir.file(f).c_str());
        dir.write(c.onDisk, c.text);
        EXPECT_EQ(exitCodeOf([] { readDropFile(door32Kind); }), -1) << screen();
        EXPECT_EQ(callerScreen.localMode, c.local);
        EXPECT_EQ(std::string(callerInfo.realName.view()), c.realName);
        EXPECT_EQ(std::string(callerInfo.handle.view()), c.handle);
        EXPECT_EQ(callerInfo.timeLeftMinutes, c.minutes);
        EXPECT_EQ(callerInfo.nodeNumber, c.node);
    }
}

}  // namespace
