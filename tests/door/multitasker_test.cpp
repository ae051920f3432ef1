/*
 * Checks which kind is chosen from the probes that answer, and that giving up a time slice then
 * makes one platform call. detectMultitasker leaves its result in the global multitaskerKind, on
 * which giveTimeSlice depends, so detection runs first. The fake records the calls of both.
 */
#include <gtest/gtest.h>

#include "door/multitasker.h"
#include "tests/harness/fake_platform.h"

namespace {

using M = Multitasker;

struct ProbeAnswers {
    const char* environment;
    std::vector<Multitasker> answering;  // the probes that answer
    MultitaskerKind kind;
};

// Entries with several answering probes pin the precedence: with OS/2 and IPX both answering, the
// result is os2.
const ProbeAnswers cases[] = {
    {"plain DOS", {}, plainDos},
    {"DESQview wins over Windows and IPX", {M::desqview, M::windowsEnhanced, M::ipxShell}, desqview},
    {"DoubleDOS", {M::doubleDos}, doubleDos},
    {"Windows enhanced mode", {M::windowsEnhanced, M::ipxShell}, windows},
    {"OS/2", {M::os2}, os2},
    {"OS/2 wins over IPX", {M::os2, M::ipxShell}, os2},
    {"NetWare IPX shell on plain DOS", {M::ipxShell}, ipxNetwork},
};

TEST(Multitasker, EachEnvironmentGetsItsKindAndItsOneTimeSliceCall) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        FakePlatform fake;
        fake.answering = c.answering;
        detectMultitasker();
        EXPECT_EQ(multitaskerKind, c.kind);

        // Detection has already recorded its probes, so they are dropped to count the time slice
        // call alone.
        fake.calls.clear();
        giveTimeSlice(25);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].name, "releaseTimeSlice");
        EXPECT_EQ(fake.calls[0].ms, 25u);  // the caller's bound, passed on whole
        EXPECT_EQ(fake.timeSlices, 1u);
    }
}

TEST(Multitasker, ProbesRunInOrderAndStopAtTheFirstAnswer) {
    {
        FakePlatform fake;
        detectMultitasker();
        // With nothing answering, all five probes run; the assertion also guards the indexing
        // below.
        ASSERT_EQ(fake.calls.size(), 5u);
        const Multitasker order[] = {M::desqview, M::doubleDos, M::windowsEnhanced, M::os2, M::ipxShell};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(fake.calls[i].name, "multitaskerAnswers") << i;
            EXPECT_EQ(fake.calls[i].multitasker, order[i]) << i;
        }
    }
    {
        FakePlatform fake;
        fake.answering = {M::desqview};
        detectMultitasker();
        EXPECT_EQ(fake.calls.size(), 1u);
    }
}

TEST(Multitasker, AKindOutsideTheTableMakesNoCall) {
    FakePlatform fake;
    // The cast makes a kind that has no entry, which must be ignored.
    multitaskerKind = static_cast<MultitaskerKind>(6);
    giveTimeSlice(0);
    EXPECT_TRUE(fake.calls.empty());
    // The global outlives this test, so a valid kind is put back for later ones.
    multitaskerKind = plainDos;
}

}  // namespace
