/*
 * Runs loadDoorConfig on small configuration files in a scratch folder and checks how it ends and
 * what it leaves behind. A case writes its file and runs the load under exitCodeOf, which gives -1
 * when the load returns and the exit code when it ends the program. The results are then read from
 * the shared records doorConfig and startLines, from the console rows and from the recorded tones.
 * Those outlive a single load, so the tables put back what a case before could have left.
 */
#include "door/config_file.h"

#include "tests/door/door_fixture.h"

namespace {

// Clears the start lines, so a value found there after a load came from that load.
class ConfigFile : public DoorTest {
protected:
    // The base set-up comes first because it resets the records and names orvo.cfg as the file to
    // load.
    void SetUp() override {
        DoorTest::SetUp();
        dir.enter();
        for (auto& line : startLines) line = "";
    }
    // Entered as the current folder, so the bare name orvo.cfg is looked up here.
    TempDir dir;
};

// Exit code 1 means the file was not found, 2 that it was found but its contents cannot be used.
TEST_F(ConfigFile, FailuresShowTheirMessageSoundTheAlarmAndEnd) {
    struct Case {
        const char* name;
        const char* file;  // null: no file at all
        int exitCode;
        const char* message;
        const char* held = nullptr;  // the second row: what line 1 held
    } cases[] = {
        {"missing", nullptr, 1, "unable to find orvo.cfg!"},
        {"empty", "", 2, "not enough lines in .cfg file!  read the docs!"},
        {"three lines", "3\r\nC:\\BBS\r\nSYSOP\r\n", 2, "not enough lines in .cfg file!  read the docs!"},
        {"three lines, LF", "3\nC:\\BBS\nSYSOP\n", 2, "not enough lines in .cfg file!  read the docs!"},
        {"Ctrl-Z before line four", "3\r\nC:\\BBS\r\nSYSOP\r\n\x1a" "BOARD\r\n", 2,
         "not enough lines in .cfg file!  read the docs!"},
        {"kind 0", "0\r\nC:\\BBS\r\nS\r\nB\r\n", 2, "invalid drop file type on line 1 of config file!",
         "line 1 of orvo.cfg holds \"0\""},
        {"kind 5", "5\r\nC:\\BBS\r\nS\r\nB\r\n", 2, "invalid drop file type on line 1 of config file!",
         "line 1 of orvo.cfg holds \"5\""},
        {"kind empty", "\r\nC:\\BBS\r\nS\r\nB\r\n", 2, "invalid drop file type on line 1 of config file!",
         "line 1 of orvo.cfg holds \"\""},
        {"kind a word", "DOOR.SYS\r\nC:\\BBS\r\nS\r\nB\r\n", 2, "invalid drop file type on line 1 of config file!",
         "line 1 of orvo.cfg holds \"DOOR.SYS\""},
        // A sysop cannot see these in an editor: the message shows them.
        {"byte-order mark", "\xEF\xBB\xBF" "3\r\nC:\\BBS\r\nS\r\nB\r\n", 2,
         "invalid drop file type on line 1 of config file!",
         "line 1 of orvo.cfg holds \"\\xEF\\xBB\\xBF3\" (a UTF-8 byte-order mark first)"},
        {"control byte and bar", "3\x1b|x\r\nC:\\BBS\r\nS\r\nB\r\n", 2,
         "invalid drop file type on line 1 of config file!", "line 1 of orvo.cfg holds \"3\\x1B\\x7Cx\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset does not reach the tones kept in the fixture's fake platform, so these are
        // cleared by hand.
        freshProgram();
        fake.tones.clear();
        // A case without a file needs the folder free of one written earlier.
        std::remove(dir.file("orvo.cfg").c_str());
        if (c.file) dir.write("orvo.cfg", c.file);

        EXPECT_EQ(exitCodeOf(loadDoorConfig), c.exitCode);
        EXPECT_EQ(consoleRow(1), c.message);
        EXPECT_EQ(consoleAttr(1, 1), 3);   // first letter cyan
        EXPECT_EQ(consoleAttr(2, 1), 11);  // then light cyan
        EXPECT_EQ(consoleRow(2), c.held ? c.held : "");
        EXPECT_EQ(console.whereY(), c.held ? 3 : 2);
        EXPECT_EQ(tones(), alarm());
        EXPECT_EQ(doorConfig.dropFileKind, 0);
        EXPECT_EQ(doorConfig.sysopName, "SysOp");
        EXPECT_EQ(fake.sent, "");
    }
}

// "unable to find " takes 15 columns, so the eight letters of Door.Cfg fill columns 16 to 23 and
// the "!" stands in 24.
TEST_F(ConfigFile, MissingFileNamesItAsConfigured) {
    doorConfig.configFileName = "Door.Cfg";
    EXPECT_EQ(exitCodeOf(loadDoorConfig), 1);
    EXPECT_EQ(consoleRow(1), "unable to find Door.Cfg!");
    EXPECT_EQ(consoleAttr(16, 1), 7);  // the name light grey
    EXPECT_EQ(consoleAttr(24, 1), 11);
}

TEST_F(ConfigFile, GoodFiles) {
    // Longer than both name fields, so one text shows the cut to 30 for the sysop and to 40 for
    // the board.
    const std::string long45(45, 'n');
    const std::string long70(70, 'p');
    struct Case {
        const char* name;
        std::string file;
        int kind;
        // The folder ends in one backslash: "C:\BBS" gains it, "C:\BBS\NODE1\" keeps its own, and
        // "node1/" becomes "node1/\" because a slash does not count as one.
        std::string dir, sysop, board;
        // Already cleaned of control bytes but not cut: 45 letters stay 45 here while sysopName
        // keeps 30.
        std::string line3;  // startLines[3] as read
    } cases[] = {
        {"fifth line never read", "1\r\nC:\\BBS\r\nSYSOP NAME\r\nMY BOARD\r\nfifth\r\n", 1, "C:\\BBS\\", "SYSOP NAME",
         "MY BOARD", "SYSOP NAME"},
        {"empty directory", "2\r\n\r\nS\r\nB\r\n", 2, "\\", "S", "B", "S"},
        {"backslash kept", " 3\r\nC:\\BBS\\NODE1\\\r\nS\r\nB\r\n", 3, "C:\\BBS\\NODE1\\", "S", "B", "S"},
        {"LF ends, no last line end", "3\nnode1/\nS\nB", 3, "node1/\\", "S", "B", "S"},
        {"empty fourth line", "3\r\nD\r\nS\r\n\r\n", 3, "D\\", "S", "", "S"},
        {"DOOR32.SYS", "4\nnode1\nS\nB\n", 4, "node1\\", "S", "B", "S"},
        // A trailing blank made a kind of "2 " no kind at all.
        {"kind with blanks and a tab", " 2 \t\r\nD\r\nS\r\nB\r\n", 2, "D\\", "S", "B", "S"},
        // Names as texts: UTF-8 with CP437 forms becomes CP437, control
        // bytes are dropped (they reached the store and every terminal).
        {"UTF-8 names", "1\nD\nJos\xC3\xA9 M\xC3\xBCller\nBoard \xE2\x96\x91\n", 1, "D\\", "Jos\x82 M\x81ller",
         "Board \xB0", "Jos\x82 M\x81ller"},
        {"control bytes in names", "1\nD\nS\x1b]0;x\a\x1b[2J\nB\x9b\x7f\n", 1, "D\\", "S]0;x[2J", "B\x9b",
         "S]0;x[2J"},
        {"Latin-1 name stays as bytes", "1\nD\nJos\xE9\nB\n", 1, "D\\", "Jos\xE9", "B", "Jos\xE9"},
        {"long names", "1\r\nD\r\n" + long45 + "\r\n" + long45 + "\r\n", 1, "D\\", long45.substr(0, 30),
         long45.substr(0, 40), long45},
        // Lines were cut to 60: a longer drop-file folder named one that
        // is not there. Each line is kept whole; the names still fit their
        // fields.
        {"long lines kept whole", "1\r\n" + long70 + "\r\n" + long70 + "\r\nB\r\n", 1, long70 + "\\",
         long70.substr(0, 30), "B", long70},
        {"a folder past 255 characters", "1\r\n" + std::string(700, 'd') + "\r\nS\r\nB\r\n", 1,
         std::string(700, 'd') + "\\", "S", "B", "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("orvo.cfg", c.file);
        // Back to the default, so the name of the case before cannot satisfy the check below.
        doorConfig.sysopName = "SysOp";
        EXPECT_EQ(exitCodeOf(loadDoorConfig), -1) << screen();
        EXPECT_EQ(doorConfig.dropFileKind, c.kind);
        EXPECT_EQ(std::string(startLines[2].view()), c.dir);
        EXPECT_EQ(std::string(doorConfig.dropFilePath.view()), c.dir);
        EXPECT_EQ(std::string(doorConfig.sysopName.view()), c.sysop);
        EXPECT_EQ(std::string(doorConfig.bbsName.view()), c.board);
        EXPECT_EQ(std::string(startLines[3].view()), c.line3);
        EXPECT_TRUE(fake.tones.empty());
    }
}

// The configured name is the lower-case orvo.cfg, so on a case-sensitive disk an exact open would
// miss this file.
TEST_F(ConfigFile, FoundWhateverTheLetterCaseOnDisk) {
    dir.write("ORVO.CFG", "1\r\nD\r\nS\r\nB\r\n");
    EXPECT_EQ(exitCodeOf(loadDoorConfig), -1) << screen();
    EXPECT_EQ(doorConfig.dropFileKind, 1);
}

}  // namespace
