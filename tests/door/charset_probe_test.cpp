#include "door/charset_probe.h"

#include <string>

#include "tests/door/door_fixture.h"
#include "input/caller_bytes.h"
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
        sessionState.fossilActive = true;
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
        sessionState.fossilActive = true;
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

}  // namespace
