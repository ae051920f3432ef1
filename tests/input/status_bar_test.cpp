/*
 * Checks the sysop's two status rows, 24 and 25, by reading characters and attributes back from
 * the local console. A full drawing lays out both rows and confines the window to rows 1 to 23;
 * later updates overwrite parts of them in place, so several tests draw first and then look for
 * what an update left behind. The caller must receive none of it, hence the checks that fake.sent
 * stays empty.
 */
#include "input/status_bar.h"

#include "tests/input/input_fixture.h"

namespace {

// Attribute letters with the default bar colours on blue.
constexpr uint8_t bracket = 0x18, value = 0x1F, label = 0x17;

// One letter per column, so index 0 is column 1; an attribute outside the three colours gives '?'.
std::string attrsOf(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) {
        uint8_t a = consoleAttr(c, row);
        s += a == bracket ? 'b' : a == value ? 'v' : a == label ? 'l' : '?';
    }
    return s;
}

// Also cuts a string longer than n, since resize works both ways.
std::string padTo(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

class StatusBar : public CallerOnLine {};

TEST(WriteVideo, CutsAtColumnEightyAndIgnoresBadPlaces) {
    // This test has no fixture, so it resets the shared console itself.
    console.reset();
    console.textAttr = 0x4E;
    // Columns 75 to 80 hold six characters: "012345" is drawn and "6789" is dropped, not wrapped
    // onto row 2.
    writeVideo(75, 1, "0123456789");
    EXPECT_EQ(consoleRow(1), std::string(74, ' ') + "012345");
    EXPECT_EQ(consoleAttr(75, 1), 0x4E);
    EXPECT_EQ(consoleAttr(80, 1), 0x4E);
    EXPECT_EQ(consoleRow(2), "");
    EXPECT_EQ(console.whereX(), 1);  // the cursor stays
    writeVideo(1, 3, "|15x");        // codes are plain characters
    EXPECT_EQ(consoleRow(3), "|15x");

    uint64_t before = console.generation;
    const struct { int col, row; const char* text; } ignored[] = {
        {1, 5, ""}, {81, 5, "x"}, {0, 5, "x"}, {1, 26, "x"}, {1, 0, "x"}};
    for (const auto& c : ignored) writeVideo(static_cast<uint8_t>(c.col), static_cast<uint8_t>(c.row), c.text);
    for (int r = 4; r <= 25; ++r) EXPECT_EQ(consoleRow(r), "") << r;
    EXPECT_EQ(console.generation, before);
}

TEST_F(StatusBar, DrawFillsBothRowsCellForCell) {
    console.gotoXY(10, 5);
    console.textAttr = 0x8E;  // blinking yellow: must survive the drawing
    console.setCursorShape(0x26, 0x07);  // hidden, as the menu leaves it
    drawStatusBar(60);

    EXPECT_EQ(consoleRow(24, true), padTo(" [user status] Playing Generic Door!", 80));
    // The label takes columns 1 to 15 and the 21-character message columns 16 to 36. The other 44
    // cells keep the text attribute with a blue background: 0x8E becomes 0x9E.
    EXPECT_EQ(attrsOf(24), "bbvllllvlllllbb" + std::string(21, 'v') + std::string(44, '?'));
    for (int c = 37; c <= 80; ++c) EXPECT_EQ(consoleAttr(c, 24), 0x9E) << c;  // unchanged fg, blink kept, blue

    std::string row25 = padTo(padTo(" [user] John Doe", 32) + "Generic Door", 52) + "[time] 60   \xB3 alt-z / help  ";
    EXPECT_EQ(consoleRow(25, true), row25);
    // Only the two digits of "60" are in the value colour; the three blanks after them, the
    // divider and the next space are in the bracket colour.
    EXPECT_EQ(attrsOf(25), "bbvlllb" + std::string(45, 'v') + "bvlllbb" + "vv" + "bbbbb" + "vllbvvbvv" + "lllll");

    EXPECT_EQ(console.winTop, 1);
    EXPECT_EQ(console.winBottom, 23);
    EXPECT_EQ(console.winLeft, 1);
    EXPECT_EQ(console.winRight, 80);
    EXPECT_EQ(console.whereX(), 10);
    EXPECT_EQ(console.whereY(), 5);
    EXPECT_EQ(console.textAttr, 0x8E);

    // The hardware cursor is hidden while drawing (a console call, seen by
    // nobody before the drawing ends), then shown as lines 6-7.
    EXPECT_EQ(console.cursorShape, 0x0607);
    EXPECT_TRUE(fake.sent.empty());

    // Clearing the local screen now leaves the bar alone.
    console.write("text above the bar");
    console.clrScr();
    EXPECT_EQ(consoleRow(1), "");
    EXPECT_EQ(consoleRow(25, true), row25);
}

TEST_F(StatusBar, ALongNameCoversTheDoorNameAndFiveDigitMinutesShowInFull) {
    callerInfo.realName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    drawStatusBar(12345);
    std::string row = consoleRow(25, true);
    // The 30-letter name fills columns 9 to 38. The door name starts at column 33, so its first
    // six letters are covered and "c Door" remains.
    EXPECT_EQ(row.substr(8, 30), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(row.substr(38, 6), "c Door");
    EXPECT_EQ(row.substr(59, 6), "12345\xB3");

    // The four cells become "2345", and the fifth still holds the 5 of 12345, which makes "23455".
    refreshStatusBar(23456);  // a refresh shows four digits only
    EXPECT_EQ(consoleRow(25, true).substr(59, 6), "23455\xB3");
}

TEST_F(StatusBar, RefreshRewritesTheMessageInLabelColourAndTheMinutes) {
    drawStatusBar(60);
    // The cells array counts from 0, so [23][79] is row 24, column 80.
    console.cells[23][79] = Cell{'X', 0x4E};  // column 80 of row 24 is not touched
    doorConfig.statusMessage = "Answer the question!";
    console.textAttr = 0x07;
    refreshStatusBar(7);
    EXPECT_EQ(consoleRow(24, true), padTo(" [user status] Answer the question!", 79) + "X");
    for (int c = 16; c <= 79; ++c) EXPECT_EQ(consoleAttr(c, 24), label) << c;
    EXPECT_EQ(consoleRow(25, true).substr(59, 6), "7    \xB3");
    for (int c = 60; c <= 63; ++c) EXPECT_EQ(consoleAttr(c, 25), value) << c;
    EXPECT_EQ(console.textAttr, 0x07);
    EXPECT_TRUE(fake.sent.empty());
}

TEST_F(StatusBar, ShowStatusTextStoresTheMessageAtSixtyColumns) {
    drawStatusBar(60);
    doorConfig.statusMessage = std::string(60, 'm');
    showStatusText();
    EXPECT_EQ(doorConfig.statusMessage.length(), 60);
    EXPECT_EQ(consoleRow(24, true).substr(15, 65), std::string(60, 'm') + "     ");
    for (int c = 16; c <= 75; ++c) EXPECT_EQ(consoleAttr(c, 24), label) << c;

    doorConfig.statusMessage = "Bye bye!";
    // The shorter message is padded to 60, so its blanks overwrite the m's left on the row.
    showStatusText();
    EXPECT_EQ(doorConfig.statusMessage, padTo("Bye bye!", 60));
    EXPECT_EQ(consoleRow(24, true).substr(15, 60), padTo("Bye bye!", 60));
}

TEST_F(StatusBar, KeyHelpCoversColumnsOneToSeventyNine) {
    drawStatusBar(60);
    // A marker in column 80 shows that the help line stops at column 79.
    console.cells[24][79] = Cell{'Z', 0x4E};
    std::string row24 = consoleRow(24, true);
    drawKeyHelp();
    EXPECT_TRUE(sessionState.keyHelpShown);
    std::string help = "  alt-c / chat  \xB3  alt-h / hangup  \xB3  alt-k / kick  \xB3  alt-z / return ";
    EXPECT_EQ(consoleRow(25, true), padTo(help, 79) + "Z");
    EXPECT_EQ(attrsOf(25), std::string(79, 'l') + "?");
    EXPECT_EQ(consoleRow(24, true), row24);
    EXPECT_TRUE(fake.sent.empty());
}

}  // namespace
