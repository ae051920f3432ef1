#include "door/local_messages.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void localMessage(const Text& text) {
    notBuilt("localMessage");
}

void errorTone() {
    notBuilt("errorTone");
}
