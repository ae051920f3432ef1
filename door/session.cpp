#include "door/session.h"

#include <cstdlib>
#include <cstdio>

ShortString<60> startLines[5];

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void startDoor() {
    notBuilt("startDoor");
}

void openFossil() {
    notBuilt("openFossil");
}

void doorExit() {
    notBuilt("doorExit");
}
