#include "platform/platform.h"

#include <cstdlib>
#include <cstdio>

Platform* platformInUse = nullptr;

void noPlatformInstalled() {
    std::fputs("orvo: no platform installed\n", stderr);
    std::abort();
}

void setPlatform(Platform* p) { platformInUse = p; }

Platform* currentPlatform() { return platformInUse; }
