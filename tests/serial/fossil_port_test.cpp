// The serial driver calls on the fake driver: registers in, answers out.
#include <gtest/gtest.h>

#include <functional>

#include "platform/fake_platform.h"
#include "serial/fossil_port.h"

namespace {

class FossilPort : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        fossilPort = 0;
    }
    const FakeInterruptCall& lastSerialCall() {
        auto calls = fake.callsTo(0x14);
        EXPECT_FALSE(calls.empty());
        last_ = calls.back();
        return last_;
    }
    FakePlatform fake;
    FakeInterruptCall last_{};
};

TEST_F(FossilPort, OpenNumbersThePortFromZeroWithAnEightBitWrap) {
    struct Case { uint8_t port; uint16_t dx; };
    for (Case c : {Case{1, 0}, Case{2, 1}, Case{4, 3}, Case{0, 255}}) {
        SCOPED_TRACE(c.port);
        EXPECT_TRUE(fossilOpen(c.port));
        const auto& call = lastSerialCall();
        EXPECT_EQ(call.in.ah(), 0x04);
        EXPECT_EQ(call.in.dx, c.dx);
        EXPECT_EQ(fossilPort, c.dx);
    }
}

TEST_F(FossilPort, OpenIsTrueOnlyWhenTheDriverAnswersItsSignature) {
    fake.driverPresent = false;
    EXPECT_FALSE(fossilOpen(1));
    fake.driverPresent = true;
    EXPECT_TRUE(fossilOpen(1));
}

// Every operation: one interrupt 14h call, its function in AH, AL as the
// operation sets it, and the port from fossilOpen in DX.
TEST_F(FossilPort, EachOperationIsOneCallWithItsFunctionAndThePort) {
    struct Case { const char* name; std::function<void()> op; uint8_t ah; int al; };  // al -1: not checked
    const Case cases[] = {
        {"flow on", [] { fossilFlowControl(true); }, 0x0F, 0xFF},
        {"flow off", [] { fossilFlowControl(false); }, 0x0F, 0x00},
        {"purge input", [] { fossilPurgeInput(); }, 0x0A, -1},
        {"purge output", [] { fossilPurgeOutput(); }, 0x09, -1},
        {"send", [] { fossilSend(0xC4); }, 0x0B, 0xC4},
        {"char ready", [] { fossilCharReady(); }, 0x03, -1},
        {"status", [] { fossilStatus(); }, 0x03, -1},
        {"lower dtr", [] { fossilSetDtr(false); }, 0x06, 0},
        {"raise dtr", [] { fossilSetDtr(true); }, 0x06, 1},
        {"close", [] { fossilClose(); }, 0x05, -1},
    };
    fossilOpen(0);  // port 255
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = fake.callsTo(0x14).size();
        c.op();
        ASSERT_EQ(fake.callsTo(0x14).size(), before + 1);
        const auto& call = lastSerialCall();
        EXPECT_EQ(call.in.ah(), c.ah);
        if (c.al >= 0) { EXPECT_EQ(call.in.al(), c.al); }
        EXPECT_EQ(call.in.dx, 255);
    }
    fake.pushLink("x");
    EXPECT_EQ(fossilReceive(), 'x');
    EXPECT_EQ(lastSerialCall().in.ah(), 0x02);
    EXPECT_EQ(fake.sent, "\xC4");
}

// Transmit block: one call, the count in CX, the buffer in ES:DI, the port in
// DX; the driver's count taken comes back.
TEST_F(FossilPort, SendBlockIsOneCallWithCountBufferAndPort) {
    fossilOpen(2);
    const uint8_t bytes[] = {'a', 0, 0xFF, 'z'};
    EXPECT_EQ(fossilSendBlock(bytes, 4), 4);
    ASSERT_EQ(fake.callsTo(0x14).size(), 2u);
    const auto& call = lastSerialCall();
    EXPECT_EQ(call.in.ah(), 0x19);
    EXPECT_EQ(call.in.cx, 4);
    EXPECT_EQ(call.in.dx, 1);
    EXPECT_EQ(call.in.buffer, bytes);
    EXPECT_EQ(fake.sent, std::string("a\0\xFFz", 4));
    fake.transmitFull = true;
    EXPECT_EQ(fossilSendBlock(bytes, 4), 0);
    EXPECT_EQ(fake.sent.size(), 4u);
}

TEST_F(FossilPort, SetLineSendsTheLineByteWithOnlyTheLowByteOfThePort) {
    fossilPort = 0x0102;
    fossilSetLine(7, 2400, 8, 'N', 1);
    const auto& call = lastSerialCall();
    EXPECT_EQ(call.in.ah(), 0x00);
    EXPECT_EQ(call.in.al(), 0xA3);
    EXPECT_EQ(call.in.dx, 0x0002);
}

TEST_F(FossilPort, SetLineWithBaudZeroMakesNoCall) {
    fossilSetLine(1, 0, 8, 'N', 1);
    EXPECT_TRUE(fake.callsTo(0x14).empty());
}

TEST(FossilLineByte, Table) {
    struct Case { uint16_t baud; uint8_t data; char parity; uint8_t stop; uint8_t expected; };
    const Case cases[] = {
        {2400, 8, 'N', 1, 0xA3},
        {300, 8, 'N', 1, 0x43},
        {57600, 8, 'N', 1, 0x43},   // the code of 300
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
    EXPECT_TRUE(fossilCharReady());
    EXPECT_TRUE(fossilStatus());
    fake.carrier = false;  // data still waiting: the carrier bit alone decides
    EXPECT_FALSE(fossilStatus());
    EXPECT_TRUE(fossilCharReady());
}

}  // namespace
