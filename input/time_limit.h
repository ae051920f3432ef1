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
