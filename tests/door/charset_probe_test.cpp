#include "door/charset_probe.h"

#include <string>

#include "tests/door/door_fixture.h"
#include "tests/harness/program_run.h"
#include "input/caller_bytes.h"
#include "input/key_input.h"
#include "term/output.h"

namespace {

const std::string probe = "\r\x1b[6n\xc3\xa9\x1b[6n";
const std::string erase = "\r\x1b[K";

TEST(CursorReport, ReadsReportsSplitAnywhereAndPassesOverTheRest) {
    const struct {
        std::string bytes;
        int reports;
        int row, column;  // of the last report
    } cases[] = {
        {"\x1b[12;40R", 1, 12, 40},
        {"typed\x1b[1;1Rmore\x1b[3;7R", 2, 3, 7},
        {"\x1b[;5R", 1, 0, 5},                  // an empty row reads 0
        {"\x1b[12R\x1b[x;1R\x1b" "12;1R", 0, 0, 0}, // no column, junk, no "["
        {"\x1b[1;99999R", 0, 0, 0},              // a number too long to be ours
        {"\x1b[1" "\x1b[2;3R", 1, 2, 3},           // ESC starts afresh
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(1));
        CursorReportReader whole;
        int reports = 0;
        for (unsigned char b : c.bytes) reports += readCursorReport(whole, b);
        EXPECT_EQ(reports, c.reports);
        if (c.reports > 0) {
            EXPECT_EQ(whole.row, c.row);
            EXPECT_EQ(whole.column, c.column);
        }
    }
}

class CharsetProbe : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        onLine();
    }
    // A caller on the line with an hour left, as the drop file leaves it.
    void onLine() {
        sessionState.fossilActive = true;
        callerInfo.timeLeftMinutes = 60;
        sessionState.startTime = fake.clockNow();
        sessionState.lastActivity = fake.clockNow();
        sessionState.lastShownMinutes = 60;
    }
};

TEST_F(CharsetProbe, TheCursorsMovePicksTheCharset) {
    const struct {
        const char* name;
        std::string answer;
        bool utf8;
    } cases[] = {
        {"UTF-8: one column", "\x1b[5;1R\x1b[5;2R", true},
        {"CP437: two columns", "\x1b[5;1R\x1b[5;3R", false},
        {"one report only", "\x1b[5;1R", false},
        {"another row", "\x1b[5;80R\x1b[6;1R", false},
        {"keys around the answer", "ab\x1b[9;1Rc\x1b[9;2R", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        fake.sent.clear();
        onLine();
        fake.thenWait(30).thenLink(c.answer);
        const uint64_t start = fake.nowMs;
        askCallerCharset();
        EXPECT_EQ(callerCharset() == CallerCharset::utf8, c.utf8);
        EXPECT_EQ(fake.sent, probe + erase);
        EXPECT_LE(fake.nowMs - start, 30u + 1000u);  // the answer's delay, then at most the wait
    }
}

TEST_F(CharsetProbe, NoAnswerMeansCp437AfterAboutASecond) {
    fake.idleAdvanceMs = 0;
    const uint64_t start = fake.nowMs;
    askCallerCharset();
    EXPECT_FALSE(callerCharset() == CallerCharset::utf8);
    EXPECT_GE(fake.nowMs - start, 1000u);
    EXPECT_LE(fake.nowMs - start, 1010u);
    EXPECT_EQ(fake.sent, probe + erase);
}

TEST_F(CharsetProbe, AHalfReadCharacterIsForgottenAfterTheProbe) {
    fake.pushLink("\x1b[1;1R\x1b[1;2R");
    EXPECT_EQ(callerKey(13), 13);  // a CR before the probe: a LF straight after it would be no key
    askCallerCharset();
    EXPECT_TRUE(callerCharset() == CallerCharset::utf8);
    EXPECT_EQ(callerKey(10), 10);
}

// The probe's second was counted in its 10 ms slices, not on a clock, and
// every byte waiting was read before the next slice: a caller who kept
// sending held the node in the probe far past its second and past the time
// limit, and the sysop's keys waited.
TEST_F(CharsetProbe, ACallerWhoKeepsSendingHoldsTheProbeNoLongerThanItsSecond) {
    // Each slice the caller sends more, and each takes 300 ms on the clock.
    for (int i = 0; i < 200; ++i)
        fake.thenDo([&] {
            fake.advanceMs(290);
            fake.pushLink(std::string(600, 'x') + "\x1b[");
        });
    const uint64_t start = fake.elapsed;
    askCallerCharset();
    EXPECT_FALSE(callerCharset() == CallerCharset::utf8);
    EXPECT_GE(fake.elapsed - start, 1000u);
    EXPECT_LE(fake.elapsed - start, 1300u);
}

TEST_F(CharsetProbe, TheTimeLimitAndTheSysopsKeysActRightAfterIt) {
    // One minute left, and the clock runs past it while the caller sends.
    callerInfo.timeLeftMinutes = 1;
    fake.thenDo([&] {
        fake.advanceMs(61 * 1000);
        fake.pushLink("xyz");
    });
    const uint64_t start = fake.elapsed;
    EXPECT_EQ(exitCodeOf([] {
                  askCallerCharset();
                  readKey();
              }),
              0);
    EXPECT_LE(fake.elapsed - start, 61u * 1000 + 20);
    EXPECT_NE(fake.sent.find("time's up"), std::string::npos);

    // The sysop's Alt-K in the probe's second stays for the first key wait.
    freshProgram();
    onLine();
    fake.thenKeys(std::string("\0%", 2));
    askCallerCharset();
    EXPECT_EQ(fake.localInput.size(), 2u);
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 69);
}

}  // namespace
