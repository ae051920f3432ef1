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

// The door's output wait handler (see link.h): while the caller's link has
// no room for output, the caller's time limit still ends the call (exit
// code 0, as at a key wait; no farewell, the line is full), and a caller
// who has taken no byte for the inactivity limit is gone (exit code 10).
// Returns how long the link may wait before it asks again: until the next
// of those minutes turns.
uint32_t outputWaits(bool freshStall);
