/*
 * Runs strings with pipe colour codes through writeCodes and compares the bytes sent to the
 * caller, the characters on the local screen and the attribute left in console.textAttr. The table
 * test starts a new session for each row, so no output carries over from one row to the next.
 */
#include "term/pipe_codes.h"

#include "tests/term/term_fixture.h"

namespace {

using PipeCodes = TermTest;

Text bytes(const std::string& s) { return Text(std::string_view(s)); }

TEST_F(PipeCodes, CodeTable) {
    struct Case {
        std::string text;
        std::string sent;   // what the caller receives
        std::string shown;  // row 1 of the local screen
        uint8_t attr;       // the attribute afterwards
    } cases[] = {
        // From cyan (3) on green (2), attribute 0x23.
        {"||07A", "|" + ESC + "[37mA", "|A", 0x27},
        {"|7A", "|7A", "|7A", 0x23},
        {"|24", "|24", "|24", 0x23},
        {"|1x", "|1x", "|1x", 0x23},
        {"|B8", "|B8", "|B8", 0x23},
        {"|G1", "|G1", "|G1", 0x23},
        {"abc|", "abc|", "abc|", 0x23},
        {"abc|0", "abc|0", "abc|0", 0x23},
        {"|b3x", ESC + "[46mx", "x", 0x33},
        {"|B3x", ESC + "[46mx", "x", 0x33},
        {"|16x", ESC + "[40mx", "x", 0x03},
        {"|B0x", ESC + "[40mx", "x", 0x03},
        {"|23x", ESC + "[47mx", "x", 0x73},
        {"|07|07", ESC + "[37m", "", 0x27},
        {"|03|02", ESC + "[32m", "", 0x22},
        {"|15Hi|04!", ESC + "[1;37mHi" + ESC + "[0;31;42m!", "Hi!", 0x24},  // the background named again
        {"a|1", "a|1", "a|1", 0x23},
        {"", "", "", 0x23},
    };
    for (const Case& c : cases) {
        startSession(false);
        // The two halves differ, so a row shows which one a code changed: |b3 turns 0x23 into
        // 0x33, |07 turns it into 0x27.
        console.textAttr = 0x23;
        writeCodes(bytes(c.text));
        EXPECT_EQ(fake.sent, c.sent) << c.text;
        EXPECT_EQ(consoleRow(1), c.shown) << c.text;
        EXPECT_EQ(console.textAttr, c.attr) << c.text;
    }
}

TEST_F(PipeCodes, RepeatedColourCodeSendsNothingWhenInForce) {
    console.textAttr = 0x07;
    // All four codes name a half of 0x07 that is already set, |16 being background 0 just as |B0
    // is.
    writeCodes("|07|07|B0|16x");
    EXPECT_EQ(fake.sent, "x");
}

TEST_F(PipeCodes, CharactersTakeTheColourInForceOnTheLocalScreen) {
    // |B1 keeps foreground 14, so 0x0E becomes 0x1E.
    writeCodes("a|14b|B1c");
    EXPECT_EQ(consoleAttr(1, 1), 0x07);
    EXPECT_EQ(consoleAttr(2, 1), 0x0E);
    EXPECT_EQ(consoleAttr(3, 1), 0x1E);
}

}  // namespace
