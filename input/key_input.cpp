#include "input/key_input.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

uint8_t readKey() {
    notBuilt("readKey");
}

bool keyWaiting() {
    notBuilt("keyWaiting");
}

bool carrierLost() {
    notBuilt("carrierLost");
}
