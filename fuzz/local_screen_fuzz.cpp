// The local screen emulator over any bytes: after every byte the cursor must
// stand inside the window. It may stand one column beyond the right edge only
// after the write into the bottom-right cell of the full screen, and only
// until something moves it.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"

namespace {
void checkAfterByte(int fromX, int fromY, uint8_t byte) {
    requireCursorInWindow("a byte of the local screen emulator");
    if (console.winRight != screenColumns) fuzzFailure("the window's right edge was not put back");
    const ControlSequence& s = localScreen.sequence;
    if (s.count > ControlSequence::mostParams || s.length > s.longest)
        fuzzFailure("the open sequence grew past its bounds");
    bool pastEdge = console.curX == console.winRight + 1;
    bool wasPastEdge = fromX == console.winRight + 1 && fromY == console.curY;
    bool cameFromCorner = fromX == console.winRight && fromY == console.winBottom;
    if (pastEdge && !wasPastEdge && !cameFromCorner) {
        std::fprintf(stderr, "byte %u moved the cursor from %d,%d beyond the right edge\n", byte, fromX, fromY);
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FakePlatform fake;
    freshProgramState();
    // The first byte picks the window: the full screen, or rows 1 to 23 as
    // under the status bar.
    if (in.byte() & 1) console.window(1, 1, screenColumns, 23);
    while (!in.empty()) {
        uint8_t b = in.byte();
        int x = console.curX, y = console.curY;
        localPut(b);
        checkAfterByte(x, y, b);
    }
    return 0;
}
