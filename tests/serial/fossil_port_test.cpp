// The serial driver calls on the fake link: typed calls in, answers out.
#include <gtest/gtest.h>

#include <functional>

#include "serial/fossil_port.h"
#include "tests/harness/fake_platform.h"

namespace {

// Gtest builds a new fixture for each test, so every test starts with its own fake and its own
// call log. SetUp then clears the shared program state and puts the global fossilPort at 0, which
// keeps the port one test opened from reaching the next. Tests that check the total number of link
// calls depend on this.
class FossilPort : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        fossilPort = 0;
    }
    // The call is copied into last_ because the list is a local that is gone on return. Every
    // returned reference names that same member, so a later lastLinkCall() changes what an earlier
    // reference shows. With an empty log the expectation fails and the old value of last_ comes
    // back.
    const FakeCall& lastLinkCall() {
        auto calls = fake.linkCalls();
        EXPECT_FALSE(calls.empty());
        if (!calls.empty()) last_ = calls.back();
        return last_;
    }
    FakePlatform fake;
    FakeCall last_{};
};

TEST_F(FossilPort, OpenNumbersThePortFromZeroWithAnEightBitWrap) {
    struct Case { uint8_t port; uint16_t driverPort; };
    // The driver number is the port less one, kept to 8 bits: 4 gives 3, and 0 gives 255 rather
    // than 65535, although the field is 16 bits wide.
    for (Case c : {Case{1, 0}, Case{2, 1}, Case{4, 3}, Case{0, 255}}) {
        SCOPED_TRACE(c.port);
        EXPECT_TRUE(fossilOpen(c.port));
        const auto& call = lastLinkCall();
        EXPECT_EQ(call.name, "openPort");
        EXPECT_EQ(call.port, c.driverPort);
        EXPECT_EQ(fossilPort, c.driverPort);
    }
}

TEST_F(FossilPort, OpenIsTrueOnlyWhenTheDriverIsThere) {
    // The failed open comes first, so the second one also shows that a failure does not stick.
    fake.driverPresent = false;
    EXPECT_FALSE(fossilOpen(1));
    fake.driverPresent = true;
    EXPECT_TRUE(fossilOpen(1));
}

// Every operation: one call of the link, by its name, with what the
// operation gives it.
TEST_F(FossilPort, EachOperationIsOneCallOfTheLink) {
    // The expectations are int so that -1 lies outside both the flag values 0 and 1 and the byte
    // range.
    struct Case { const char* name; std::function<void()> op; const char* call; int on; int byte; };  // -1: not checked
    const Case cases[] = {
        {"flow on", [] { fossilFlowControl(true); }, "setFlowControl", 1, -1},
        {"flow off", [] { fossilFlowControl(false); }, "setFlowControl", 0, -1},
        {"purge input", [] { fossilPurgeInput(); }, "purgeInput", -1, -1},
        {"purge output", [] { fossilPurgeOutput(); }, "purgeOutput", -1, -1},
        {"send", [] { fossilSend(0xC4); }, "send", -1, 0xC4},
        {"char ready", [] { fossilCharReady(); }, "status", -1, -1},
        {"status", [] { fossilStatus(); }, "status", -1, -1},
        {"lower dtr", [] { fossilSetDtr(false); }, "setDtr", 0, -1},
        {"raise dtr", [] { fossilSetDtr(true); }, "setDtr", 1, -1},
        {"close", [] { fossilClose(); }, "close", -1, -1},
    };
    fossilOpen(0);  // port 255
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The open above is already in the log, so each row is measured against the count just
        // before it.
        const size_t before = fake.linkCalls().size();
        c.op();
        // This has to be an ASSERT: after a missing call, the checks below would judge the
        // previous row's call.
        ASSERT_EQ(fake.linkCalls().size(), before + 1);
        const auto& call = lastLinkCall();
        EXPECT_EQ(call.name, c.call);
        if (c.on >= 0) { EXPECT_EQ(call.on, c.on == 1); }
        if (c.byte >= 0) { EXPECT_EQ(call.byte, c.byte); }
    }
    fake.pushLink("x");
    EXPECT_EQ(fossilReceive(), 'x');
    EXPECT_EQ(lastLinkCall().name, "receive");
    // Only the send row put a byte on the link; no other operation added to it.
    EXPECT_EQ(fake.sent, "\xC4");
}

// Send block: one call with the buffer and the count; the count the link
// took comes back.
TEST_F(FossilPort, SendBlockIsOneCallWithBufferAndCount) {
    fossilOpen(2);
    // The 0 in the middle shows that the count, not a terminator, sets the length.
    const uint8_t bytes[] = {'a', 0, 0xFF, 'z'};
    EXPECT_EQ(fossilSendBlock(bytes, 4), 4);
    ASSERT_EQ(fake.linkCalls().size(), 2u);
    const auto& call = lastLinkCall();
    EXPECT_EQ(call.name, "sendBlock");
    EXPECT_EQ(call.count, 4);
    // This compares addresses, so the caller's own buffer must reach the link; the contents are
    // checked through fake.sent.
    EXPECT_EQ(call.bytes, bytes);
    // The explicit length 4 is needed, since a plain literal would end at the embedded zero.
    EXPECT_EQ(fake.sent, std::string("a\0\xFFz", 4));
    fake.transmitFull = true;
    EXPECT_EQ(fossilSendBlock(bytes, 4), 0);
    EXPECT_EQ(fake.sent.size(), 4u);
}

// The settings are those the line byte stands for, at the speed in full.
TEST_F(FossilPort, SetLineGivesTheSettingsOfTheLineByteAndTheWholeSpeed) {
    struct Case {
        uint32_t baud; uint8_t data; char parity; uint8_t stop;
        uint8_t dataBits; LineSettings::Parity lineParity; uint8_t stopBits;
    };
    using P = LineSettings::Parity;
    // 57600 and 115200 show that the speed cannot be read back from the line byte, where 57600
    // shares its code with 300. In the last row 9 - 5 = 4 leaves 0 in two bits, and 3 - 1 = 2
    // leaves 0 in one bit.
    const Case cases[] = {
        {2400, 8, 'N', 1, 8, P::none, 1},
        {57600, 8, 'N', 1, 8, P::none, 1},
        {115200, 8, 'N', 1, 8, P::none, 1},
        {2400, 7, 'e', 2, 7, P::even, 2},
        {2400, 7, 'O', 1, 7, P::odd, 1},
        {2400, 9, 'X', 3, 5, P::none, 1},  // the byte's bits wrap: 9 data bits are 5, 3 stop bits 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " " << int(c.data) << c.parity << int(c.stop));
        fossilSetLine(7, c.baud, c.data, c.parity, c.stop);
        const auto& call = lastLinkCall();
        EXPECT_EQ(call.name, "setLine");
        EXPECT_EQ(call.line.speed, c.baud);
        EXPECT_EQ(call.line.dataBits, c.dataBits);
        EXPECT_EQ(call.line.parity, c.lineParity);
        EXPECT_EQ(call.line.stopBits, c.stopBits);
    }
}

TEST_F(FossilPort, SetLineWithBaudZeroMakesNoCall) {
    fossilSetLine(1, 0, 8, 'N', 1);
    EXPECT_TRUE(fake.linkCalls().empty());
}

TEST(FossilLineByte, Table) {
    struct Case { uint32_t baud; uint8_t data; char parity; uint8_t stop; uint8_t expected; };
    // The top three bits hold the speed code, the next two the parity, then one stop bit flag and
    // two bits of data length less 5. For 2400 7E1 that is A0h + 18h + 0 + 2 = BAh. Code 00h is
    // also that of 19200, so speeds outside the table give the same byte as 19200.
    const Case cases[] = {
        {2400, 8, 'N', 1, 0xA3},
        {300, 8, 'N', 1, 0x43},
        {57600, 8, 'N', 1, 0x43},   // the code of 300
        {115200, 8, 'N', 1, 0x03},  // not in the table: code 00h
        {600, 7, 'N', 1, 0x62},
        {1200, 8, 'N', 1, 0x83},
        {4800, 8, 'N', 1, 0xC3},
        {9600, 8, 'N', 1, 0xE3},
        {19200, 8, 'N', 1, 0x03},
        {38400, 8, 'N', 1, 0x23},
        {14400, 8, 'N', 1, 0x03},   // not in the table: code 00h
        {115, 8, 'N', 1, 0x03},
        {2400, 7, 'E', 1, 0xBA},
        {2400, 7, 'e', 1, 0xBA},    // parity compared in upper case
        {2400, 7, 'O', 1, 0xAA},
        {2400, 7, 'o', 1, 0xAA},
        {2400, 8, 'X', 1, 0xA3},    // any other parity: none
        {2400, 8, 'N', 2, 0xA7},
        {2400, 5, 'N', 1, 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " " << int(c.data) << c.parity << int(c.stop));
        EXPECT_EQ(fossilLineByte(c.baud, c.data, c.parity, c.stop), c.expected);
    }
}

TEST_F(FossilPort, StatusFollowsCarrierAndCharReadyFollowsReceivedData) {
    fossilOpen(1);
    EXPECT_TRUE(fossilStatus());
    EXPECT_FALSE(fossilCharReady());
    fake.pushLink("k");
    // Asking does not take the byte: it is still reported as ready at the end of the test.
    EXPECT_TRUE(fossilCharReady());
    EXPECT_TRUE(fossilStatus());
    fake.carrier = false;  // data still waiting: the carrier bit alone decides
    EXPECT_FALSE(fossilStatus());
    EXPECT_TRUE(fossilCharReady());
}

}  // namespace
