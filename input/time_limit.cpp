#include "input/time_limit.h"

#include "door/door_state.h"
#include "input/carrier_dropped.h"
#include "input/status_bar.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "sysop/local_screen.h"
#include "term/output.h"
#include "term/message_line.h"

ElapsedTime elapsedTime(int32_t laterHours, int32_t laterMinutes, int32_t laterSeconds, int32_t earlierHours,
                        int32_t earlierMinutes, int32_t earlierSeconds) {
    // Only the hours decide whether the later time lies on the next day.
    if (laterHours < earlierHours) laterHours += 24;
    int32_t d = (laterHours * 3600 + laterMinutes * 60 + laterSeconds) -
                (earlierHours * 3600 + earlierMinutes * 60 + earlierSeconds);
    ElapsedTime e{};
    // Division truncates toward zero, so a negative difference (the clock set
    // back within the hour) gives no hours and no minutes.
    e.hours = static_cast<uint16_t>(d >= 3600 ? d / 3600 : 0);
    d -= (d / 3600) * 3600;
    e.minutes = static_cast<uint16_t>(d >= 60 ? d / 60 : 0);
    d -= (d / 60) * 60;
    e.seconds = static_cast<uint16_t>(d);
    return e;
}

namespace {

// Whole minutes from `since` to the clock reading `now`.
int32_t minutesSince(const ClockTime& since, const ClockTime& now) {
    ElapsedTime e = elapsedTime(now.hour, now.minute, now.second, since.hour, since.minute, since.second);
    return static_cast<int32_t>(e.hours) * 60 + e.minutes;
}

// A wake this much after a minute's turn finds it turned, though the
// clock the wait sleeps on and the time of day drift apart a little and the
// time of day is read in hundredths.
constexpr uint32_t turnMarginMs = 20;

int32_t secondOfDay(const ClockTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

// Milliseconds from `now` until the whole minutes elapsed since `since` next
// change: they change whenever the seconds between the two readings pass a
// multiple of 60 (a day's wrap adds whole minutes, and a clock set back
// within the hour only brings an early look).
uint32_t msUntilMinuteTurns(const ClockTime& since, const ClockTime& now) {
    const int32_t into = ((secondOfDay(now) - secondOfDay(since)) % 60 + 60) % 60;
    return static_cast<uint32_t>((60 - into) * 1000 - now.hundredths * 10) + turnMarginMs;
}

}  // namespace

uint32_t msUntilTimeCheck() {
    const ClockTime now = platform().clockNow();
    const uint32_t used = msUntilMinuteTurns(sessionState.startTime, now);
    const uint32_t idle = msUntilMinuteTurns(sessionState.lastActivity, now);
    return used < idle ? used : idle;
}

uint32_t outputWaits(bool freshStall) {
    const ClockTime now = platform().clockNow();
    if (freshStall) sessionState.outputStalledSince = now;
    // An ending shows under what the caller already has.
    if (minutesLeft() <= 0) {
        drawLocalBacklog();
        sessionState.lineGivenUp = true;
        haltProgram(0, "time up");
    }
    if (minutesSince(sessionState.outputStalledSince, now) >= doorConfig.inactivityMinutes) {
        drawLocalBacklog();
        sessionState.lineGivenUp = true;
        carrierDropped();
    }
    const uint32_t used = msUntilMinuteTurns(sessionState.startTime, now);
    const uint32_t stalled = msUntilMinuteTurns(sessionState.outputStalledSince, now);
    return used < stalled ? used : stalled;
}

int16_t minutesLeft() {
    ClockTime now = platform().clockNow();
    return static_cast<int16_t>(callerInfo.timeLeftMinutes - minutesSince(sessionState.startTime, now));
}

void checkTime() {
    int16_t left = minutesLeft();
    if (left <= 0) {
        showEndingLine(doorConfig.timeUpMessage);
        beep();
        haltProgram(0, "time up");
    }

    ClockTime now = platform().clockNow();
    int32_t idle = minutesSince(sessionState.lastActivity, now);
    const int32_t limit = doorConfig.inactivityMinutes;
    if (idle > 2 && idle < limit && !sessionState.inactivityWarned) {
        // Over the screen the caller is on (the menu, the line editor's
        // field): the cursor and colours go back, so the next key lands
        // where it would have.
        showMessageOverScreen(doorConfig.inactivityWarning);
        sessionState.inactivityWarned = true;  // once per run
    }
    if (idle >= limit) {
        showEndingLine(doorConfig.inactivityMessage);
        beep();
        haltProgram(0, "inactivity time-out");
    }

    if (left != sessionState.lastShownMinutes) {
        // The key help line holds row 25; the count is still followed so the
        // next full redraw shows the current value.
        if (!sessionState.keyHelpShown) refreshStatusBar(left);
        sessionState.lastShownMinutes = left;
    }
}
