/*
 * Feeds canned probe answers to detectMultitasker through a FakePlatform, then checks which call
 * giveTimeSlice makes. The global multitaskerKind links the two: detection stores it and the time
 * slice acts on it, so detection must run first unless a test sets the kind itself. The checks
 * read the calls the fake recorded.
 */
#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "support/multitasker.h"

namespace {

struct ProbeAnswers {
    const char* environment;
    uint8_t desqviewAl = 0xFF, doubleDosAl = 0x00, windowsAl = 0x00, dosMajor = 5, ipxAl = 0x00;
    MultitaskerKind kind;
    uint8_t sliceVector;
    // Zero means the register is not compared; the plain DOS rows check the vector alone.
    uint16_t sliceAx, sliceBx;
};

// Rows with several answers set pin the precedence: DESQview is expected although Windows (0x03)
// and IPX (0xFF) answer too. DOS major 10 or 20 gives OS/2, while 6 does not.
const ProbeAnswers cases[] = {
    {"plain DOS", 0xFF, 0x00, 0x00, 5, 0x00, plainDos, 0x28, 0, 0},
    {"DESQview wins over Windows and IPX", 0x00, 0x00, 0x03, 5, 0xFF, desqview, 0x15, 0x1000, 0},
    {"DoubleDOS", 0xFF, 0x01, 0x00, 5, 0x00, doubleDos, 0x21, 0xEE01, 0},
    {"Windows enhanced mode", 0xFF, 0x00, 0x03, 5, 0xFF, windows, 0x2F, 0x1680, 0},
    {"Windows standard mode is not Windows", 0xFF, 0x00, 0x80, 5, 0x00, plainDos, 0x28, 0, 0},
    {"OS/2 1.x", 0xFF, 0x00, 0x00, 10, 0x00, os2, 0x2F, 0x1680, 0},
    {"OS/2 2.x wins over IPX", 0xFF, 0x00, 0x00, 20, 0xFF, os2, 0x2F, 0x1680, 0},
    {"NetWare IPX shell on plain DOS", 0xFF, 0x00, 0x00, 6, 0xFF, ipxNetwork, 0x7A, 0, 0x000A},
};

TEST(Multitasker, EachEnvironmentGetsItsKindAndItsOneTimeSliceCall) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        FakePlatform fake;
        fake.desqviewAl = c.desqviewAl;
        fake.doubleDosAl = c.doubleDosAl;
        fake.windowsAl = c.windowsAl;
        fake.dosMajorVersion = c.dosMajor;
        fake.ipxAl = c.ipxAl;
        detectMultitasker();
        EXPECT_EQ(multitaskerKind, c.kind);

        // Drops the recorded probes, so the count of one below covers the time slice alone.
        fake.calls.clear();
        giveTimeSlice();
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].vector, c.sliceVector);
        if (c.sliceAx) { EXPECT_EQ(fake.calls[0].in.ax, c.sliceAx); }
        if (c.sliceBx) { EXPECT_EQ(fake.calls[0].in.bx, c.sliceBx); }
        EXPECT_EQ(fake.timeSlices, 1u);
    }
}

TEST(Multitasker, ProbesRunInOrderWithTheirRegistersAndStopAtTheFirstAnswer) {
    {
        FakePlatform fake;
        detectMultitasker();
        ASSERT_EQ(fake.calls.size(), 5u);
        const struct { uint8_t vector; uint16_t ax; } order[] = {
            {0x21, 0x2B01}, {0x21, 0xE400}, {0x2F, 0x1600}, {0x21, 0x3001}, {0x2F, 0x7A00}};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(fake.calls[i].vector, order[i].vector) << i;
            EXPECT_EQ(fake.calls[i].in.ax, order[i].ax) << i;
        }
        EXPECT_EQ(fake.calls[0].in.cx, 0x4445);  // "DE"
        EXPECT_EQ(fake.calls[0].in.dx, 0x5351);  // "SQ"
    }
    {
        FakePlatform fake;
        // Zero is not the only answer that counts: 0x02 also ends the probing after one call.
        fake.desqviewAl = 0x02;
        detectMultitasker();
        EXPECT_EQ(fake.calls.size(), 1u);
    }
}

TEST(Multitasker, AKindOutsideTheTableMakesNoCall) {
    FakePlatform fake;
    multitaskerKind = static_cast<MultitaskerKind>(6);
    giveTimeSlice();
    EXPECT_TRUE(fake.calls.empty());
    // The kind is a global that outlives this test, so it is put back.
    multitaskerKind = plainDos;
}

}  // namespace
