#include "term/output.h"

#include "term/ansi.h"
#include "tests/term/term_fixture.h"

namespace {

using Output = TermTest;

Text bytes(const std::string& s) { return Text(std::string_view(s)); }

TEST_F(Output, PipeCodes) {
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
        {"|15Hi|04!", ESC + "[1;37mHi" + ESC + "[0;31m!", "Hi!", 0x24},
        {"a|1", "a|1", "a|1", 0x23},
        {"", "", "", 0x23},
    };
    for (const Case& c : cases) {
        startSession(false);
        console.textAttr = 0x23;
        writeCodes(bytes(c.text));
        EXPECT_EQ(fake.sent, c.sent) << c.text;
        EXPECT_EQ(consoleRow(1), c.shown) << c.text;
        EXPECT_EQ(console.textAttr, c.attr) << c.text;
    }
}

TEST_F(Output, RepeatedColourCodeSendsNothingWhenInForce) {
    console.textAttr = 0x07;
    writeCodes("|07|07|B0|16x");
    EXPECT_EQ(fake.sent, "x");
}

TEST_F(Output, CharactersTakeTheColourInForceOnTheLocalScreen) {
    writeCodes("a|14b|B1c");
    EXPECT_EQ(consoleAttr(1, 1), 0x07);
    EXPECT_EQ(consoleAttr(2, 1), 0x0E);
    EXPECT_EQ(consoleAttr(3, 1), 0x1E);
}

TEST_F(Output, LineEndsAndBell) {
    writeLineCodes("");
    EXPECT_EQ(fake.sent, "\r\n");
    EXPECT_EQ(y(), 2);
    writeLineCodes("|12ok");
    EXPECT_EQ(fake.sent, "\r\n" + ESC + "[1;31mok\r\n");
    EXPECT_EQ(consoleRow(2), "ok");
    unsigned bells = console.bellCount;
    fake.sent.clear();
    beep();
    EXPECT_EQ(fake.sent, "\a");
    EXPECT_EQ(console.bellCount, bells + 1);
    newLine();
    EXPECT_EQ(fake.sent, "\a\r\n");
}

TEST_F(Output, NulReachesBothScreensThroughWriteRawButNotThroughSendModem) {
    const std::string withNul("a\0b", 3);
    writeRaw(bytes(withNul));
    EXPECT_EQ(fake.sent, withNul);
    EXPECT_EQ(console.cells[0][1].ch, 0);
    EXPECT_EQ(x(), 4);
    fake.sent.clear();
    sendModem(bytes(withNul));
    EXPECT_EQ(fake.sent, "ab");
    EXPECT_EQ(x(), 4);  // nothing on the local screen
    EXPECT_EQ(consoleRow(1, false).size(), 3u);
}

TEST_F(Output, SendModemIgnoresLocalMode) {
    startSession(true);
    sendModem("ATH\r");
    EXPECT_EQ(fake.sent, "ATH\r");
    EXPECT_EQ(consoleRow(1), "");
}

TEST_F(Output, LocalModeDrawsEverythingAndCallsNoDriver) {
    startSession(true);
    fake.calls.clear();
    writeRaw(bytes(ESC + "[5Cx"));
    writeCodes("|15y|B4z");
    writeLineCodes("w");
    beep();
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_TRUE(fake.linkCalls().empty());
    EXPECT_EQ(consoleRow(1), "     xyzw");
    EXPECT_EQ(consoleAttr(8, 1), 0x4F);
    EXPECT_EQ(y(), 2);
}

// Each byte goes to the driver before the local screen sees it.
std::string* sentSoFar = nullptr;
std::string orderFaults;
void checkDriverFirst(uint8_t c) {
    if (sentSoFar->empty() || static_cast<uint8_t>(sentSoFar->back()) != c) orderFaults += static_cast<char>(c);
}

TEST_F(Output, DriverGetsEachByteBeforeTheLocalScreen) {
    sentSoFar = &fake.sent;
    orderFaults.clear();
    console.echo = checkDriverFirst;
    writeRaw("abc");
    writeCodes("d|14e");
    console.echo = nullptr;
    EXPECT_EQ(orderFaults, "");
    EXPECT_EQ(fake.sent, "abcd" + ESC + "[1;33me");
}

TEST_F(Output, RefusedBytesAreLostNotRetried) {
    fake.transmitFull = true;
    fake.calls.clear();
    writeRaw("abc");
    EXPECT_EQ(fake.callsNamed("send").size(), 3u);
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ(consoleRow(1), "abc");
}

}  // namespace
