/*
 * Keeps the installed platform and the output wait handler in two plain pointers, both null until
 * their setters are called.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <cstdio>

#include "platform/monotonic_clock.h"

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

uint64_t Platform::elapsedMs() { return monotonicMs(); }

// Takes no ownership: replacing the pointer deletes nothing.
void setPlatform(Platform* p) { platformInUse = p; }

Platform* currentPlatform() { return platformInUse; }
