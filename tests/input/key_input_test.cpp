/*
 * Drives readKey and keyWaiting against the fixture's fake platform and checks which key comes
 * back, from which end, and how much fake time it cost. Bytes given with pushKeys or pushLink are
 * there before the call; the then... steps are played out while readKey waits, so their order is
 * the order of events. Results are read from the returned Key, from sessionState and from the
 * calls the fake recorded, and no real time passes.
 */
#include "input/key_input.h"

#include "term/caller_screen.h"
#include "tests/input/input_fixture.h"

namespace {

constexpr NavKey none = NavKey::none, up = NavKey::up, down = NavKey::down, left = NavKey::left,
                 right = NavKey::right, home = NavKey::home, end = NavKey::end, del = NavKey::del;

// The key and nav must be checked together: an arrow and a swallowed sequence both give byte 0,
// and only nav tells them apart.
struct KeyCase {
    const char* name;
    std::string bytes;
    uint8_t key;
    NavKey nav;
};

class KeyInput : public CallerOnLine {};

TEST_F(KeyInput, LocalKeyTable) {
    // The explicit length 2 is needed because the first byte is NUL; built from the bare literal,
    // the string would be empty.
    const KeyCase cases[] = {
        {"Home", std::string("\0G", 2), 0, home},   {"Up", std::string("\0H", 2), 0, up},
        {"Left", std::string("\0K", 2), 0, left},   {"Right", std::string("\0M", 2), 0, right},
        {"End", std::string("\0O", 2), 0, end},     {"Down", std::string("\0P", 2), 0, down},
        {"Del", std::string("\0S", 2), 0, del},     {"byte 127", "\x7f", 0, del},
        // Other extended keys typed their scan codes (";", "I", "-") into the
        // caller's message; now they are no key, as from the caller.
        {"F1", std::string("\0;", 2), 0, none},     {"PgUp", std::string("\0I", 2), 0, none},
        {"Alt-X", std::string("\0-", 2), 0, none},  {"Ctrl-@", std::string("\0\3", 2), 0, none},
        {"ESC", "\x1b", 27, none},
        {"letter", "a", 'a', none},
    };
    // All cases share one fixture, so a byte left unread by one would become the next one's key;
    // the check for an empty queue catches that at its source.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.pushKeys(c.bytes);
        uint64_t start = fake.nowMs;
        const Key key = readKey();
        EXPECT_EQ(key.byte, c.key);
        EXPECT_EQ(key.nav, c.nav);
        EXPECT_TRUE(sessionState.keyFromLocal);
        EXPECT_EQ(msSince(start), 0u);  // a local ESC is never a sequence start
        EXPECT_TRUE(fake.localInput.empty());
    }
}

TEST_F(KeyInput, RemoteKeyTable) {
    // Order matters for byte 127: it is Delete only while the caller has sent no VT-only key. A
    // case such as ESC [3~ placed above it would turn it into Backspace, byte 8 with no nav.
    const KeyCase cases[] = {
        {"Up", "\x1b[A", 0, up},       {"Down", "\x1b[B", 0, down},   {"Right", "\x1b[C", 0, right},
        {"Left", "\x1b[D", 0, left},   {"Home", "\x1b[H", 0, home},   {"End", "\x1b[K", 0, end},
        {"byte 127", "\x7f", 0, del},  {"NUL", std::string(1, '\0'), 0, none},
        {"ESC x", "\x1bx", 'x', none}, {"ESC [ alone", "\x1b[", '[', none},
        {"ESC [ Z", "\x1b[Z", 0, none},  {"letter", "a", 'a', none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.pushLink(c.bytes);
        const Key key = readKey();
        EXPECT_EQ(key.byte, c.key);
        EXPECT_EQ(key.nav, c.nav);
        EXPECT_FALSE(sessionState.keyFromLocal);
        EXPECT_TRUE(fake.linkInput.empty());
    }
}

TEST_F(KeyInput, EscapeWaitsAreBoundedAtFourTimesSixtyMilliseconds) {
    fake.slicesSleep = true;
    fake.pushLink("\x1b");
    uint64_t start = fake.nowMs;
    EXPECT_EQ(readKey().byte, 27);
    EXPECT_EQ(msSince(start), 240u);

    fake.pushLink("\x1b[");
    start = fake.nowMs;
    EXPECT_EQ(readKey().byte, '[');
    EXPECT_EQ(msSince(start), 240u);  // the byte after ESC was there at once

    fake.pushLink("\x1b[A");
    start = fake.nowMs;
    EXPECT_EQ(readKey().byte, 0);
    EXPECT_EQ(msSince(start), 0u);  // a whole sequence costs no wait
}

// A lone ESC was answered after some 550 ms: every empty pass of the escape
// wait gave away a time slice of its own (10, 20, 40, 80, 160 ms) on top of
// its 60 ms delay. The wait is the time slice now, and a byte ends it.
TEST_F(KeyInput, EscapeWaitsAreTheTimeSlicesThemselves) {
    fake.slicesSleep = true;
    fake.pushLink("\x1b");
    // Drops the calls recorded so far, so that the counts below belong to this one readKey.
    fake.calls.clear();
    EXPECT_EQ(readKey().byte, 27);
    const auto slices = fake.callsNamed("releaseTimeSlice");
    // 240 ms in waits of 60 is four slices; the bound leaves room for one more.
    EXPECT_LE(slices.size(), 5u);
    for (const FakeCall& c : slices) EXPECT_LE(c.ms, 60u);

    fake.calls.clear();
    fake.thenLink("\x1b").thenLink("[").thenLink("B");
    const Key key = readKey();
    EXPECT_EQ(key.byte, 0);
    EXPECT_EQ(key.nav, NavKey::down);
    for (const FakeCall& c : fake.callsNamed("waitForCallerByte")) EXPECT_EQ(c.ms, 60u);
}

// Each gap of 10 ms is well inside the 240 ms a next byte is given, so the three bytes stay one
// arrow.
TEST_F(KeyInput, SequenceSplitAtEveryByteStillDecodes) {
    fake.thenLink("\x1b").thenWait(10).thenLink("[").thenWait(10).thenLink("A");
    const Key key = readKey();
    EXPECT_EQ(key.byte, 0);
    EXPECT_EQ(key.nav, NavKey::up);
}

// The sysop's q neither completes nor replaces the caller's ESC: the first call still gives 27,
// and q stays queued for the second.
TEST_F(KeyInput, LocalKeyDuringARemoteEscapeWaitsForTheNextCall) {
    fake.thenLink("\x1b").thenKeys("q");
    EXPECT_EQ(readKey().byte, 27);
    EXPECT_EQ(readKey().byte, 'q');
    EXPECT_TRUE(sessionState.keyFromLocal);
}

// The arrow comes first on purpose: a nav value carried over between calls would show up on the
// letter.
TEST_F(KeyInput, NavigationMeaningBelongsToItsKeyOnly) {
    fake.pushKeys(std::string("\0H", 2));
    const Key arrow = readKey();
    EXPECT_EQ(arrow.byte, 0);
    EXPECT_EQ(arrow.nav, up);
    fake.pushLink("z");
    const Key letter = readKey();
    EXPECT_EQ(letter.byte, 'z');
    EXPECT_EQ(letter.nav, none);
}

TEST_F(KeyInput, BothEndsWaitingGiveTheLocalKeyFirst) {
    fake.pushLink("r");
    fake.pushKeys("l");
    EXPECT_EQ(readKey().byte, 'l');
    EXPECT_TRUE(sessionState.keyFromLocal);
    EXPECT_EQ(readKey().byte, 'r');
    EXPECT_FALSE(sessionState.keyFromLocal);
}

TEST_F(KeyInput, AltZOutsideChatIsSwallowedAndTheWaitGoesOn) {
    fake.thenKeys(std::string("\0,", 2)).thenLink("y");
    EXPECT_EQ(readKey().byte, 'y');
    EXPECT_TRUE(sessionState.keyHelpShown);
}

// Three passes find nothing, one for each scripted step, the last of which delivers the byte.
// Activity is stamped at 12:00:00 plus 60 and 30 seconds, not when the wait began.
TEST_F(KeyInput, EveryEmptyPassGivesOneTimeSliceAndActivityCountsFromTheKeySeen) {
    fake.thenWait(60 * 1000).thenWait(30 * 1000).thenLink("a");
    EXPECT_EQ(readKey().byte, 'a');
    EXPECT_EQ(fake.timeSlices, 3u);
    EXPECT_EQ(fake.callsNamed("releaseTimeSlice").size(), 3u);
    EXPECT_TRUE(sameClock(sessionState.lastActivity, 12, 1, 30));
}

TEST_F(KeyInput, CarrierLostDuringTheWaitEndsWithCodeTen) {
    fake.thenWait(5).thenDropCarrier();
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 10);
}

TEST_F(KeyInput, LocalModeReadsTheKeyboardOnlyAndNeverTheDriver) {
    callerScreen.localMode = true;
    // With a line in use this would end the program with code 10, as in the test above.
    fake.carrier = false;  // no line to lose
    fake.pushLink("x");
    fake.thenWait(5).thenKeys("k");
    EXPECT_EQ(readKey().byte, 'k');
    EXPECT_FALSE(carrierLost());
    // Checked last so that it covers carrierLost as well as readKey.
    EXPECT_TRUE(fake.linkCalls().empty());
}

TEST_F(KeyInput, KeyWaitingProbesWithoutTaking) {
    EXPECT_FALSE(keyWaiting(0));
    EXPECT_EQ(fake.timeSlices, 1u);
    fake.pushLink("a");
    // Moves the clock so the stamp of 12:00:01 below can only come from the probe seeing the key,
    // though the byte stays queued. A probe that finds a key gives no time slice, so the count
    // stays at 1.
    fake.advanceMs(1000);
    EXPECT_TRUE(keyWaiting(0));
    EXPECT_TRUE(keyWaiting(0));
    EXPECT_EQ(fake.timeSlices, 1u);
    EXPECT_TRUE(sameClock(sessionState.lastActivity, 12, 0, 1));
    EXPECT_EQ(fake.linkInput.size(), 1u);
}

}  // namespace
