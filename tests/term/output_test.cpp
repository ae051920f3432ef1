/*
 * Checks that text output reaches the caller's driver and the local console together, byte for
 * byte and in that order. Each test writes through the output calls, then compares what the fake
 * driver recorded with the console's cells, cursor and bell count. A local session must leave the
 * driver untouched, except for sendModem, which sends in either mode and draws nothing.
 */
#include "term/output.h"

#include "term/ansi.h"
#include "term/pipe_codes.h"
#include "tests/term/term_fixture.h"

namespace {

using Output = TermTest;

Text bytes(const std::string& s) { return Text(std::string_view(s)); }

TEST_F(Output, LineEndsAndBell) {
    writeLineCodes("");
    EXPECT_EQ(fake.sent, "\r\n");
    EXPECT_EQ(y(), 2);
    writeLineCodes("|12ok");
    // Colour 12 is 8 + 4: the 8 goes out as bright (1), and DOS red 4 is ANSI 31.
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
    // The length is given because the literal alone would end at the NUL.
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
    // ESC[5C puts x in column 6, so z is in column 8: background 4, foreground 15, hence 0x4F.
    EXPECT_EQ(consoleAttr(8, 1), 0x4F);
    EXPECT_EQ(y(), 2);
}

// Each byte goes to the driver before the local screen sees it.
std::string* sentSoFar = nullptr;
std::string orderFaults;
// Runs as the console's echo hook; neighbouring bytes must differ, or the previous one would
// satisfy the check.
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
    // Three bytes give exactly three send calls, so a refusal causes no second try.
    EXPECT_EQ(fake.callsNamed("send").size(), 3u);
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ(consoleRow(1), "abc");
}

}  // namespace
