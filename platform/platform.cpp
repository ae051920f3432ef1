#include "platform/platform.h"

#include <cstdlib>
#include <cstdio>

Platform* platformInUse = nullptr;

namespace {
OutputWaitHandler outputWaitHandlerInUse = nullptr;
}

void setOutputWaitHandler(OutputWaitHandler handler) { outputWaitHandlerInUse = handler; }

OutputWaitHandler outputWaitHandler() { return outputWaitHandlerInUse; }

void noPlatformInstalled() {
    std::fputs("orvo: no platform installed\n", stderr);
    std::abort();
}

void setPlatform(Platform* p) { platformInUse = p; }

Platform* currentPlatform() { return platformInUse; }
