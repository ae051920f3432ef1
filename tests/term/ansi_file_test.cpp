#include "term/ansi_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "tests/harness/temp_dir.h"
#include "tests/harness/vterm_screen.h"
#include "tests/term/term_fixture.h"

namespace {

const std::string prompt = ESC + "[1;30m-" + ESC + "[0;37;40m- M" + ESC + "[1more [Y/n]?" + ESC + "[0;37;40m";
const std::string eraseprompt = ESC + "[14D" + ESC + "[K";

class AnsiFile : public TermTest {
protected:
    TempDir dir;

    void SetUp() override {
        TermTest::SetUp();
        dir.enter();
    }

    // The caller's bytes for showing the file.
    std::string show(const std::string& name) {
        fake.sent.clear();
        showAnsiFile(Text(std::string_view(name)));
        return fake.sent;
    }
};

std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "Line " + std::to_string(i) + "\r\n";
    return s;
}

size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

TEST_F(AnsiFile, ExtensionIsAddedOnlyToNamesWithoutAnyDot) {
    dir.write("MAIN.ANS", "with extension");
    dir.write("MAIN", "without");
    dir.write("main.txt", "text file");
    std::filesystem::create_directory(dir.file("ART.DIR"));
    dir.write("ART.DIR/MAIN", "in the folder");
    dir.write("ART.DIR/MAIN.ANS", "wrong");
    EXPECT_EQ(show("MAIN"), "with extension");
    EXPECT_EQ(show("main.txt"), "text file");
    EXPECT_EQ(show("ART.DIR\\MAIN"), "in the folder");
}

TEST_F(AnsiFile, MissingFileIsReportedInColour) {
    std::string sent = show("orvo.ans");
    EXPECT_EQ(sent, ESC + "[36mU" + ESC + "[1mnable to find " + ESC + "[37m\"orvo.ans\"" + ESC +
                        "[36m!  " + ESC + "[0;36;40mP" + ESC + "[1mlease inform SysOp.\r\n");
    EXPECT_EQ(consoleRow(1), "Unable to find \"orvo.ans\"!  Please inform SysOp.");
    const struct {
        int column;
        uint8_t attr;
    } colours[] = {{1, 3}, {2, 11}, {16, 15}, {25, 15}, {26, 11}, {29, 3}, {30, 11}, {48, 11}};
    for (auto c : colours) EXPECT_EQ(consoleAttr(c.column, 1), c.attr) << c.column;
    EXPECT_EQ(y(), 2);
    console.textAttr = 0x07;
    EXPECT_EQ(show("GONE"), ESC + "[36mU" + ESC + "[1mnable to find " + ESC + "[37m\"GONE.ANS\"" + ESC +
                                "[36m!  " + ESC + "[0;36;40mP" + ESC + "[1mlease inform SysOp.\r\n");
}

TEST_F(AnsiFile, FileThatCannotBeOpenedShowsNothing) {
    dir.write("LOCKED.ANS", "secret");
    int fd = ::open(dir.file("LOCKED.ANS").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(show("LOCKED"), "");
    EXPECT_EQ(consoleRow(1), "");
    ::close(fd);
}

TEST_F(AnsiFile, BytesPassUnchangedExceptCodesAndNuls) {
    struct Case {
        std::string file, sent;
    } cases[] = {
        {"", ""},
        {"|14Hi", ESC + "[1;33mHi"},
        {"ends in |1", "ends in |1"},
        {"ends in |", "ends in |"},
        {"ab|15", "ab" + ESC + "[1m"},
        {"ab|15c", "ab" + ESC + "[1mc"},
        {"ab|15cd", "ab" + ESC + "[1mcd"},
        {"||14x|99|b1y", "|" + ESC + "[1;33mx|99" + ESC + "[44my"},
        {std::string("a\0b\0\0c\0", 7), "abc"},
        {std::string("\0\0", 2), ""},
        {"a\x1a" "b", "a\x1a" "b"},  // Ctrl-Z is no end of file here
        {ESC + "[2J" + ESC + "[1;31mart\xdb\xb0", ESC + "[2J" + ESC + "[1;31mart\xdb\xb0"},
    };
    for (const Case& c : cases) {
        startSession(false);
        dir.write("ART.ANS", c.file);
        EXPECT_EQ(show("ART"), c.sent) << c.file;
    }
    EXPECT_EQ(consoleRow(1), "art\xdb\xb0");
    EXPECT_EQ(consoleAttr(1, 1), 0x0C);
    startSession(false);
    dir.write("ART.ANS", "a\x1a" "b");
    show("ART");
    EXPECT_EQ(consoleRow(1), "a\x1a" "b");
}

TEST_F(AnsiFile, YellowCodeColoursTheLocalScreenToo) {
    dir.write("HI.ANS", "|14Hi");
    show("HI");
    EXPECT_EQ(consoleRow(1), "Hi");
    EXPECT_EQ(consoleAttr(1, 1), 0x0E);
    EXPECT_EQ(consoleAttr(2, 1), 0x0E);
}

TEST_F(AnsiFile, BlocksAndCodesAcrossTheirEdges) {
    // 10,000 bytes without line feeds; codes whose bar is the last byte of a
    // block, or one before it, straddle two block reads.
    std::string file;
    for (int i = 0; i < 10000; ++i) file += static_cast<char>('A' + i % 26);
    file.replace(4094, 3, "|14");  // "|1" in the first block, "4" in the second
    file.replace(8191, 3, "|B2");  // "|" the last byte of the second block
    std::string expected = file;
    expected.replace(8191, 3, ESC + "[42m");
    expected.replace(4094, 3, ESC + "[1;33m");
    dir.write("BIG.ANS", file);
    EXPECT_EQ(show("BIG"), expected);
    EXPECT_EQ(console.textAttr, 0x2E);
}

TEST_F(AnsiFile, NoPromptForTwentyTwoLines) {
    dir.write("P.ANS", lines(1, 22));
    EXPECT_EQ(show("P"), lines(1, 22));
}

TEST_F(AnsiFile, TwentyThreeLinesPromptOnceBeforeTheLast) {
    dir.write("P.ANS", lines(1, 23));
    fake.thenLink("\r");
    EXPECT_EQ(show("P"), lines(1, 22) + prompt + eraseprompt + lines(23, 23));
}

TEST_F(AnsiFile, AnsweringNoStopsAfterThePrompt) {
    for (std::string key : {"n", "N"}) {
        startSession(false);
        dir.write("P.ANS", lines(1, 60));
        fake.thenLink(key);
        EXPECT_EQ(show("P"), lines(1, 22) + prompt + "\r\n") << key;
        EXPECT_EQ(consoleRow(23), "-- More [Y/n]?");
        EXPECT_EQ(y(), 24);
    }
}

TEST_F(AnsiFile, EscapeStopsToo) {
    dir.write("P.ANS", lines(1, 60));
    fake.thenKeys("\x1b");
    EXPECT_EQ(show("P"), lines(1, 22) + prompt + "\r\n");
}

TEST_F(AnsiFile, OtherKeysEraseThePromptAndGoOn) {
    dir.write("P.ANS", lines(1, 60));
    fake.thenLink(" ").thenLink("y");
    std::string sent = show("P");
    EXPECT_EQ(sent, lines(1, 22) + prompt + eraseprompt + lines(23, 44) + prompt + eraseprompt + lines(45, 60));
    EXPECT_EQ(count(sent, "[Y/n]?"), 2u);
    // The last 24 lines and the empty line after them; no prompt left over.
    EXPECT_EQ(consoleRow(24), "Line 60");
    EXPECT_EQ(consoleRow(1), "Line 37");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(consoleRow(r).find("More"), std::string::npos) << r;
}

// The prompt's grey went out as a bare reset ("0;37"), which put the
// caller's terminal on black while the console stayed on blue; the rest of
// the art was on black for the caller and on blue for the sysop.
TEST_F(AnsiFile, PromptKeepsTheArtColoursOnBothScreens) {
    dir.write("P.ANS", "|B1|14" + lines(1, 23));
    fake.thenLink("\r");
    std::string sent = show("P");
    EXPECT_NE(sent.find(lines(1, 22) + ESC + "[30m-" + ESC + "[0;37;44m- M"), std::string::npos);
    EXPECT_NE(sent.find("[Y/n]?" + ESC + "[33m" + eraseprompt + "Line 23"), std::string::npos);
    EXPECT_EQ(console.textAttr, 0x1E);
    VtermScreen terminal;
    terminal.feed(sent);
    EXPECT_EQ(terminal.diffAgainstConsole(), "");
}

// Over blinking art the prompt's restore sent ESC[m, which left the caller's
// terminal in its default foreground and without blink.
TEST_F(AnsiFile, PromptOverBlinkingArtRestoresBlinkAndColours) {
    dir.write("P.ANS", ESC + "[0;5;1;33;41m" + lines(1, 23) + "tail");
    fake.thenLink("\r");
    std::string sent = show("P");
    EXPECT_EQ(console.textAttr, 0xCE);
    VtermScreen terminal;
    terminal.feed(sent);
    EXPECT_EQ(terminal.diffAgainstConsole(), "");
    EXPECT_EQ(terminal.attrAt(1, 24), 0xCE);
}

// A drawing program's record: "SAUCE00", the title and the rest, with the
// count of comment lines at offset 104.
std::string sauceRecord(uint8_t commentLines) {
    std::string r = "SAUCE00" + std::string("My Custom Art") + std::string(22, ' ');
    r.resize(128, ' ');
    r.replace(90, 4, std::string("\0\0\0\0", 4));
    r[104] = static_cast<char>(commentLines);
    r.replace(106, 7, "IBM VGA");
    return r;
}

std::string commentBlock(int lines) {
    std::string c = "COMNT";
    for (int i = 0; i < lines; ++i) c += std::string("comment line ") + std::to_string(i) + std::string(50, ' ');
    c.resize(5 + 64 * lines, ' ');
    return c;
}

// The record and its comment came out under the art as text
// ("\x1aSAUCE00My Custom Art ... IBM VGA").
TEST_F(AnsiFile, ArtEndingInARecordStopsAtTheCtrlZBeforeIt) {
    const std::string art = ESC + "[1;33mart\r\n|12end";
    struct Case {
        const char* what;
        std::string file, shown;
    } cases[] = {
        {"record", art + "\x1a" + sauceRecord(0), "art"},
        {"record and comment", art + "\x1a" + commentBlock(2) + sauceRecord(2), "art"},
        {"record without its Ctrl-Z", art + sauceRecord(0), "art"},
        {"Ctrl-Z in the art stays", "a\x1a" "b\r\n" + art + "\x1a" + sauceRecord(0), "a\x1a" "b"},
        {"a count with no comment block", art + "\x1a" + sauceRecord(3), "art"},
        {"no record", art + "\x1a" "SAUCE0", "art"},
        {"a record cut short", art + "\x1a" + sauceRecord(0).substr(0, 127), "art"},
    };
    for (const Case& c : cases) {
        startSession(false);
        dir.write("ART.ANS", c.file);
        const std::string sent = show("ART");
        EXPECT_EQ(consoleRow(1), c.shown) << c.what;
        const bool record = c.file.size() >= 128 && c.file.compare(c.file.size() - 128, 7, "SAUCE00") == 0;
        EXPECT_EQ(sent.find("SAUCE") == std::string::npos, record) << c.what;
        EXPECT_EQ(sent.find("COMNT"), std::string::npos) << c.what;
        if (record) {
            EXPECT_EQ(consoleRow(y()), "end") << c.what;  // shown to its last byte
        }
    }
}

// Art past one block read with the record across the edge of the blocks:
// the tail the display keeps back holds the whole record.
TEST_F(AnsiFile, RecordAcrossTheLastBlockEdgeIsLeftOut) {
    for (size_t artSize : {ansiFileBlockSize - 100, ansiFileBlockSize, ansiFileBlockSize + 1, 2 * ansiFileBlockSize - 5}) {
        startSession(false);
        std::string file(artSize, 'x');
        file += "\x1a" + commentBlock(1) + sauceRecord(1);
        dir.write("ART.ANS", file);
        EXPECT_EQ(show("ART"), std::string(artSize, 'x')) << artSize;
    }
}

}  // namespace
