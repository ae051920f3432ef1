// The monotonic clock in milliseconds, for waits and time-outs on Linux.
#pragma once

#include <cstdint>
#include <ctime>

inline uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}
