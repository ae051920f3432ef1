#include "widgets/menu.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

int16_t menuSelect(MenuSpec spec) {
    notBuilt("menuSelect");
}

void menuHideCursor() {
    notBuilt("menuHideCursor");
}

void menuShowCursor() {
    notBuilt("menuShowCursor");
}
