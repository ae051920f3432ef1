// A time of day as the system clock gives it.
#pragma once

#include <cstdint>

struct ClockTime {
    uint16_t hour = 0;        // 0..23
    uint16_t minute = 0;      // 0..59
    uint16_t second = 0;      // 0..59
    uint16_t hundredths = 0;  // 0..99
};
