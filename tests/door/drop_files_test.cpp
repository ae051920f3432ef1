/*
 * Checks how readDropFile turns four kinds of drop file (1 VIVID, 2 DORINFO, 3 DOOR.SYS, 4
 * DOOR32.SYS) into the shared callerInfo record and the flag callerScreen.localMode. A test writes
 * the file into the node folder, runs the read and compares the fields. Two inputs must be set
 * before the read: startLines[2] names the folder, and callerInfo.nodeNumber is part of the file
 * name for kinds 1 and 2. Kinds 3 and 4 can change that node number, so tables that mix kinds set
 * it again for each case.
 */
#include "door/drop_files.h"

#include "term/caller_screen.h"
#include "door/command_line.h"
#include "door/config_file.h"
#include "tests/door/door_fixture.h"

namespace {

// A DOOR.SYS of n lines; the lines the door reads carry known values.
std::vector<std::string> doorSysLines(int n) {
    std::vector<std::string> lines;
    // Counts from 1 so that the case labels are the line numbers of the format; the vector itself
    // counts from 0.
    for (int i = 1; i <= n; ++i) {
        switch (i) {
        // Port 2 rather than 1, so a port that was merely assumed would not match.
        case 1: lines.push_back("COM2:"); break;
        case 2: lines.push_back("19200"); break;
        case 4: lines.push_back("3"); break;
        case 5: lines.push_back("38400"); break;
        case 10: lines.push_back("Jack Caller"); break;
        case 11: lines.push_back("Springfield"); break;
        // Longer than its field: of these 17 characters the door keeps 14, "555-123-4567-8".
        case 12: lines.push_back("555-123-4567-8901"); break;
        case 15: lines.push_back("100"); break;
        case 19: lines.push_back("60"); break;
        case 26: lines.push_back("1234"); break;
        // The date field holds 8 characters, so the "xx" must fall away.
        case 32: lines.push_back("12/31/69xx"); break;
        case 36: lines.push_back("Jacko"); break;
        // A text that is no number and carries its line number, so a read from a wrong line gives
        // a visible wrong name or a 0.
        default: lines.push_back("ignored " + std::to_string(i)); break;
        }
    }
    return lines;
}

// Sets recognisable values that only a read can change, which lets a test tell "left alone" from
// "read as empty" or "read as zero".
class DropFile : public DropFileTest {
protected:
    // The marks have to come after the base set-up, which resets the records.
    void SetUp() override {
        DropFileTest::SetUp();
        // Marks for the fields a file may leave alone.
        callerInfo.userNumber = 777;
        callerInfo.birthDate = "unset";
        callerInfo.handle = "";
    }
};

TEST_F(DropFile, Vivid) {
    // The node number picks the file: node 2 reads VIVID2.SYS, so it is set before the read.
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
    // The format has no flag for a local caller; port 1 and a speed of 2400, neither of them zero,
    // make this one remote.
    EXPECT_FALSE(callerScreen.localMode);
}

TEST_F(DropFile, Dorinfo) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Taken from the character after "COM": "COM2" gives 2, and a bare "COM" gives 0.
        int port;
        int baud;
        // First name, one blank and last name share a field of 30. With 28 letters there is room
        // for the blank and the "S"; with 30 nothing of the last name fits. An empty last name
        // leaves no blank behind, so "JOHN" stays bare.
        std::string realName;
        // Either a port of 0 or a speed of 0 is enough for a local session.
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
        // The cases run in one program, so a local case would pass its flag on to the next.
        callerScreen.localMode = false;
        dir.write("node/DORINFO1.DEF", crlf(c.lines));
        readDropFile(2);
        EXPECT_EQ(callerInfo.comPort, c.port);
        EXPECT_EQ(callerInfo.callerBaud, c.baud);
        EXPECT_EQ(callerInfo.portBaud, 38400);
        EXPECT_EQ(std::string(callerInfo.realName.view()), c.realName);
        EXPECT_EQ(callerInfo.location, c.lines[8]);
        EXPECT_EQ(callerInfo.securityLevel, 30);
        EXPECT_EQ(callerInfo.timeLeftMinutes, 25);
        EXPECT_EQ(callerScreen.localMode, c.local);
        // There is no alias line either, so the handle takes the joined name, with the same cut to
        // 30.
        EXPECT_EQ(std::string(callerInfo.handle.view()), c.realName);
        // The mark from SetUp: a DORINFO file names no user number, and the field must not be
        // zeroed.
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
        // The marks are set again for each case, since a longer file before this one has
        // overwritten them.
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
        EXPECT_FALSE(callerScreen.localMode);
    }
}

TEST_F(DropFile, DoorSysLinesAsBoardsWriteThem) {
    struct Case {
        const char* name;
        // The other lines keep the values of doorSysLines, so port 2 and speed 19200 are what a
        // case gets when it does not touch them.
        int line;           // which line to replace (1-based)
        std::string value;  // its new text
        int port;
        int baud;
        // Follows from the other two: local when the port or the speed comes out as 0. A word such
        // as "fast" counts as speed 0, so the session is local although port 2 was read.
        bool local;
    } cases[] = {
        {"COM1 without colon", 1, "COM1", 1, 19200, false},
        {"COM0:", 1, "COM0:", 0, 19200, true},
        {"no port line", 1, "", 0, 19200, true},
        // A trailing blank made the caller a local session: the caller got
        // nothing and the door waited.
        {"baud then blank", 2, "2400 ", 2, 2400, false},
        {"baud between tabs", 2, "\t38400\t", 2, 38400, false},
        {"baud not a number", 2, "fast", 2, 0, true},
        {"baud 0", 2, "0", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back because a local case before would leave it set.
        callerScreen.localMode = false;
        auto lines = doorSysLines(31);
        // Turns the 1-based line number into an index.
        lines[c.line - 1] = c.value;
        dir.write("node/DOOR.SYS", crlf(lines));
        readDropFile(3);
        EXPECT_EQ(callerInfo.comPort, c.port);
        EXPECT_EQ(callerInfo.callerBaud, c.baud);
        EXPECT_EQ(callerScreen.localMode, c.local);
    }
}

// Postings from DORINFO and DOOR.SYS sessions once said "Posted by: " and
// nothing: those kinds left the author empty. Each kind now names one.
TEST_F(DropFile, EveryKindNamesThePostingsAuthor) {
    // Builds a file of n lines with the given alias; a file shorter than 36 lines has no alias
    // line to set, and writing to index 35 would run past its end.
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
        // What the handle field must hold: the alias, cut to 30, or the real name when the alias
        // is missing, empty or only blanks.
        std::string author;
    } cases[] = {
        {"VIVID: its handle line", 1, "node/VIVID1.SYS",
         crlf({"1", "Jack Caller", "JackH", "X", "", "30", "5", "", "", "1", "2400", "2400", "P", "01/01/80"}), "JackH"},
        // Postings of such callers had an empty author.
        {"VIVID empty handle: the real name", 1, "node/VIVID1.SYS",
         crlf({"1", "Jack Caller", "", "X", "", "30", "5", "", "", "1", "2400", "2400", "P", "01/01/80"}), "Jack Caller"},
        {"VIVID blank handle: the real name", 1, "node/VIVID1.SYS",
         crlf({"1", "Jack Caller", "  ", "X", "", "30", "5", "", "", "1", "2400", "2400", "P", "01/01/80"}),
         "Jack Caller"},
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
        // A value no case expects, so a kind that left the field untouched would fail.
        callerInfo.handle = "stale";
        dir.write(c.file, c.text);
        EXPECT_EQ(exitCodeOf([&] { readDropFile(c.kind); }), -1) << screen();
        EXPECT_EQ(std::string(callerInfo.handle.view()), c.author);
        // Removed so that a case finds no file but its own in the shared folder.
        std::remove(dir.file(c.file).c_str());
    }
}

// A folder cut to fit (60 characters of orvo.cfg line 2, 32 of /P) named a
// drop file that is not there. Folders are whole now, as long as the
// system's paths; one longer than that is a start-up error naming it, never
// a search for a cut name.
TEST_F(DropFile, LongFoldersAreFoundWholeAndTooLongOnesAreNamed) {
    std::string deep = "node";
    // Starts at 4 characters and adds 26 a time: 15 rounds reach 394, the 16th reaches 420, well
    // past the old cuts and past 255.
    while (deep.size() < 400) {
        deep += "/a-folder-of-a-linux-board";
        // mkdir makes one level at a time, so each folder is created as soon as its name is added.
        mkdir(dir.file(deep).c_str(), 0755);
    }
    // The name is in lower case at the end of the long folder, so the search without regard to
    // case is tried at this depth too.
    dir.write(deep + "/door.sys", crlf(doorSysLines(31)));
    startLines[2] = deep + "/";
    EXPECT_EQ(exitCodeOf([] { readDropFile(3); }), -1) << screen();
    EXPECT_EQ(callerInfo.realName, "Jack Caller");

    // The next message is looked for on row 1, so the screen has to start empty.
    console.reset();
    startLines[2] = std::string(PATH_MAX, 'f') + "\\";
    // The same exit code as for a drop file that is not found; the message tells the two apart.
    EXPECT_EQ(exitCodeOf([] { readDropFile(3); }), 4);
    // The limit is PATH_MAX less one for the closing null and eight for "DOOR.SYS". On Linux,
    // where PATH_MAX is 4096, that is 4087.
    const std::string head = "drop file path too long (more than " + std::to_string(PATH_MAX - 1 - 8) + " characters): ";
    // The folder wraps over many rows and only the first is compared. With a limit of 4087 the
    // head takes 53 columns, which leaves 27 for the folder.
    EXPECT_EQ(consoleRow(1), head + std::string(80 - head.size(), 'f'));
}

// Two doors started /N1 and /N2 with node-1 DOOR.SYS files took one node
// (and one attach socket): "/N" wins over line 4 as over DOOR32.SYS line 11,
// and a node of 0 is node 1 everywhere.
TEST_F(DropFile, NodeSwitchWinsOverTheFileAndNodeZeroIsOne) {
    // The node is the last of the eleven lines. Comm type 0 keeps the case local, so no open
    // descriptor is needed.
    auto door32 = [](const std::string& node) {
        return crlf({"0", "0", "0", "B", "7", "Jack Caller", "J", "20", "30", "1", node});
    };
    auto doorSys = [](const std::string& node) {
        auto lines = doorSysLines(31);
        lines[3] = node;
        return crlf(lines);
    };
    struct Case {
        const char* name;
        int kind;
        const char* file;
        std::string text;
        std::vector<std::string> params;
        // The node after the read. With /N0 over a file that says 5 it is 1: the switch still
        // wins, and its 0 counts as node 1.
        int node;
    } cases[] = {
        {"DOOR.SYS line 4", 3, "node/DOOR.SYS", doorSys("4"), {}, 4},
        {"DOOR.SYS line 4 with blanks", 3, "node/DOOR.SYS", doorSys(" 4 "), {}, 4},
        {"/N over DOOR.SYS line 4", 3, "node/DOOR.SYS", doorSys("1"), {"/N2"}, 2},
        {"DOOR.SYS node 0", 3, "node/DOOR.SYS", doorSys("0"), {}, 1},
        {"/N0 over DOOR.SYS", 3, "node/DOOR.SYS", doorSys("5"), {"/N0"}, 1},
        {"DOOR32.SYS line 11", 4, "node/DOOR32.SYS", door32("6"), {}, 6},
        {"/N over DOOR32.SYS line 11", 4, "node/DOOR32.SYS", door32("6"), {"/N3"}, 3},
        {"DOOR32.SYS node 0", 4, "node/DOOR32.SYS", door32("0"), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full reset, so that a /N from the case before does not go on winning over this file.
        freshProgram();
        CommandLine line(c.params);
        parseCommandLine();
        // Comes after the parse because the parse rewrites the folder in startLines[2]. It also
        // sets the node to 1, which undoes the number the switch gave.
        nodeFolder();
        // Puts the switch's node back after nodeFolder. The check is then that the file's own
        // number does not replace it, as with "1" in the file and /N2.
        if (!c.params.empty()) callerInfo.nodeNumber = static_cast<uint8_t>(c.node);
        dir.write(c.file, c.text);
        EXPECT_EQ(exitCodeOf([&] { readDropFile(c.kind); }), -1) << screen();
        EXPECT_EQ(callerInfo.nodeNumber, c.node);
        std::remove(dir.file(c.file).c_str());
    }
}

// A name with "ESC]0;...BEL ESC[2J" went raw into the store, the bulletin
// and every later caller's terminal; a board's UTF-8 "José Müller" showed
// as "Jos├⌐ M├╝ller". Texts are taken as typed input is, UTF-8 as CP437
// where every character has a form.
TEST_F(DropFile, TextsAreTakenAsPrintableCharactersUtf8AsCp437) {
    auto doorSys = [](const std::string& name, const std::string& alias) {
        auto lines = doorSysLines(52);
        lines[9] = name;
        lines[35] = alias;
        return crlf(lines);
    };
    struct Case {
        const char* name;
        int kind;
        const char* file;
        std::string text;
        // Bytes as stored. Conversion comes before the cut to 30: 25 letters and six two-byte
        // characters are 37 bytes, then 31 after conversion, and the cut leaves 25 and five.
        // Cutting first would split a character. Of the high bytes, 0x9B stays because CP437
        // prints it, while 0x7F and the escape byte are dropped.
        std::string realName, handle;
    } cases[] = {
        {"control sequences in a name", 3, "node/DOOR.SYS", doorSys("Jack\x1b]0;owned\a\x1b[2J", "x\x9b\x7f"),
         "Jack]0;owned[2J", "x\x9b"},
        {"UTF-8 names", 3, "node/DOOR.SYS", doorSys("Jos\xC3\xA9 M\xC3\xBCller", "\xC2\xBD\xE2\x96\x88"),
         "Jos\x82 M\x81ller", "\xAB\xDB"},
        // "€" has no CP437 form: the whole text stays as its bytes.
        {"UTF-8 without a form stays", 3, "node/DOOR.SYS", doorSys("Jos\xC3\xA9 \xE2\x82\xAC", "A"),
         "Jos\xC3\xA9 \xE2\x82\xAC", "A"},
        // A glyph CP437 has only as a control byte counts as none.
        {"a smiley stays as bytes", 3, "node/DOOR.SYS", doorSys("Jo \xE2\x98\xBA", "A"), "Jo \xE2\x98\xBA", "A"},
        {"CP437 bytes stay", 3, "node/DOOR.SYS", doorSys("Jos\x82", "A"), "Jos\x82", "A"},
        // A character cut short, by ASCII or by the next lead byte, is no UTF-8.
        {"UTF-8 cut short stays", 3, "node/DOOR.SYS", doorSys("Jos\xC3" "A \xC3\xA9", "\xC3\xC3\xA9"),
         "Jos\xC3" "A \xC3\xA9", "\xC3\xC3\xA9"},
        {"UTF-8 longer than the field", 3, "node/DOOR.SYS",
         doorSys(std::string(25, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "A"),
         std::string(25, 'a') + "\x82\x82\x82\x82\x82", "A"},
        {"DORINFO names", 2, "node/DORINFO1.DEF",
         crlf({"B", "S", "O", "COM1", "2400", "0", "J\xC3\xB6rg\x07", "\x1b[31mM\xC3\xBCller", "X", "1", "30", "25"}),
         "J\x94rg [31mM\x81ller", "J\x94rg [31mM\x81ller"},
        {"VIVID handle", 1, "node/VIVID1.SYS",
         crlf({"1", "Jack", "\x1b[5mJ\xC3\xA4" "ck", "X", "", "30", "5", "", "", "1", "2400", "2400", "P", "01/01/80"}),
         "Jack", "[5mJ\x84" "ck"},
        {"DOOR32.SYS", 4, "node/DOOR32.SYS",
         crlf({"0", "0", "0", "B", "7", "Ren\xC3\xA9", "\x01R", "20", "30", "1", "1"}), "Ren\x82", "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callerInfo.nodeNumber = 1;
        dir.write(c.file, c.text);
        EXPECT_EQ(exitCodeOf([&] { readDropFile(c.kind); }), -1) << screen();
        EXPECT_EQ(std::string(callerInfo.realName.view()), c.realName);
        EXPECT_EQ(std::string(callerInfo.handle.view()), c.handle);
        // Several cases use the same name; removing it keeps a case from reading the text of
        // another.
        std::remove(dir.file(c.file).c_str());
    }
}

// What a missing line does depends on the kind and the line: most fields are emptied or set to 0,
// but the late lines of DOOR.SYS leave their field as it was.
TEST_F(DropFile, ShortFilesReadTheMissingLinesAsEmpty) {
    callerInfo.realName = "before";
    dir.write("node/VIVID1.SYS", "5\r\nJack\r\n");
    readDropFile(1);
    EXPECT_EQ(callerInfo.userNumber, 5);
    EXPECT_EQ(callerInfo.realName, "Jack");
    EXPECT_EQ(callerInfo.handle, "Jack");  // no handle line: the real name
    EXPECT_EQ(callerInfo.comPort, 0);
    // Emptied, not left at "unset": the birth date of a VIVID file is not an optional line as in
    // DOOR.SYS.
    EXPECT_EQ(callerInfo.birthDate, "");
    // The missing port line counts as port 0, and that makes the session local.
    EXPECT_TRUE(callerScreen.localMode);

    // The read above has set the flag, and the DOOR.SYS below has to show that it gives a remote
    // session.
    callerScreen.localMode = false;
    dir.write("node/DOOR.SYS", "COM1:\r\n2400\r\n");
    // The first read stored 5 here, so the mark is set again.
    callerInfo.userNumber = 777;
    readDropFile(3);
    EXPECT_EQ(callerInfo.comPort, 1);
    EXPECT_EQ(callerInfo.callerBaud, 2400);
    EXPECT_EQ(callerInfo.timeLeftMinutes, 0);
    EXPECT_EQ(callerInfo.realName, "");
    EXPECT_EQ(callerInfo.userNumber, 777);
    // Port 1 and speed 2400 were both read, which is enough for a remote session even without a
    // name.
    EXPECT_FALSE(callerScreen.localMode);
}

TEST_F(DropFile, NumbersThatAreNotNumbersGiveZero) {
    dir.write("node/VIVID1.SYS", crlf({"12a", "J", "H", "L", "x", " 45", "20 ", "x", "x", "$2", "-1", "70000", "", ""}));
    readDropFile(1);
    // "12a" as a whole is no number; the 12 at its front is not used.
    EXPECT_EQ(callerInfo.userNumber, 0);
    EXPECT_EQ(callerInfo.timeLeftMinutes, 45);  // blanks around a number are no part of it
    EXPECT_EQ(callerInfo.securityLevel, 20);
    EXPECT_EQ(callerInfo.comPort, 2);           // hexadecimal
    // A minus sign is accepted and the value is stored as it is, not turned into 0.
    EXPECT_EQ(callerInfo.callerBaud, -1);
    // Above 65535, so the speed must be held in more than 16 bits.
    EXPECT_EQ(callerInfo.portBaud, 70000);
    // Only a zero makes the session local; port 2 and a speed of -1 do not.
    EXPECT_FALSE(callerScreen.localMode);
}

TEST_F(DropFile, LowerCaseNamesLfEndsAndSlashFolders) {
    struct Case {
        const char* onDisk;
        int kind;
        // "Node\" must find the folder node, and "./node/\" must work with its slash and backslash
        // side by side.
        std::string folder;  // startLines[2]
    } cases[] = {
        {"node/door.sys", 3, "node\\"},
        {"node/vivid1.sys", 1, "node/"},
        {"node/dorinfo1.def", 2, "Node\\"},
        {"node/Door.Sys", 3, "./node/\\"},  // a "/" folder that got its backslash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onDisk);
        // Both spellings go, because a search that ignores case could pick the wrong one of two
        // files.
        std::remove(dir.file("node/door.sys").c_str());
        std::remove(dir.file("node/Door.Sys").c_str());
        startLines[2] = c.folder;
        // The cases expect the same name, so a value left from the one before would hide a failed
        // read.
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
        // Cleans up under the name as it was written, so the next case starts with an empty
        // folder.
        std::remove(dir.file(c.onDisk).c_str());
    }
}

TEST_F(DropFile, AbsoluteFolderFoundThroughUpperCasing) {
    // A Linux board's folder, upper-cased with the name, is still found.
    startLines[2] = dir.file("node/");
    // The path in startLines[2] comes without a backslash at its end and the file name is in lower
    // case; both have to work together with an absolute folder.
    dir.write("node/door.sys", crlf(doorSysLines(19)));
    EXPECT_EQ(exitCodeOf([] { readDropFile(3); }), -1) << screen();
    EXPECT_EQ(callerInfo.realName, "Jack Caller");
}

// The message named the upper-cased name ("/SRV/BBS/NODE2\DOOR32.SYS"),
// a path that exists nowhere: it names the folder as the board wrote it and
// the path the door looked for.
TEST_F(DropFile, MissingFileNamesThePathAsWrittenAndAsLookedFor) {
    struct Case {
        int kind;
        // Part of the name for kinds 1 and 2 without padding or cutting: node 12 gives
        // VIVID12.SYS. Kinds 3 and 4 have fixed names.
        int node;
        const char* folder;
        // The folder exactly as set, followed by the file name in capitals.
        const char* message;
        // The path after conversion: the drive "c:" is dropped and backslashes become slashes, so
        // "c:\bbs\" turns into "/bbs/". "Node\" appears as "node/", the spelling of the folder
        // that SetUp made.
        const char* looked;
    } cases[] = {
        {1, 2, "c:\\bbs\\", "unable to find c:\\bbs\\VIVID2.SYS", "(looked for /bbs/VIVID2.SYS)"},
        {2, 2, "c:\\bbs\\", "unable to find c:\\bbs\\DORINFO2.DEF", "(looked for /bbs/DORINFO2.DEF)"},
        {3, 2, "/srv/bbs/node2\\", "unable to find /srv/bbs/node2\\DOOR.SYS", "(looked for /srv/bbs/node2/DOOR.SYS)"},
        {1, 12, "\\", "unable to find \\VIVID12.SYS", "(looked for /VIVID12.SYS)"},
        {4, 2, "Node\\", "unable to find Node\\DOOR32.SYS", "(looked for node/DOOR32.SYS)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The program is not reset between cases, so the rows and tones of the message before are
        // cleared here.
        console.reset();
        fake.tones.clear();
        startLines[2] = c.folder;
        callerInfo.nodeNumber = static_cast<uint8_t>(c.node);
        EXPECT_EQ(exitCodeOf([&] { readDropFile(c.kind); }), 4);
        EXPECT_EQ(consoleRow(1), c.message);
        EXPECT_EQ(consoleAttr(1, 1), 3);
        EXPECT_EQ(consoleAttr(2, 1), 11);
        // "unable to find " fills 15 columns, so column 16 is the first character of the path.
        EXPECT_EQ(consoleAttr(16, 1), 15);  // the name white
        EXPECT_EQ(consoleRow(2), c.looked);
        // The message and the path looked for take one row each, which leaves the cursor on the
        // third.
        EXPECT_EQ(console.whereY(), 3);
        EXPECT_EQ(tones(), alarm());
    }
}

}  // namespace
