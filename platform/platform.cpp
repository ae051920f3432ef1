#include "platform/platform.h"

#include <cstdlib>
#include <cstdio>

namespace {
Platform* current = nullptr;
}

Platform& platform() {
    if (!current) {
        std::fputs("orvo: no platform installed\n", stderr);
        std::abort();
    }
    return *current;
}

void setPlatform(Platform* p) { current = p; }

Platform* currentPlatform() { return current; }
