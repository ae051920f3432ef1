// The caller's time limit and the inactivity time-out.
#pragma once

#include <cstdint>

struct ElapsedTime {
    uint16_t hours, minutes, seconds;
};

ElapsedTime elapsedTime(int32_t laterHours, int32_t laterMinutes, int32_t laterSeconds, int32_t earlierHours,
                        int32_t earlierMinutes, int32_t earlierSeconds);
int16_t minutesLeft();
void checkTime();
// Milliseconds from now until checkTime can next find something changed:
// the next turn of a whole minute of the time used (the status bar, time up)
// or of the idle time (the warning, the time-out). A key wait sleeps that
// long when nothing comes.
uint32_t msUntilTimeCheck();
