// The caller's escape sequences through readKey: whole, split at every byte,
// and cut off by the waits.
#include <string>

#include "input/caller_bytes.h"
#include "input/key_input.h"
#include "input/key_sequence.h"
#include "tests/harness/program_run.h"
#include "tests/input/input_fixture.h"

namespace {

const std::string esc = "\x1b";

struct SequenceCase {
    std::string bytes;
    uint8_t key;
    NavKey nav;
};

// Delete, Home and End as VT terminals send them typed their tails into the
// message ("3~", "1~", "F", ...), and so did every other sequence with a
// parameter, an SS3 key or an application-mode arrow.
const SequenceCase sequences[] = {
    {esc + "[A", 0, NavKey::up},       {esc + "[B", 0, NavKey::down},     {esc + "[C", 0, NavKey::right},
    {esc + "[D", 0, NavKey::left},     {esc + "[H", 0, NavKey::home},     {esc + "[K", 0, NavKey::end},
    {esc + "[F", 0, NavKey::end},      {esc + "[1~", 0, NavKey::home},    {esc + "[7~", 0, NavKey::home},
    {esc + "[4~", 0, NavKey::end},     {esc + "[8~", 0, NavKey::end},     {esc + "[3~", 0, NavKey::del},
    {esc + "OA", 0, NavKey::up},       {esc + "OB", 0, NavKey::down},     {esc + "OC", 0, NavKey::right},
    {esc + "OD", 0, NavKey::left},     {esc + "OH", 0, NavKey::home},     {esc + "OF", 0, NavKey::end},
    // Complete sequences that are no key at all.
    {esc + "[5~", 0, NavKey::none},    {esc + "[6~", 0, NavKey::none},    {esc + "[2~", 0, NavKey::none},
    {esc + "[15~", 0, NavKey::none},   {esc + "[33~", 0, NavKey::none},   {esc + "[Z", 0, NavKey::none},
    {esc + "[1;5A", 0, NavKey::none},  {esc + "[3;2~", 0, NavKey::none},  {esc + "[?25h", 0, NavKey::none},
    {esc + "[2 q", 0, NavKey::none},   {esc + "OP", 0, NavKey::none},     {esc + "OK", 0, NavKey::none},
    {esc + "[300~", 0, NavKey::none},
    // A byte that cannot go on is the key; after ESC the byte itself.
    {esc + "x", 'x', NavKey::none},    {esc + "[\r", 13, NavKey::none},   {esc + "[1\x7f", 127, NavKey::none},
    {esc + "O\r", 13, NavKey::none},
};

class KeySequences : public CallerOnLine {
protected:
    // The waits for a sequence's next byte sleep their whole length when no
    // byte comes, so the clock shows how long a cut-off sequence waited.
    void SetUp() override {
        CallerOnLine::SetUp();
        fake.slicesSleep = true;
    }
    void expectKey(const SequenceCase& c) {
        // Each case is a caller of its own: the VT keys of an earlier case
        // would make a 127 that ends a sequence this caller's Backspace.
        resetCallerBytes();
        const Key key = readKey();
        EXPECT_EQ(key.byte, c.key);
        EXPECT_EQ(key.nav, c.nav);
    }
    // The key after the sequence comes through whole: nothing of the
    // sequence was left behind, and nothing after it was taken.
    void expectNextKeyIntact() {
        EXPECT_EQ(readKey().byte, 'z');
        EXPECT_TRUE(fake.linkInput.empty());
    }
};

TEST_F(KeySequences, WholeSequenceIsOneKeyWithoutAWait) {
    for (const SequenceCase& c : sequences) {
        SCOPED_TRACE(c.bytes.substr(1));
        fake.pushLink(c.bytes + "z");
        const uint64_t start = fake.nowMs;
        expectKey(c);
        EXPECT_EQ(msSince(start), 0u);
        expectNextKeyIntact();
    }
}

TEST_F(KeySequences, SequenceSplitAtEveryByteIsTheSameKey) {
    for (const SequenceCase& c : sequences) {
        SCOPED_TRACE(c.bytes.substr(1));
        for (char b : c.bytes) fake.thenLink(std::string(1, b));
        fake.thenLink("z");
        expectKey(c);
        expectNextKeyIntact();
    }
}

// Each byte waits at most four times 60 ms; cut off there, the last byte
// read is the key, as before for ESC, the byte after it and "[".
TEST_F(KeySequences, SequenceCutOffByTheWaitsGivesTheLastByteRead) {
    for (const SequenceCase& c : sequences) {
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            const std::string part = c.bytes.substr(0, cut);
            SCOPED_TRACE(part.substr(1));
            fake.pushLink(part);
            const uint64_t start = fake.nowMs;
            const Key key = readKey();
            EXPECT_EQ(key.byte, cut == 1 ? 27 : static_cast<uint8_t>(part.back()));
            EXPECT_EQ(key.nav, NavKey::none);
            EXPECT_EQ(msSince(start), 240u);
            fake.pushLink("z");
            expectNextKeyIntact();
        }
    }
}

// A sequence past the bound was given up there, and the rest of its digits
// and its final byte were typed into the message ("111m"). Now it is
// swallowed to its final byte, or to the waits' end, and types nothing.
// An SS3 key's modifier digits past the bound once broke it off, and its
// last digit and final letter were typed ("1A").
TEST_F(KeySequences, LongSequenceIsSwallowedToItsFinalByte) {
    const std::string longDigits(100, '1');
    for (const std::string& sequence : {"[" + longDigits + "~", "[" + longDigits + "m", "[" + longDigits + ";2$q",
                                        "[" + longDigits, "O" + longDigits + "A"}) {
        SCOPED_TRACE(sequence);
        fake.pushLink(esc + sequence);
        const Key key = readKey();
        EXPECT_EQ(key.byte, 0);
        EXPECT_EQ(key.nav, NavKey::none);
        fake.pushLink("z");
        expectNextKeyIntact();
    }
}

// Swallowing a sequence for as long as its bytes come must not let a caller
// who keeps sending one hold the node past the time limit.
TEST_F(KeySequences, AnEndlessSequenceIsEndedByTheTimeLimit) {
    callerInfo.timeLeftMinutes = 1;
    fake.pushLink(esc);
    fake.thenDo([&] {
        fake.advanceMs(2 * 60 * 1000);
        fake.pushLink("[" + std::string(5000, '1'));
    });
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_NE(fake.sent.find("time's up"), std::string::npos);
    EXPECT_GT(fake.linkInput.size(), 4000u);  // ended within the first few hundred bytes
}

}  // namespace
