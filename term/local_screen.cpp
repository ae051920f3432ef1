#include "term/local_screen.h"

#include <cstdlib>
#include <cstdio>

LocalScreenState localScreen;

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void localPut(uint8_t byte) {
    notBuilt("localPut");
}

int16_t takeParam(Text& params) {
    notBuilt("takeParam");
}

void resetLocalScreen() {
    notBuilt("resetLocalScreen");
}
