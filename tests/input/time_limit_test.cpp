#include "input/time_limit.h"

#include "input/key_input.h"
#include "input/status_bar.h"
#include "input/sysop_keys.h"
#include "platform/link.h"
#include "term/output.h"
#include "tests/input/input_fixture.h"

namespace {

TEST(ElapsedTime, Table) {
    const struct {
        int lh, lm, ls, eh, em, es;
        uint16_t hours, minutes, seconds;
    } cases[] = {
        {11, 30, 15, 10, 0, 0, 1, 30, 15},
        {10, 0, 0, 10, 0, 0, 0, 0, 0},
        {0, 10, 0, 23, 50, 0, 0, 20, 0},    // across midnight
        {9, 0, 0, 10, 0, 0, 23, 0, 0},      // the hour is earlier: next day
        {10, 29, 59, 10, 30, 0, 0, 0, 0xFFFF},  // same hour, clock set back: no hours, no minutes
        {10, 59, 59, 10, 0, 0, 0, 59, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eh << ":" << c.em << ":" << c.es << " -> " << c.lh << ":" << c.lm << ":"
                                        << c.ls);
        ElapsedTime e = elapsedTime(c.lh, c.lm, c.ls, c.eh, c.em, c.es);
        EXPECT_EQ(e.hours, c.hours);
        EXPECT_EQ(e.minutes, c.minutes);
        EXPECT_EQ(e.seconds, c.seconds);
    }
}

class TimeLimit : public CallerOnLine {
protected:
    // Keeps the caller active so only the allowance counts.
    void keyNow() { sessionState.lastActivity = fake.clockNow(); }
    std::string sentSince(size_t from) const { return fake.sent.substr(from); }
};

TEST_F(TimeLimit, ACallStartedBeforeMidnightCountsOnAfterIt) {
    fake.setClock(23, 50);
    sessionState.startTime = fake.clockNow();
    callerInfo.timeLeftMinutes = 90;
    fake.setClock(0, 10);
    EXPECT_EQ(minutesLeft(), 70);
}

TEST_F(TimeLimit, NoAllowanceEndsTheCallAtTheFirstKeyWait) {
    callerInfo.timeLeftMinutes = 0;
    fake.pushLink("a");
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_NE(fake.sent.find("orry, time's up!"), std::string::npos);
    // The message on the window's bottom row, then the caller's terminal
    // back at the default attributes at a line start.
    const std::string end = "\a\x1b[0m\r\n";
    ASSERT_GE(fake.sent.size(), end.size());
    EXPECT_EQ(fake.sent.substr(fake.sent.size() - end.size()), end);
    EXPECT_EQ(consoleRow(25), "Sorry, time's up!  Returning to BBS ...");
    EXPECT_EQ(fake.linkInput.size(), 1u);  // the key was never taken
    EXPECT_EQ(fake.callsNamed("close").size(), 1u);  // the exit handler closed the port
}

TEST_F(TimeLimit, NinetyMinutesShowTwentyNineAfterSixtyOneAndEndAtNinety) {
    callerInfo.timeLeftMinutes = 90;
    sessionState.lastShownMinutes = 0;  // as start-up leaves it
    drawStatusBar(minutesLeft());
    checkTime();
    EXPECT_EQ(sessionState.lastShownMinutes, 90);

    fake.advanceMs(61 * 60 * 1000);
    keyNow();
    checkTime();
    EXPECT_EQ(consoleRow(25).substr(59, 4), "29  ");
    EXPECT_EQ(sessionState.lastShownMinutes, 29);
    EXPECT_TRUE(fake.sent.empty());  // the bar never reaches the caller

    fake.advanceMs(28 * 60 * 1000 + 59 * 1000);
    keyNow();
    EXPECT_EQ(exitCodeOf(checkTime), -1);  // 89:59 used, one minute left
    fake.advanceMs(1000);
    EXPECT_EQ(exitCodeOf(checkTime), 0);
}

TEST_F(TimeLimit, IdleCallerIsWarnedOnceAndDroppedAfterFiveMinutes) {
    fake.advanceMs(2 * 60 * 1000 + 59 * 1000);
    checkTime();
    EXPECT_TRUE(fake.sent.empty());

    fake.advanceMs(1000);
    checkTime();
    EXPECT_TRUE(sessionState.inactivityWarned);
    EXPECT_NE(fake.sent.find("p!! Youre about to be disconnected.."), std::string::npos);
    size_t afterWarning = fake.sent.size();

    fake.advanceMs(60 * 1000);
    checkTime();  // idle 4: no second warning
    EXPECT_EQ(fake.sent.size(), afterWarning);

    // A key restarts the idle time; the next spell ends the call without a warning.
    fake.pushLink("k");
    EXPECT_EQ(readKey().byte, 'k');
    fake.advanceMs(3 * 60 * 1000);
    checkTime();
    EXPECT_EQ(fake.sent.size(), afterWarning);
    fake.advanceMs(2 * 60 * 1000);
    EXPECT_EQ(exitCodeOf(checkTime), 0);
    std::string tail = sentSince(afterWarning);
    EXPECT_EQ(tail.find("ake "), std::string::npos);
    EXPECT_NE(tail.find("nactivity "), std::string::npos);
    EXPECT_EQ(tail.substr(tail.size() - 7), "\a\x1b[0m\r\n");
}

TEST_F(TimeLimit, AnIdleKeyWaitWarnsAndThenHangsUpOnItsOwn) {
    fake.idleAdvanceMs = 1000;  // every empty pass lets a second go by
    uint64_t start = fake.nowMs;
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_EQ(msSince(start), 5u * 60 * 1000);
    EXPECT_TRUE(sessionState.inactivityWarned);
    size_t warned = fake.sent.find("p!! Youre");
    size_t dropped = fake.sent.find("imeout, hanging up ...");
    ASSERT_NE(warned, std::string::npos);
    ASSERT_NE(dropped, std::string::npos);
    EXPECT_LT(warned, dropped);
}

// An idle key wait once woke fourteen times in ten seconds with nothing to
// do (the time slice backed off to 750 ms and kept waking); each slice now
// lasts until the next minute of the time used or of the idle time turns.
TEST_F(TimeLimit, AnIdleKeyWaitWakesOnlyWhenAMinuteTurns) {
    fake.slicesSleep = true;
    const uint64_t start = fake.nowMs;
    EXPECT_EQ(exitCodeOf([] { readKey(); }), 0);
    EXPECT_EQ(fake.timeSlices, 5u) << "one wake a minute";
    EXPECT_GE(msSince(start), 5u * 60 * 1000);
    EXPECT_LT(msSince(start), 5u * 60 * 1000 + 1000) << "ended when the fifth minute turned";
    const size_t warned = fake.sent.find("p!! Youre");
    const size_t dropped = fake.sent.find("imeout, hanging up ...");
    ASSERT_NE(warned, std::string::npos);
    ASSERT_NE(dropped, std::string::npos);
    EXPECT_LT(warned, dropped);
}

TEST_F(TimeLimit, TheNextLookIsWhenTheFirstOfTheTwoMinutesTurns) {
    const struct {
        const char* when;
        ClockTime start, lastKey, now;
        uint32_t ms;
    } cases[] = {
        {"at the start", {12, 0, 0, 0}, {12, 0, 0, 0}, {12, 0, 0, 0}, 60020},
        {"the idle minute first", {12, 0, 0, 0}, {12, 0, 45, 0}, {12, 0, 20, 50}, 24520},
        {"the minute used first", {12, 0, 10, 0}, {12, 0, 45, 0}, {12, 0, 50, 0}, 20020},
        {"across midnight", {23, 59, 30, 0}, {23, 59, 30, 0}, {0, 0, 10, 0}, 20020},
        {"clock set back: an early look", {10, 30, 0, 0}, {10, 30, 0, 0}, {10, 29, 59, 0}, 1020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        sessionState.startTime = c.start;
        sessionState.lastActivity = c.lastKey;
        fake.setClock(c.now.hour, c.now.minute, c.now.second, c.now.hundredths);
        EXPECT_EQ(msUntilTimeCheck(), c.ms);
    }
}

// A caller who stopped reading held the node for as long as the output
// waited for room (twelve times a one-minute allowance, once): that wait
// never looked at the clock. The time limit ends the call there now, and a
// caller who takes no byte for the inactivity limit is gone.
TEST_F(TimeLimit, StalledCallerIsEndedWhileOutputWaitsForRoom) {
    const struct {
        const char* what;
        int16_t allowance;
        int code;
        unsigned minutes;  // until the end
    } cases[] = {
        {"the time limit", 2, 0, 2},
        {"no byte taken for the inactivity limit", 60, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        callerInfo.timeLeftMinutes = c.allowance;
        sessionState.startTime = sessionState.lastActivity = fake.clockNow();
        setOutputWaitHandler(outputWaits);
        fake.callerStalled = true;
        fake.outputWaitCalls = 0;
        const size_t sentBefore = fake.sent.size();
        const uint64_t start = fake.nowMs;
        EXPECT_EQ(exitCodeOf([] { writeRaw("more art"); }), c.code);
        EXPECT_GE(msSince(start), c.minutes * 60u * 1000);
        EXPECT_LT(msSince(start), c.minutes * 60u * 1000 + 1000);
        EXPECT_LE(fake.outputWaitCalls, c.minutes + 1) << "the waits last until a minute turns";
        EXPECT_EQ(fake.sent.size(), sentBefore) << "nothing more offered to a full line";
    }
}

// The inactivity limit counts from the caller's last byte taken: a slow
// caller who takes some of the output every four minutes is never idle for
// five, whatever the whole wait comes to; the time limit still ends the call.
TEST_F(TimeLimit, SlowReaderIsEndedByTheTimeLimitNotByInactivity) {
    ASSERT_EQ(doorConfig.inactivityMinutes, 5);
    callerInfo.timeLeftMinutes = 12;
    sessionState.startTime = sessionState.lastActivity = fake.clockNow();
    setOutputWaitHandler(outputWaits);
    fake.callerStalled = true;
    fake.stalledCallerTakesAfterMs = 4 * 60 * 1000;
    const size_t sentBefore = fake.sent.size();
    const uint64_t start = fake.nowMs;
    EXPECT_EQ(exitCodeOf([] {
                  for (int i = 0; i < 10; ++i) writeRawByte(static_cast<uint8_t>('a' + i));
              }),
              0);
    EXPECT_GE(msSince(start), 12u * 60 * 1000) << "three sends of four minutes each, then time up";
    EXPECT_LT(msSince(start), 12u * 60 * 1000 + 1000);
    EXPECT_EQ(fake.sent.substr(sentBefore), "abc") << "what the caller took";
}

TEST_F(TimeLimit, WhileTheKeyHelpIsShownTheMinutesWaitForTheNextFullBar) {
    drawStatusBar(minutesLeft());
    ASSERT_EQ(consoleRow(25).substr(59, 2), "60");
    sysopKey(44);  // Alt-Z: the key help line
    std::string help = consoleRow(25, true);
    fake.advanceMs(5 * 60 * 1000);
    keyNow();
    checkTime();
    EXPECT_EQ(consoleRow(25, true), help);
    EXPECT_EQ(sessionState.lastShownMinutes, 55);
    sysopKey(44);  // Alt-Z again: the bar with the current minutes
    EXPECT_FALSE(sessionState.keyHelpShown);
    EXPECT_EQ(consoleRow(25).substr(59, 3), "55 ");
}

TEST_F(TimeLimit, InactivityLimitIsComparedSigned) {
    doorConfig.inactivityMinutes = -1;  // any idle time is over the limit
    EXPECT_EQ(exitCodeOf(checkTime), 0);
    EXPECT_FALSE(sessionState.inactivityWarned);
}

}  // namespace
