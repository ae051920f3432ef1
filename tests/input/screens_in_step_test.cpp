// Golden screens of what chat and the inactivity warning draw over a screen
// the caller is on: the caller's terminal (libvterm, an ANSI-BBS one and a VT
// one, 25 rows) against the sysop's 23-row window, during and after.
#include <string>
#include <vector>

#include "input/key_input.h"
#include "input/sysop_keys.h"
#include "term/ansi.h"
#include "term/output.h"
#include "tests/harness/vterm_screen.h"
#include "tests/input/input_fixture.h"
#include "widgets/line_editor.h"

namespace {

const std::string altC = std::string(1, '\0') + char(46);

class ScreensInStep : public CallerOnLine {
protected:
    void SetUp() override {
        CallerOnLine::SetUp();
        console.window(1, 1, 80, 23);
    }
    // A screen of 23 rows of art, as the main screen's art fills the window.
    void drawArt() {
        for (int r = 1; r <= 23; ++r) {
            gotoXY(1, static_cast<uint8_t>(r));
            writeRaw(Text(("|art row " + std::to_string(r) + "|").c_str()));
        }
    }
    static std::vector<std::string> artRows() {
        std::vector<std::string> rows;
        for (int r = 1; r <= 23; ++r) rows.push_back("|art row " + std::to_string(r) + "|");
        return rows;
    }
    // Rows 1 to 25 of the caller's terminal of the given kind, with what it
    // shows that the local screen does not.
    struct Seen {
        std::vector<std::string> rows;
        std::string apart;
        int x = 0, y = 0;
    };
    Seen callerSees(VtermScreen::Kind kind) const {
        VtermScreen caller(25, 80, kind);
        caller.feed(fake.sent);
        Seen s;
        for (int r = 1; r <= 25; ++r) s.rows.push_back(caller.rowText(r));
        s.apart = caller.diffAgainstConsole(1, 23);
        s.x = caller.cursorX();
        s.y = caller.cursorY();
        return s;
    }
};

// A chat that scrolled scrolled the sysop's window at row 23 and the
// caller's screen only at row 25: after eight lines 19 rows differed, and
// the cursor put back at chat's end landed on other content. Now both
// scroll at row 23, and at the end both show the screen from before whole.
TEST_F(ScreensInStep, AChatThatScrollsKeepsBothScreensInStepAndGivesTheScreenBack) {
    drawArt();
    gotoXY(28, 15);
    setColours(15, 1);
    fake.thenKeys(altC);
    for (int i = 1; i <= 8; ++i) fake.thenLink("line " + std::to_string(i) + "\r");
    Seen during[2];
    std::vector<std::string> local;
    fake.thenDo([&] {
        during[0] = callerSees(VtermScreen::Kind::ansiBbs);
        during[1] = callerSees(VtermScreen::Kind::vt);
        for (int r = 1; r <= 23; ++r) local.push_back(consoleRow(r));
    });
    fake.thenKeys(altC);
    fake.pushLink("");
    fake.thenLink("X");
    EXPECT_EQ(readKey().byte, 'X');

    // Three scrolls: the art's rows 4 to 15, the banner, the eight lines.
    std::vector<std::string> golden;
    for (int r = 4; r <= 15; ++r) golden.push_back("|art row " + std::to_string(r) + "|");
    golden.push_back("[chat mode initiated]");
    golden.push_back("");
    for (int i = 1; i <= 8; ++i) golden.push_back("line " + std::to_string(i));
    golden.push_back("");
    EXPECT_EQ(local, golden);
    for (const Seen& s : during) {
        EXPECT_EQ(s.apart, "");
        EXPECT_EQ(std::vector<std::string>(s.rows.begin(), s.rows.begin() + 23), golden);
        EXPECT_EQ(s.rows[23], "");
        EXPECT_EQ(s.rows[24], "");
        EXPECT_EQ(s.y, 23);
        EXPECT_EQ(s.x, 1);
    }

    // Afterwards: the screen from before on both, the cursor and colours
    // where they were.
    std::vector<std::string> after;
    for (int r = 1; r <= 23; ++r) after.push_back(consoleRow(r));
    EXPECT_EQ(after, artRows());
    EXPECT_EQ(console.whereX(), 28);
    EXPECT_EQ(console.whereY(), 15);
    EXPECT_EQ(currentAttribute(), 0x1F);
    for (VtermScreen::Kind kind : {VtermScreen::Kind::ansiBbs, VtermScreen::Kind::vt}) {
        VtermScreen caller(25, 80, kind);
        caller.feed(fake.sent);
        EXPECT_EQ(caller.diffAgainstConsole(1, 23), "");
        caller.feed("Z");
        EXPECT_EQ(caller.charAt(28, 15), 'Z');
        EXPECT_EQ(caller.attrAt(28, 15), 0x1F);
        for (int r = 1; r <= 23; ++r) {
            if (r != 15) {
                EXPECT_EQ(caller.rowText(r), artRows()[static_cast<size_t>(r - 1)]) << r;
            }
        }
    }
}

// Chat echoed what it was sent: a caller's ESC "c" reset a VT terminal, and
// control bytes drew glyphs on the sysop's screen that the caller never saw.
// Chat echoes only what it draws on both sides (the "c" after the ESC is a
// key of its own); a form feed clears both.
TEST_F(ScreensInStep, ChatEchoesOnlyWhatItDrawsOnBothScreens) {
    drawArt();
    gotoXY(1, 5);
    fake.thenKeys(altC).thenLink("a\x1b" "c").thenWait(300).thenLink("b\x01\x07\t\x1b[2Jc");
    Seen typed[2];
    std::string typedRow;
    fake.thenDo([&] {
        typed[0] = callerSees(VtermScreen::Kind::ansiBbs);
        typed[1] = callerSees(VtermScreen::Kind::vt);
        typedRow = consoleRow(8);
    });
    fake.thenLink("\x0c" "d");
    Seen cleared[2];
    fake.thenDo([&] {
        cleared[0] = callerSees(VtermScreen::Kind::ansiBbs);
        cleared[1] = callerSees(VtermScreen::Kind::vt);
    });
    fake.thenKeys(altC).thenLink("X");
    EXPECT_EQ(readKey().byte, 'X');
    const size_t chatStart = fake.sent.find("[chat");
    EXPECT_EQ(fake.sent.find("\x1b" "c", chatStart), std::string::npos);
    EXPECT_EQ(typedRow, "acbc");
    for (const Seen& s : typed) {
        EXPECT_EQ(s.apart, "");
        EXPECT_EQ(s.rows[7], "acbc");
    }
    for (const Seen& s : cleared) {
        EXPECT_EQ(s.apart, "");
        EXPECT_EQ(s.rows[0], "d");
        EXPECT_EQ(s.rows[1], "");
    }
}

// Chat lines end before the last column, where terminals wrap each their
// own way: a long line goes on at the start of the next one on both.
TEST_F(ScreensInStep, ALongChatLineWrapsAlikeOnBothScreens) {
    drawArt();
    gotoXY(1, 20);
    fake.thenKeys(altC).thenLink(std::string(100, 'w'));
    Seen seen[2];
    fake.thenDo([&] {
        seen[0] = callerSees(VtermScreen::Kind::ansiBbs);
        seen[1] = callerSees(VtermScreen::Kind::vt);
    });
    fake.thenKeys(altC).thenLink("X");
    EXPECT_EQ(readKey().byte, 'X');
    for (const Seen& s : seen) {
        EXPECT_EQ(s.apart, "");
        EXPECT_EQ(s.rows[21], std::string(79, 'w'));
        EXPECT_EQ(s.rows[22], std::string(21, 'w'));
    }
}

// The inactivity warning in the line editor moved the cursor two rows down
// to column 1: the caller's next characters landed there, outside the field.
// It now stands on the window's bottom row, and the cursor and colours go
// back into the field.
TEST_F(ScreensInStep, TheInactivityWarningInTheEditorLeavesTheFieldUsable) {
    drawArt();
    gotoXY(6, 3);
    setColours(15, 1);
    fake.thenLink("abc").thenDo([&] { fake.advanceMs(3 * 60 * 1000); }).thenLink("de\r");
    const Text line = editLine(Text(), 70);
    EXPECT_EQ(std::string(line.view()), "abcde");
    for (VtermScreen::Kind kind : {VtermScreen::Kind::ansiBbs, VtermScreen::Kind::vt}) {
        VtermScreen caller(25, 80, kind);
        caller.feed(fake.sent);
        EXPECT_EQ(caller.diffAgainstConsole(1, 23), "");
        EXPECT_EQ(caller.rowText(3), "|art abcde");
        EXPECT_EQ(caller.attrAt(10, 3), 0x1F);  // the "e", in the field's colours
        EXPECT_EQ(caller.rowText(23), "wake up!! Youre about to be disconnected..");
        for (int r = 4; r <= 22; ++r) EXPECT_EQ(caller.rowText(r), artRows()[static_cast<size_t>(r - 1)]) << r;
    }
}

}  // namespace
