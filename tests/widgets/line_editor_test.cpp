/*
 * Drives editLine with scripted caller bytes and local keys on a fake platform, and compares what
 * it sends, what it returns and what the local console shows. runEditor queues all steps before
 * the call, because editLine returns only after it has read Enter or Escape, and then splits the
 * sent bytes into the first drawing and the output of the keys. Each case has its own platform and
 * session. The last test calls editLine directly so that it can read the cursor column partway
 * through the keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_state.h"
#include "sysop/console.h"
#include "term/ansi.h"
#include "tests/harness/caller_session.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "widgets/line_editor.h"

namespace {

const std::string esc = "\x1b";
const std::string save = esc + "[s", restore = esc + "[u";
// A move by one column carries no count, while Home and End over several columns send one move
// with a count, such as ESC[2D, which the cases spell out.
const std::string left = esc + "[D", right = esc + "[C", home = esc + "[H", end = esc + "[K";

std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

struct EditRun {
    std::string result;
    std::string drawing;  // the field's first drawing
    std::string keys;     // what the keys sent after it, the final CR LF included
};

// Edits at column 6, row 3; each step is one chunk of caller bytes, or of
// local keys when it starts with "L:".
EditRun runEditor(FakePlatform& fake, const std::string& initial, int maxLength,
                  const std::vector<std::string>& steps) {
    for (const std::string& s : steps) {
        // rfind from position 0 matches only a prefix. substr(2) then drops the marker and keeps
        // the NUL byte that starts the two-byte local keys.
        if (s.rfind("L:", 0) == 0) fake.thenKeys(s.substr(2));
        else fake.thenLink(s);
    }
    gotoXY(6, 3);
    // Drops the absolute move made by gotoXY, so that sent begins with the editor's own first
    // byte.
    fake.sent.clear();
    Text t = editLine(Text(initial), static_cast<uint8_t>(maxLength));
    EditRun run;
    run.result = std::string(t.view());
    // The field is blanked before the text is written: "abcdefgh" in a field of 5 gives save, five
    // spaces, restore and "abcde".
    std::string expectedStart = save + spaces(maxLength) + restore;
    std::string cut = initial.substr(0, static_cast<size_t>(maxLength));
    expectedStart += cut;
    if (fake.sent.rfind(expectedStart, 0) == 0) {
        run.drawing = expectedStart;
        run.keys = fake.sent.substr(expectedStart.size());
    } else {
        // The marker matches no expected string, so a wrong first drawing fails the check of the
        // keys and puts all the sent bytes in the message.
        run.keys = "<drawing differs> " + fake.sent;
    }
    return run;
}

TEST(LineEditor, KeysSendOnlyWhatChangesByteForByte) {
    const std::string a70(70, 'a');
    struct Case {
        const char* name;
        std::string initial;
        int maxLength;
        std::vector<std::string> keys;
        std::string sent;
        std::string result;
    };
    // In "ac", Left puts pos on 2; typing b sends it, moves pos to 3 and redraws c between save
    // and restore. Backspace behind 70 characters leaves pos at 70, equal to maxLength, so the
    // redraw is skipped and an empty save and restore pair remains. In the control byte case only
    // byte 127 sends anything: Delete in an empty field still writes one blank.
    const Case cases[] = {
        {"typing at the end", "", 70, {"abc", "\r"}, "abc\r\n", "abc"},
        {"71st character dropped silently", a70, 70, {"b", "\r"}, "\r\n", a70},
        {"left, backspace at the start and right at the end do nothing", "", 70,
         {left, "\b", right, "\r"}, "\r\n", ""},
        {"home and end move by the distance, then nothing", "ab", 70,
         {home, home, end, end, "\r"}, esc + "[2D" + esc + "[2C\r\n", "ab"},
        {"local home and end", "abc", 70,
         {"L:" + std::string("\0G", 2), "L:" + std::string("\0O", 2), "\r"},
         esc + "[3D" + esc + "[3C\r\n", "abc"},
        {"insert in the middle redraws the rest", "ac", 70, {left, "b", "\r"},
         left + "b" + save + "c" + restore + "\r\n", "abc"},
        {"backspace in the middle", "abc", 70, {left, "\b", "\r"},
         left + "\b \b" + save + "c " + restore + "\r\n", "ac"},
        {"backspace behind a full field", a70, 70, {"\b", "\r"},
         "\b \b" + save + restore + "\r\n", std::string(69, 'a')},
        {"byte 127 deletes under the cursor", "abc", 70, {home, "\x7f", "\r"},
         esc + "[3D" + save + "bc " + restore + "\r\n", "bc"},
        {"local Del at the end of the text blanks nothing new", "abc", 70,
         {"L:" + std::string("\0S", 2), "\r"}, save + " " + restore + "\r\n", "abc"},
        {"ctrl-y clears field and text", "abc", 5, {left, "\x19", "\r"},
         left + esc + "[2D" + save + spaces(5) + restore + "\r\n", ""},
        {"right moves one", "ab", 70, {home, right, "X", "\r"},
         esc + "[2D" + right + "X" + save + "b" + restore + "\r\n", "aXb"},
        {"control bytes and 255 are ignored", "", 70, {"\x01", "\x7f", std::string(1, '\xff'), "\t", "\r"},
         save + " " + restore + "\r\n", ""},
        {"pipe codes are echoed and returned as typed", "", 70, {"|04hi", "\r"}, "|04hi\r\n", "|04hi"},
        {"up and down are not the editor's", "ab", 70, {esc + "[A", esc + "[B", "\r"}, "\r\n", "ab"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        startCallerSession(fake);
        EditRun run = runEditor(fake, c.initial, c.maxLength, c.keys);
        EXPECT_EQ(run.keys, c.sent) << c.name;
        EXPECT_EQ(run.result, c.result) << c.name;
    }
}

// Delete with the cursor on the last column of a full field: the removed
// character is blanked there rather than left on the screen.
TEST(LineEditor, DeleteOnTheLastColumnBlanksTheRemovedCharacter) {
    FakePlatform fake;
    startCallerSession(fake);
    // Left puts pos on 5, column 10. Removing e leaves a length of 4, below the maximum of 5, so
    // one blank is written there.
    EditRun run = runEditor(fake, "abcde", 5, {left, "\x7f", "\r"});
    EXPECT_EQ(run.keys, left + save + " " + restore + "\r\n");
    EXPECT_EQ(run.result, "abcd");
    EXPECT_EQ(consoleRow(3), spaces(5) + "abcd");
}

// Delete behind a full field has nothing to remove and must not write into
// the column after the field.
TEST(LineEditor, DeleteBehindAFullFieldWritesNothingPastTheField) {
    FakePlatform fake;
    startCallerSession(fake);
    // A field of 5 from column 6 ends at column 10, so a blank written too far would replace this
    // mark in column 11.
    console.gotoXY(11, 3);
    console.writeChar('#');
    EditRun run = runEditor(fake, "abcde", 5, {"\x7f", "\r"});
    EXPECT_EQ(run.keys, save + restore + "\r\n");
    EXPECT_EQ(consoleRow(3), spaces(5) + "abcde#");
}

TEST(LineEditor, EscReturnsTheInitialTextWhatWasTypedStaysOnScreen) {
    struct Case {
        std::string initial;
        int maxLength;
        std::string typed;
        std::string shown;
    };
    // In the last case two backspaces leave "o" and the typing makes "oNEW" on the screen, yet
    // "old" comes back because Escape returns the initial argument instead of the field's text.
    const Case cases[] = {
        {"", 70, "xy", "xy"},
        {"abcdefgh", 5, "", "abcde"},  // shown and edited cut, returned whole
        {"old", 10, "\b\bNEW", "oNEW"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        startCallerSession(fake);
        EditRun run = runEditor(fake, c.initial, c.maxLength, {c.typed, "L:\x1b"});
        EXPECT_EQ(run.result, c.initial);
        EXPECT_EQ(consoleRow(3), spaces(5) + c.shown);
        EXPECT_EQ(console.whereX(), 1);  // on the next line
        EXPECT_EQ(console.whereY(), 4);
    }
}

TEST(LineEditor, InitialLongerThanTheFieldIsEditedCut) {
    FakePlatform fake;
    startCallerSession(fake);
    // The field already holds five characters, so z is dropped and the backspace removes e, not z.
    EditRun run = runEditor(fake, "abcdefgh", 5, {"z", "\b", "\r"});
    EXPECT_EQ(run.drawing, save + spaces(5) + restore + "abcde");
    EXPECT_EQ(run.result, "abcd");
}

// Both screens follow the same field: the local console, fed the very bytes
// the caller got, shows the edited line with the cursor where pos names it.
TEST(LineEditor, LocalScreenFollowsTheField) {
    FakePlatform fake;
    startCallerSession(fake);
    int cursorColumn = 0;
    // Home and two Rights put pos on 3; Delete removes the first l, and L goes in there, giving
    // "heLlo world" with pos 4, which is column 9. After Ctrl-Y and "new", Left puts pos on 3 and
    // the backspace removes e.
    fake.thenLink("hello world").thenLink(home).thenLink(right + right).thenLink("\x7f").thenLink("L")
        .thenDo([&] { cursorColumn = console.whereX(); })
        .thenLink("\x19").thenLink("new").thenLink(left).thenLink("\b").thenLink("\r");
    gotoXY(6, 3);
    // Without this the H that ends gotoXY's sequence would fail the last check. The typed text
    // holds only a small h.
    fake.sent.clear();
    Text t = editLine(Text(), 70);
    EXPECT_EQ(cursorColumn, 6 + 3);
    EXPECT_EQ(t, "nw");
    EXPECT_EQ(consoleRow(3), spaces(5) + "nw");
    EXPECT_EQ(fake.sent.find('H'), std::string::npos);  // never an absolute position
}

}  // namespace
