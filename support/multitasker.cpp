#include "support/multitasker.h"

#include <cstdlib>
#include <cstdio>

MultitaskerKind multitaskerKind = plainDos;

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void detectMultitasker() {
    notBuilt("detectMultitasker");
}

void giveTimeSlice() {
    notBuilt("giveTimeSlice");
}
