#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/message_store.h"
#include "door/door_state.h"
#include "sysop/console.h"
#include "platform/files.h"
#include "tests/harness/command_line.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "tests/harness/store_layout.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/vterm_screen.h"

namespace {

const std::string esc = "\x1b";
const std::string warning = "The sysop has not initalized Orvo's PLOV. KICK HIS ASS!";

// Everything handed to the local console's text writer.
std::string echoed;
void echoByte(uint8_t c) { echoed += static_cast<char>(c); }

using namespace storeLayout;

// A record as setup leaves it, with an old message when one is given.
std::string storedRecord(const std::string& bulletinPath, const std::string& line1 = "",
                         const std::string& author = "") {
    std::string r = emptyRecord();
    put(r, topLineOffset(1), "TOP");
    put(r, bottomLineOffset(1), "BOTTOM");
    put(r, pathOffset, bulletinPath);
    put(r, lineOffset(1), line1);
    put(r, authorOffset, author);
    return r;
}

// Queues `then` for the next time the main menu waits for a key (its cursor
// is hidden then); until that, the check comes back at every key wait.
void atMenu(FakePlatform& fake, std::function<void()> then, int patience = 10000) {
    fake.thenDo([&fake, then, patience] {
        if (console.cursorShape == 0x2607) then();
        else if (patience == 0) throw std::runtime_error("the main menu never came");
        else atMenu(fake, then, patience - 1);
    });
}

// A board folder on node 1 with a remote caller "JackH" from a VIVID drop
// file, the main screen's art and a set-up store.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        std::memset(static_cast<void*>(&messageRecord), 0, sizeof messageRecord);
        dir.enter();
        dir.write("orvo.cfg", "1\r\nnode\r\nThe Sysop\r\nThe Board\r\n");
        mkdir(dir.file("node").c_str(), 0755);
        dir.write("node/VIVID1.SYS", "17\r\nJack Caller\r\nJackH\r\nSpringfield\r\nx\r\n60\r\n20\r\nx\r\nx\r\n1\r\n"
                                     "38400\r\n38400\r\n555-1234\r\n01/02/70\r\n");
        dir.write("orvo.ans", esc + "[1;34m== test art ==\r\n" + esc + "[0m\r\n");
        store(storedRecord(dir.file("bull.ans")));
        echoed.clear();
        console.echo = echoByte;
    }
    void TearDown() override { console.echo = nullptr; }
    void store(const std::string& record) { dir.write("orvo.dat", record); }
    int run(std::vector<std::string> params = {}) {
        CommandLine cmd(std::move(params));
        return exitCodeOf([] { runProgram(); });
    }
    // Rows 1 to 23 as the caller's terminal shows them, checked against the
    // local screen.
    void snapshot(std::vector<std::string>& rows) {
        VtermScreen caller;
        caller.feed(fake.sent);
        rows.clear();
        for (int r = 1; r <= 23; ++r) rows.push_back(caller.rowText(r));
        EXPECT_EQ(caller.diffAgainstConsole(1, 23), "");
    }
    // The caller's screen on a VT terminal (xterm, tmux), which does not home
    // the cursor on ESC[2J, reached through a telnet client that has written
    // its own lines first: rows 1 to 23 against the local screen.
    std::string vtDiff(VtermScreen::Kind kind) {
        VtermScreen caller(25, 80, kind);
        caller.feed(telnetBanner);
        caller.feed(fake.sent);
        return caller.diffAgainstConsole(1, 23);
    }
    static constexpr const char* telnetBanner =
        "Trying 127.0.0.1...\r\nConnected to 127.0.0.1.\r\nEscape character is '^]'.\r\n";
    FakePlatform fake;
    TempDir dir;
};

std::vector<std::string> mainScreen(const std::vector<std::string>& lines, const std::string& author) {
    std::vector<std::string> rows(23);
    rows[0] = "== test art ==";
    for (int i = 0; i < 5; ++i) rows[2 + i] = lines.size() > static_cast<size_t>(i) && !lines[i].empty() ? "     " + lines[i] : "";
    rows[8] = "     Posted by:" + (author.empty() ? "" : " " + author);
    rows[14] = std::string(27, ' ') + "(E) Enter a new message";
    rows[15] = std::string(27, ' ') + "(Q) Quit";
    return rows;
}

TEST_F(Driver, MainScreenAfterAFreshSetupThenQuitWritesTheStoreBackUnchanged) {
    // Bytes behind the texts are carried through the write-back as they are.
    std::string r = storedRecord(dir.file("bull.ans"));
    r[authorOffset + 11] = 'j';
    r[reservedOffset] = 7;
    store(r);
    std::string before = dir.read("orvo.dat");
    std::vector<std::string> screen;
    atMenu(fake, [&] {
        snapshot(screen);
        fake.thenLink("q");
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(screen, mainScreen({}, ""));
    EXPECT_EQ(dir.read("orvo.dat"), before);
    EXPECT_FALSE(dir.exists("bull.ans"));
    // The farewell, then the default attributes and a line end, so the
    // board goes on at the start of a line; no warning was shown.
    const std::string farewell = "Returning to the board..";
    const std::string end = farewell + "\x1b[0m\r\n";
    ASSERT_GE(fake.sent.size(), end.size());
    EXPECT_EQ(fake.sent.substr(fake.sent.size() - end.size()), end);
    EXPECT_EQ(echoed.find("KICK HIS ASS"), std::string::npos);
    EXPECT_EQ(consoleRow(1), farewell);
    EXPECT_FALSE(fake.callsNamed("close").empty());  // the port was closed at the end
}

// Writes a whole record over record 0 as another node (or the sysop's setup)
// does, through the same kind of shared open.
void writeAsAnotherNode(const std::string& record) {
    RecordFile other;
    other.assign(Text("orvo.dat"), recordSize);
    ASSERT_EQ(other.reset(), 0);
    ASSERT_EQ(other.writeRecord(record.data()), 0);
    ASSERT_EQ(other.close(), 0);
}

// The posting reached the store only at Quit, so a caller who hung up after
// seeing it on the main screen had lost it. Now it is in orvo.dat before the
// main screen shows it, and Quit writes nothing more.
TEST_F(Driver, APostingIsInTheStoreBeforeTheMainScreenShowsIt) {
    store(storedRecord(dir.file("bull.ans"), "older words", "Someone"));
    std::vector<std::string> first, second;
    std::string atSecondMenu;
    atMenu(fake, [&] {
        snapshot(first);
        fake.thenLink("E").thenLink("Hello |12there\r").thenLink("second line\r").thenLink("\r").thenLink("Y");
        atMenu(fake, [&] {
            snapshot(second);
            atSecondMenu = dir.read("orvo.dat");
            fake.thenLink("Q");
        });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(first, mainScreen({"older words"}, "Someone"));
    EXPECT_EQ(second, mainScreen({"Hello there", "second line"}, "JackH"));
    EXPECT_NE(dir.read("bull.ans").find("Hello |12there"), std::string::npos);

    ASSERT_EQ(atSecondMenu.size(), recordSize);
    EXPECT_EQ(field(atSecondMenu, lineOffset(1)), "Hello |12there");
    EXPECT_EQ(field(atSecondMenu, lineOffset(2)), "second line");
    EXPECT_EQ(field(atSecondMenu, lineOffset(3)), "");
    EXPECT_EQ(field(atSecondMenu, authorOffset), "JackH");
    EXPECT_EQ(field(atSecondMenu, topLineOffset(1)), "TOP");
    EXPECT_EQ(field(atSecondMenu, pathOffset), dir.file("bull.ans"));
    EXPECT_EQ(dir.read("orvo.dat"), atSecondMenu) << "Quit wrote the store again";
}

TEST_F(Driver, ADeclinedPostingLeavesTheOldMessageOnTheRedrawnScreen) {
    store(storedRecord(dir.file("bull.ans"), "keep me", "Someone"));
    std::vector<std::string> second;
    atMenu(fake, [&] {
        fake.thenLink("e").thenLink("replacement\r").thenLink("\r").thenLink("n");
        atMenu(fake, [&] {
            snapshot(second);
            fake.thenLink(esc + "[B").thenLink("\r");  // Quit chosen with the bar
        });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(second, mainScreen({"keep me"}, "Someone"));
    EXPECT_FALSE(dir.exists("bull.ans"));
    EXPECT_EQ(dir.read("orvo.dat"), storedRecord(dir.file("bull.ans"), "keep me", "Someone"));
}

// The main screen after a declined posting showed the record this node read
// at its start, so another node's posting made meanwhile stayed hidden until
// the caller came again. It shows what the store holds now.
TEST_F(Driver, ADeclinedPostingShowsWhatTheStoreHoldsNow) {
    store(storedRecord(dir.file("bull.ans"), "old one", "Someone"));
    const std::string other = storedRecord(dir.file("bull.ans"), "from node 2", "Node Two");
    std::vector<std::string> second;
    atMenu(fake, [&] {
        fake.thenLink("e").thenLink("mine\r").thenLink("\r");
        fake.thenDo([&] {
            writeAsAnotherNode(other);  // while this caller is asked to confirm
            fake.thenLink("n");
        });
        atMenu(fake, [&] {
            snapshot(second);
            fake.thenLink("q");
        });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(second, mainScreen({"from node 2"}, "Node Two"));
    EXPECT_EQ(dir.read("orvo.dat"), other);
}

TEST_F(Driver, ALostCarrierAfterAPostingKeepsThePosting) {
    store(storedRecord(dir.file("bull.ans"), "old one", "Someone"));
    atMenu(fake, [&] {
        fake.thenLink("e").thenLink("gone soon\r").thenLink("\r").thenLink("y");
        atMenu(fake, [&] { fake.thenDropCarrier(); });
    });
    EXPECT_EQ(run(), 10);
    EXPECT_NE(dir.read("bull.ans").find("gone soon"), std::string::npos);
    const std::string after = dir.read("orvo.dat");
    EXPECT_EQ(field(after, lineOffset(1)), "gone soon");
    EXPECT_EQ(field(after, authorOffset), "JackH");
}

// The other ways a session ends after a posting, on the fake clock: the
// posting was kept only at Quit, so these lost it.
TEST_F(Driver, TimeUpAndInactivityAfterAPostingKeepThePosting) {
    struct Case {
        const char* name;
        unsigned idleMs;  // the clock moves this far at the main menu
    };
    for (const Case& c : {Case{"inactivity", 6 * 60 * 1000u}, Case{"time up", 61 * 60 * 1000u}}) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        std::memset(static_cast<void*>(&messageRecord), 0, sizeof messageRecord);
        store(storedRecord(dir.file("bull.ans"), "old one", "Someone"));
        atMenu(fake, [&] {
            fake.thenLink("e").thenLink("then the clock ran\r").thenLink("\r").thenLink("y");
            atMenu(fake, [&] { fake.advanceMs(c.idleMs); });
        });
        EXPECT_EQ(run(), 0);
        const std::string after = dir.read("orvo.dat");
        EXPECT_EQ(field(after, lineOffset(1)), "then the clock ran");
        EXPECT_EQ(field(after, authorOffset), "JackH");
        EXPECT_NE(dir.read("bull.ans").find("then the clock ran"), std::string::npos);
    }
}

// Each copy wrote the record it read at its start back at Quit, so a node
// that sat at the menu (or had posted earlier) put an older record over
// another node's newer posting. Quit now writes nothing.
TEST_F(Driver, AnotherNodesNewerPostingStaysAtQuit) {
    struct Case {
        const char* name;
        bool postFirst;  // this session posts before the other node does
    };
    for (const Case& c : {Case{"this session posted nothing", false}, Case{"this session posted earlier", true}}) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        std::memset(static_cast<void*>(&messageRecord), 0, sizeof messageRecord);
        fake.sent.clear();
        store(storedRecord(dir.file("bull.ans"), "old one", "Someone"));
        const std::string other = storedRecord(dir.file("bull.ans"), "from node 2", "Node Two");
        atMenu(fake, [&] {
            if (!c.postFirst) {
                writeAsAnotherNode(other);
                fake.thenLink("q");
                return;
            }
            fake.thenLink("e").thenLink("mine, older\r").thenLink("\r").thenLink("y");
            atMenu(fake, [&] {
                writeAsAnotherNode(other);
                fake.thenLink("q");
            });
        });
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(dir.read("orvo.dat"), other);
    }
}

// A posting takes the rest of the record as the store holds it when it is
// confirmed: the sysop's setup run meanwhile (new top line, new bulletin
// path) stays, and the bulletin is written from it.
TEST_F(Driver, APostingKeepsTheSetupTheStoreHoldsNow) {
    store(storedRecord(dir.file("bull.ans"), "old one", "Someone"));
    std::string resetUp = storedRecord(dir.file("bull2.ans"));
    put(resetUp, topLineOffset(1), "NEW TOP");
    resetUp[reservedOffset] = 9;
    atMenu(fake, [&] {
        writeAsAnotherNode(resetUp);
        fake.thenLink("e").thenLink("after the setup\r").thenLink("\r").thenLink("y");
        atMenu(fake, [&] { fake.thenLink("q"); });
    });
    EXPECT_EQ(run(), 0);
    std::string want = resetUp;
    put(want, lineOffset(1), "after the setup");
    put(want, authorOffset, "JackH");
    EXPECT_EQ(dir.read("orvo.dat"), want);
    EXPECT_FALSE(dir.exists("bull.ans"));
    const std::string bulletin = dir.read("bull2.ans");
    EXPECT_EQ(bulletin.rfind("NEW TOP\r\n", 0), 0u);
    EXPECT_NE(bulletin.find("after the setup"), std::string::npos);
}

// The demo board's art keeps the door's places free: the message from
// column 6 of rows 3 to 7, "Posted by" on row 9, the menu at column 28 of
// rows 15 and 16, and no More prompt.
TEST_F(Driver, TheDemoArtFitsTheMainScreen) {
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/demo/orvo.ans", std::ios::binary);
    std::stringstream art;
    art << in.rdbuf();
    ASSERT_FALSE(art.str().empty());
    dir.write("orvo.ans", art.str());
    store(storedRecord(dir.file("bull.ans"), std::string(70, 'M'), std::string(30, 'A')));
    std::vector<std::string> rows;
    atMenu(fake, [&] {
        snapshot(rows);
        fake.thenLink("q");
    });
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(rows.size(), 23u);
    EXPECT_EQ(rows[2].substr(5, 70), std::string(70, 'M'));
    EXPECT_EQ(rows[8].substr(5, 41), "Posted by: " + std::string(30, 'A'));
    EXPECT_EQ(rows[14].substr(27, 23), "(E) Enter a new message");
    EXPECT_EQ(rows[15].substr(27, 8), "(Q) Quit");
    for (const std::string& r : rows) EXPECT_EQ(r.find("ore [Y/n]"), std::string::npos);
}

TEST_F(Driver, InitAsTheFirstWordInAnyCaseRunsSetupWithoutADoorSession) {
    for (const char* word : {"init", "Init", "INIT"}) {
        resetProgramState();
        fake.calls.clear();
        dir.write("top.ans", "t1\r\n");
        dir.write("bottom.ans", "b1\r\n");
        fake.pushKeys("c:\\plov\\plov.ans\r");
        EXPECT_EQ(run({word}), 0) << word;
        EXPECT_TRUE(fake.callsNamed("openPort").empty()) << word;
        std::string bytes = dir.read("orvo.dat");
        ASSERT_EQ(bytes.size(), 4353u);
        EXPECT_EQ(bytes.substr(4096, 17), std::string("\x10") + "c:\\plov\\plov.ans") << word;
    }
}

TEST_F(Driver, InitAsTheSecondWordStartsTheDoor) {
    atMenu(fake, [&] { fake.thenLink("q"); });
    EXPECT_EQ(run({"-N1", "INIT"}), 0);
    EXPECT_FALSE(fake.callsNamed("openPort").empty());
    EXPECT_FALSE(dir.exists("top.ans"));
}

TEST_F(Driver, AMissingConfigurationWarnsThenEndsWithCodeOne) {
    std::remove(dir.file("orvo.cfg").c_str());
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(echoed.rfind(warning + "\r\n", 0), 0u);
    EXPECT_EQ(consoleRow(1), warning);
    EXPECT_TRUE(fake.sent.empty());
}

TEST_F(Driver, AMissingStoreWarnsStartsTheSessionThenStopsWithARuntimeError) {
    std::remove(dir.file("orvo.dat").c_str());
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(echoed.rfind(warning + "\r\n", 0), 0u);
    EXPECT_FALSE(fake.callsNamed("openPort").empty());  // the session had started
}

TEST_F(Driver, AStoreShorterThanOneRecordIsARuntimeError) {
    dir.write("orvo.dat", std::string(4352, '\0'));
    EXPECT_EQ(run(), 100);
}

// On a VT terminal the art began on row 4, below the telnet client's lines,
// while the message, "Posted by", the menu and the editor's field were placed
// absolutely: the menu landed inside the art, the field above its frame. The
// session also ended in the farewell's colour with the cursor behind it.
TEST_F(Driver, VtTerminalShowsTheMainScreenEditorAndFarewellInPlace) {
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/demo/orvo.ans", std::ios::binary);
    std::stringstream art;
    art << in.rdbuf();
    dir.write("orvo.ans", art.str());
    store(storedRecord(dir.file("bull.ans"), "older words", "Someone"));
    std::string atMain, inEditor;
    atMenu(fake, [&] {
        atMain = vtDiff(VtermScreen::Kind::vt);
        fake.thenLink("E").thenLink("Hello wor").thenLink(esc + "[D" + esc + "[3~" + esc + "[F" + "ld");
        fake.thenDo([&] { inEditor = vtDiff(VtermScreen::Kind::vt); });
        fake.thenLink("\r\n").thenLink("\r\n").thenLink("Y");
        atMenu(fake, [&] { fake.thenLink("Q"); });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(atMain, "");
    EXPECT_EQ(inEditor, "");
    EXPECT_EQ(vtDiff(VtermScreen::Kind::vt), "");

    VtermScreen caller(25, 80, VtermScreen::Kind::vt);
    caller.feed(telnetBanner);
    caller.feed(fake.sent);
    EXPECT_EQ(caller.rowText(1), "Returning to the board..");
    EXPECT_EQ(caller.cursorY(), 2);
    EXPECT_EQ(caller.cursorX(), 1);
    caller.feed("board text");  // what the board writes next is in plain colours
    EXPECT_EQ(caller.attrAt(1, 2), 0x07);

    const std::string after = dir.read("orvo.dat");
    ASSERT_EQ(after.size(), recordSize);
    EXPECT_EQ(field(after, lineOffset(1)), "Hello wold");  // Delete took the "r"; CR LF was one Enter
    EXPECT_EQ(field(after, lineOffset(2)), "");
    EXPECT_EQ(field(after, authorOffset), "JackH");
}

// On a terminal whose own background is white (stock xterm) the title, the
// last caller's message, its author, the hot-key letters and "Quit" were
// bold white on white: the door's resets left the terminal's own colours in
// force, and only the lightbar named a background. Both kinds of terminal
// now show the local screen, no cell in the terminal's own colours, and the
// end of the call hands the terminal back in them.
TEST_F(Driver, MainScreenAndEditorOnALightAndAnAnsiBbsTerminalAreTheLocalScreen) {
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/demo/orvo.ans", std::ios::binary);
    std::stringstream art;
    art << in.rdbuf();
    dir.write("orvo.ans", art.str());
    store(storedRecord(dir.file("bull.ans"), "older words", "Someone"));
    struct Terminal {
        const char* name;
        VtermScreen::Kind kind;
        VtermScreen::Defaults defaults;
    };
    const Terminal terminals[] = {{"ANSI-BBS", VtermScreen::Kind::ansiBbs, VtermScreen::Defaults::dark},
                                  {"xterm, light", VtermScreen::Kind::vt, VtermScreen::Defaults::light}};
    const auto check = [&](const char* where) {
        for (const Terminal& t : terminals) {
            VtermScreen caller(25, 80, t.kind, t.defaults);
            caller.feed(fake.sent);
            EXPECT_EQ(caller.diffAgainstConsole(1, 23), "") << t.name << ", " << where;
            EXPECT_EQ(caller.defaultCells(1, 23), "") << t.name << ", " << where;
        }
    };
    atMenu(fake, [&] {
        check("main screen");
        fake.thenLink("E").thenLink("Hello there");
        fake.thenDo([&] { check("editor"); });
        fake.thenLink("\r\n").thenLink("\r\n").thenLink("Y");
        atMenu(fake, [&] {
            check("main screen after the posting");
            fake.thenLink("Q");
        });
    });
    EXPECT_EQ(run(), 0);
    VtermScreen caller(25, 80, VtermScreen::Kind::vt, VtermScreen::Defaults::light);
    caller.feed(fake.sent);
    caller.feed("board text");  // what the board writes next is in the terminal's own colours
    EXPECT_EQ(caller.attrAt(1, caller.cursorY()), 0x70);
}

// A UTF-8 caller sees the CP437 art, texts, lightbar and echo as their
// glyphs, and types UTF-8 that is stored as CP437, byte for byte as a CP437
// caller's posting would be.
TEST_F(Driver, Utf8CallerSeesTheGlyphsAndPostsCp437) {
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/demo/orvo.ans", std::ios::binary);
    std::stringstream art;
    art << in.rdbuf();
    dir.write("orvo.ans", art.str());
    store(storedRecord(dir.file("bull.ans"), "d\x82j\x85 vu \xb0\xb1\xb2", "Someone"));
    std::string atMain, inEditor;
    atMenu(fake, [&] {
        atMain = vtDiff(VtermScreen::Kind::vtUtf8);
        // "café ½" and a backspace as those terminals send it (127), then
        // a character with no CP437 form and a broken sequence: no keys.
        fake.thenLink("E").thenLink("caf\xc3").thenLink("\xa9 \xc2\xbdx\x7f").thenLink("\xe2\x82\xac\xc3(\xe0\x80\x80!");
        fake.thenDo([&] { inEditor = vtDiff(VtermScreen::Kind::vtUtf8); });
        fake.thenLink("\r").thenLink("\r").thenLink("y");
        atMenu(fake, [&] { fake.thenLink("q"); });
    });
    EXPECT_EQ(run({"/U"}), 0);
    EXPECT_EQ(atMain, "");
    EXPECT_EQ(inEditor, "");
    EXPECT_EQ(fake.sent.find('\xff'), std::string::npos);

    const std::string after = dir.read("orvo.dat");
    ASSERT_EQ(after.size(), recordSize);
    EXPECT_EQ(field(after, lineOffset(1)), "caf\x82 \xab(!");
    EXPECT_EQ(field(after, authorOffset), "JackH");
    EXPECT_NE(dir.read("bull.ans").find("caf\x82 \xab(!"), std::string::npos);
}

}  // namespace
