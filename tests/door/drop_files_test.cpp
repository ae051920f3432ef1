#include "door/drop_files.h"

#include "door/config_file.h"
#include "tests/door/door_fixture.h"

namespace {

// A DOOR.SYS of n lines; the lines the door reads carry known values.
std::vector<std::string> doorSysLines(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) {
        switch (i) {
        case 1: lines.push_back("COM2:"); break;
        case 2: lines.push_back("19200"); break;
        case 4: lines.push_back("3"); break;
        case 5: lines.push_back("38400"); break;
        case 10: lines.push_back("Jack Caller"); break;
        case 11: lines.push_back("Springfield"); break;
        case 12: lines.push_back("555-123-4567-8901"); break;
        case 15: lines.push_back("100"); break;
        case 19: lines.push_back("60"); break;
        case 26: lines.push_back("1234"); break;
        case 32: lines.push_back("12/31/69xx"); break;
        case 36: lines.push_back("Jacko"); break;
        default: lines.push_back("ignored " + std::to_string(i)); break;
        }
    }
    return lines;
}

class DropFile : public DropFileTest {
protected:
    void SetUp() override {
        DropFileTest::SetUp();
        // Marks for the fields a file may leave alone.
        callerInfo.userNumber = 777;
        callerInfo.birthDate = "unset";
        callerInfo.handle = "";
    }
};

TEST_F(DropFile, Vivid) {
    callerInfo.nodeNumber = 2;
    dir.write("node/VIVID2.SYS", crlf({"17", "Jack Caller", "JackH", "Springfield", "x", "45", "20", "x", "x", "1",
                                       "2400", "115200", "555-123-4567-8901", "01/02/7099"}));
    EXPECT_EQ(exitCodeOf([] { readDropFile(1); }), -1) << screen();
    EXPECT_EQ(callerInfo.userNumber, 17);
    EXPECT_EQ(callerInfo.realName, "Jack Caller");
    EXPECT_EQ(callerInfo.handle, "JackH");
    EXPECT_EQ(callerInfo.location, "Springfield");
    EXPECT_EQ(callerInfo.timeLeftMinutes, 45);
    EXPECT_EQ(callerInfo.securityLevel, 20);
    EXPECT_EQ(callerInfo.comPort, 1);
    EXPECT_EQ(callerInfo.callerBaud, 2400);
    EXPECT_EQ(callerInfo.portBaud, 115200);
    EXPECT_EQ(callerInfo.phoneNumber, "555-123-4567-8");
    EXPECT_EQ(callerInfo.birthDate, "01/02/70");
    EXPECT_FALSE(sessionState.localMode);
}

TEST_F(DropFile, Dorinfo) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int port;
        int baud;
        std::string realName;
        bool local;
    } cases[] = {
        {"full", {"BOARD", "SYS", "OP", "COM2", "2400 BAUD,N,8,1", "0", "JOHN", "SMITH", "Springfield", "1", "30", "25"},
         2, 2400, "JOHN SMITH", false},
        {"COM0", {"B", "S", "O", "COM0", "2400 BAUD,N,8,1", "0", "JOHN", "", "X", "1", "30", "25"}, 0, 2400, "JOHN",
         true},
        {"baud 0", {"B", "S", "O", "COM1", "0 BAUD,N,8,1", "0", "JOHN", "SMITH", "X", "1", "30", "25"}, 1, 0,
         "JOHN SMITH", true},
        {"baud with blanks", {"B", "S", "O", "COM1", "  9600  ", "0", "J", "S", "X", "1", "30", "25"}, 1, 9600, "J S",
         false},
        {"short port line", {"B", "S", "O", "COM", "2400", "0", "J", "S", "X", "1", "30", "25"}, 0, 2400, "J S", true},
        {"first name of 30", {"B", "S", "O", "COM1", "2400", "0", std::string(30, 'f'), "SMITH", "X", "1", "30", "25"},
         1, 2400, std::string(30, 'f'), false},
        {"first name of 28", {"B", "S", "O", "COM1", "2400", "0", std::string(28, 'f'), "SMITH", "X", "1", "30", "25"},
         1, 2400, std::string(28, 'f') + " S", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionState.localMode = false;
        dir.write("node/DORINFO1.DEF", crlf(c.lines));
        readDropFile(2);
        EXPECT_EQ(callerInfo.comPort, c.port);
        EXPECT_EQ(callerInfo.callerBaud, c.baud);
        EXPECT_EQ(callerInfo.portBaud, 38400);
        EXPECT_EQ(std::string(callerInfo.realName.view()), c.realName);
        EXPECT_EQ(callerInfo.location, c.lines[8]);
        EXPECT_EQ(callerInfo.securityLevel, 30);
        EXPECT_EQ(callerInfo.timeLeftMinutes, 25);
        EXPECT_EQ(sessionState.localMode, c.local);
        EXPECT_EQ(std::string(callerInfo.handle.view()), c.realName);
        EXPECT_EQ(callerInfo.userNumber, 777);
        EXPECT_EQ(callerInfo.birthDate, "unset");
        EXPECT_EQ(callerInfo.nodeNumber, 1);
    }
}

TEST_F(DropFile, DoorSysOfEachLength) {
    struct Case {
        int lines;
        int userNumber;
        const char* birthDate;
        const char* handle;
    } cases[] = {
        {19, 777, "unset", "Jack Caller"},     {25, 777, "unset", "Jack Caller"},
        {26, 1234, "unset", "Jack Caller"},    {31, 1234, "unset", "Jack Caller"},
        {32, 1234, "12/31/69", "Jack Caller"}, {35, 1234, "12/31/69", "Jack Caller"},
        {36, 1234, "12/31/69", "Jacko"},       {52, 1234, "12/31/69", "Jacko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        callerInfo.userNumber = 777;
        callerInfo.birthDate = "unset";
        callerInfo.nodeNumber = 1;
        dir.write("node/DOOR.SYS", crlf(doorSysLines(c.lines)));
        EXPECT_EQ(exitCodeOf([] { readDropFile(3); }), -1) << screen();
        EXPECT_EQ(callerInfo.comPort, 2);
        EXPECT_EQ(callerInfo.callerBaud, 19200);
        EXPECT_EQ(callerInfo.nodeNumber, 3);
        EXPECT_EQ(callerInfo.portBaud, 38400);
        EXPECT_EQ(callerInfo.realName, "Jack Caller");
        EXPECT_EQ(callerInfo.location, "Springfield");
        EXPECT_EQ(callerInfo.phoneNumber, "555-123-4567-8");
        EXPECT_EQ(callerInfo.securityLevel, 100);
        EXPECT_EQ(callerInfo.timeLeftMinutes, 60);
        EXPECT_EQ(callerInfo.userNumber, c.userNumber);
        EXPECT_EQ(std::string(callerInfo.birthDate.view()), c.birthDate);
        EXPECT_EQ(std::string(callerInfo.handle.view()), c.handle);
        EXPECT_FALSE(sessionState.localMode);
    }
}

TEST_F(DropFile, DoorSysLinesAsBoardsWriteThem) {
    struct Case {
        const char* name;
        int line;           // which line to replace (1-based)
        std::string value;  // its new text
        int port;
        int baud;
        bool local;
    } cases[] = {
        {"COM1 without colon", 1, "COM1", 1, 19200, false},
        {"COM0:", 1, "COM0:", 0, 19200, true},
        {"no port line", 1, "", 0, 19200, true},
        {"baud then blank", 2, "2400 ", 2, 0, true},
        {"baud not a number", 2, "fast", 2, 0, true},
        {"baud 0", 2, "0", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionState.localMode = false;
        auto lines = doorSysLines(31);
        lines[c.line - 1] = c.value;
        dir.write("node/DOOR.SYS", crlf(lines));
        readDropFile(3);
        EXPECT_EQ(callerInfo.comPort, c.port);
        EXPECT_EQ(callerInfo.callerBaud, c.baud);
        EXPECT_EQ(sessionState.localMode, c.local);
    }
}

// Postings from DORINFO and DOOR.SYS sessions once said "Posted by: " and
// nothing: those kinds left the author empty. Each kind now names one.
TEST_F(DropFile, EveryKindNamesThePostingsAuthor) {
    auto doorSys = [](int n, const std::string& alias) {
        auto lines = doorSysLines(n);
        if (n >= 36) lines[35] = alias;
        return crlf(lines);
    };
    struct Case {
        const char* name;
        int kind;
        const char* file;
        std::string text;
        std::string author;
    } cases[] = {
        {"VIVID: its handle line", 1, "node/VIVID1.SYS",
         crlf({"1", "Jack Caller", "JackH", "X", "", "30", "5", "", "", "1", "2400", "2400", "P", "01/01/80"}), "JackH"},
        {"DORINFO: first and last name", 2, "node/DORINFO1.DEF",
         crlf({"B", "S", "O", "COM1", "2400", "0", "JOHN", "SMITH", "X", "1", "30", "25"}), "JOHN SMITH"},
        {"DORINFO: first name only", 2, "node/DORINFO1.DEF",
         crlf({"B", "S", "O", "COM1", "2400", "0", "JOHN", "", "X", "1", "30", "25"}), "JOHN"},
        {"DOOR.SYS of 31 lines: the full name", 3, "node/DOOR.SYS", doorSys(31, ""), "Jack Caller"},
        {"DOOR.SYS of 52 lines: the alias", 3, "node/DOOR.SYS", doorSys(52, "Jacko"), "Jacko"},
        {"DOOR.SYS alias cut to 30", 3, "node/DOOR.SYS", doorSys(52, std::string(40, 'a')), std::string(30, 'a')},
        {"DOOR.SYS empty alias: the full name", 3, "node/DOOR.SYS", doorSys(52, ""), "Jack Caller"},
        // A board that pads the alias line with blanks stored a posting
        // signed with blanks.
        {"DOOR.SYS blank alias: the full name", 3, "node/DOOR.SYS", doorSys(52, "   "), "Jack Caller"},
        {"DOOR.SYS alias as the last line, no line end", 3, "node/DOOR.SYS",
         doorSys(36, "Jacko").substr(0, doorSys(36, "Jacko").size() - 2), "Jacko"},
        {"DOOR32.SYS: the handle line", 4, "node/DOOR32.SYS",
         crlf({"0", "0", "0", "BBS 1.0", "7", "Jack Caller", "JackH", "20", "30", "1", "1"}), "JackH"},
        {"DOOR32.SYS empty handle: the real name", 4, "node/DOOR32.SYS",
         crlf({"0", "0", "0", "BBS 1.0", "7", "Jack Caller", "", "20", "30", "1", "1"}), "Jack Caller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callerInfo.handle = "stale";
        dir.write(c.file, c.text);
        EXPECT_EQ(exitCodeOf([&] { readDropFile(c.kind); }), -1) << screen();
        EXPECT_EQ(std::string(callerInfo.handle.view()), c.author);
        std::remove(dir.file(c.file).c_str());
    }
}

TEST_F(DropFile, ShortFilesReadTheMissingLinesAsEmpty) {
    callerInfo.realName = "before";
    dir.write("node/VIVID1.SYS", "5\r\nJack\r\n");
    readDropFile(1);
    EXPECT_EQ(callerInfo.userNumber, 5);
    EXPECT_EQ(callerInfo.realName, "Jack");
    EXPECT_EQ(callerInfo.handle, "");
    EXPECT_EQ(callerInfo.comPort, 0);
    EXPECT_EQ(callerInfo.birthDate, "");
    EXPECT_TRUE(sessionState.localMode);

    sessionState.localMode = false;
    dir.write("node/DOOR.SYS", "COM1:\r\n2400\r\n");
    callerInfo.userNumber = 777;
    readDropFile(3);
    EXPECT_EQ(callerInfo.comPort, 1);
    EXPECT_EQ(callerInfo.callerBaud, 2400);
    EXPECT_EQ(callerInfo.timeLeftMinutes, 0);
    EXPECT_EQ(callerInfo.realName, "");
    EXPECT_EQ(callerInfo.userNumber, 777);
    EXPECT_FALSE(sessionState.localMode);
}

TEST_F(DropFile, NumbersThatAreNotNumbersGiveZero) {
    dir.write("node/VIVID1.SYS", crlf({"12a", "J", "H", "L", "x", " 45", "20 ", "x", "x", "$2", "-1", "70000", "", ""}));
    readDropFile(1);
    EXPECT_EQ(callerInfo.userNumber, 0);
    EXPECT_EQ(callerInfo.timeLeftMinutes, 45);  // leading blanks are allowed
    EXPECT_EQ(callerInfo.securityLevel, 0);     // a trailing blank is not
    EXPECT_EQ(callerInfo.comPort, 2);           // hexadecimal
    EXPECT_EQ(callerInfo.callerBaud, -1);
    EXPECT_EQ(callerInfo.portBaud, 70000);
    EXPECT_FALSE(sessionState.localMode);
}

TEST_F(DropFile, LowerCaseNamesLfEndsAndSlashFolders) {
    struct Case {
        const char* onDisk;
        int kind;
        std::string folder;  // startLines[2]
    } cases[] = {
        {"node/door.sys", 3, "node\\"},
        {"node/vivid1.sys", 1, "node/"},
        {"node/dorinfo1.def", 2, "Node\\"},
        {"node/Door.Sys", 3, "./node/\\"},  // a "/" folder that got its backslash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onDisk);
        std::remove(dir.file("node/door.sys").c_str());
        std::remove(dir.file("node/Door.Sys").c_str());
        startLines[2] = c.folder;
        callerInfo.realName = "";
        std::string file;
        if (c.kind == 3) file = "COM1\n2400\n\n1\n2400\n\n\n\n\nLF Caller\nX\nP\n\n\n5\n\n\n\n30";
        if (c.kind == 1) file = "1\nLF Caller\nH\nX\n\n30\n5\n\n\n1\n2400\n2400\nP\n01/01/80";
        if (c.kind == 2) file = "B\nS\nO\nCOM1\n2400\n\nLF\nCaller\nX\n\n5\n30";
        dir.write(c.onDisk, file);
        EXPECT_EQ(exitCodeOf([&] { readDropFile(c.kind); }), -1) << screen();
        EXPECT_EQ(callerInfo.realName, "LF Caller");
        EXPECT_EQ(callerInfo.timeLeftMinutes, 30);
        EXPECT_EQ(callerInfo.comPort, 1);
        std::remove(dir.file(c.onDisk).c_str());
    }
}

TEST_F(DropFile, AbsoluteFolderFoundThroughUpperCasing) {
    // A Linux board's folder, upper-cased with the name, is still found.
    startLines[2] = dir.file("node/");
    dir.write("node/door.sys", crlf(doorSysLines(19)));
    EXPECT_EQ(exitCodeOf([] { readDropFile(3); }), -1) << screen();
    EXPECT_EQ(callerInfo.realName, "Jack Caller");
}

TEST_F(DropFile, MissingFileNamesTheUpperCasedName) {
    struct Case {
        int kind;
        int node;
        const char* folder;
        const char* message;
    } cases[] = {
        {1, 2, "c:\\bbs\\", "unable to find C:\\BBS\\VIVID2.SYS"},
        {2, 2, "c:\\bbs\\", "unable to find C:\\BBS\\DORINFO2.DEF"},
        {3, 2, "c:\\bbs\\", "unable to find C:\\BBS\\DOOR.SYS"},
        {1, 12, "\\", "unable to find \\VIVID12.SYS"},
        {4, 2, "c:\\bbs\\", "unable to find C:\\BBS\\DOOR32.SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        console.reset();
        fake.tones.clear();
        startLines[2] = c.folder;
        callerInfo.nodeNumber = static_cast<uint8_t>(c.node);
        EXPECT_EQ(exitCodeOf([&] { readDropFile(c.kind); }), 4);
        EXPECT_EQ(consoleRow(1), c.message);
        EXPECT_EQ(consoleAttr(1, 1), 3);
        EXPECT_EQ(consoleAttr(2, 1), 11);
        EXPECT_EQ(consoleAttr(16, 1), 15);  // the name white
        EXPECT_EQ(console.whereY(), 2);
        EXPECT_EQ(tones(), alarm());
    }
}

}  // namespace
