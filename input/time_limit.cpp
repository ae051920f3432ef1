#include "input/time_limit.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

ElapsedTime elapsedTime(int32_t laterHours, int32_t laterMinutes, int32_t laterSeconds, int32_t earlierHours, int32_t earlierMinutes, int32_t earlierSeconds) {
    notBuilt("elapsedTime");
}

int16_t minutesLeft() {
    notBuilt("minutesLeft");
}

void checkTime() {
    notBuilt("checkTime");
}
