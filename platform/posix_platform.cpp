/*
 * The two flags start at zero and are volatile sig_atomic_t, so a signal handler may set them
 * while ordinary code reads them.
 */
#include "platform/posix_platform.h"

#include <cstdio>
#include <cstdlib>

volatile std::sig_atomic_t hangupSignalled = 0;
volatile std::sig_atomic_t terminateSignal = 0;

[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void releaseStdioForLink() { notBuilt("releaseStdioForLink"); }
void startPosixPlatform() { notBuilt("startPosixPlatform"); }
void stopPosixPlatform() {}
