// The local screen emulator: an ANSI interpreter drawing the caller's screen
// on the local console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/control_sequence.h"
#include "sysop/block_text.h"
#include "sysop/local_backlog.h"

// The door's own output (its screens and the art it shows) is read with a
// wider bound than a caller's keys: art may carry long runs of leading zeros.
constexpr uint8_t localSequenceLongest = 255;

struct LocalScreenState {
    ControlSequence sequence = withBound(localSequenceLongest);
    uint8_t savedX = 0, savedY = 0;

    static ControlSequence withBound(uint8_t longest) {
        ControlSequence s;
        s.longest = longest;
        return s;
    }
};

extern LocalScreenState localScreen;

void localPut(uint8_t byte);
// localPut of each of the n bytes in turn; runs of plain characters are
// drawn straight into the cells.
void localPutBlock(const uint8_t* bytes, size_t n);

// The backlog: output the caller gets first and the local screen draws
// after (sysop/local_backlog holds it). deferLocalBlock is localPutBlock
// done later, deferLocalAttribute the console's attribute set later, both
// in order with all else held; localPut and localPutBlock draw what is held
// first, so the order stays that of the output. drawLocalBacklog draws it
// all: before anything reads or shows the console.
void deferLocalBlock(const uint8_t* bytes, size_t n);
inline void deferLocalAttribute(uint8_t attr) { localBacklog::holdAttribute(attr); }
// The source the output in hand comes from (a file being shown): n bytes
// of it from `at` read into `out`, the count read returned (0: no more).
// deferLocalSource is deferLocalBlock of n bytes of it from `at`, read
// again when drawn, only while a source is set. What is held is drawn
// before the source changes.
using LocalBacklogSource = size_t (*)(void* context, uint64_t at, uint8_t* out, size_t n);
void setLocalBacklogSource(LocalBacklogSource source, void* context);
void deferLocalSourceWhenFull(uint64_t at, size_t n);
inline void deferLocalSource(uint64_t at, size_t n) {
    if (!localBacklog::holdSource(at, n)) deferLocalSourceWhenFull(at, n);
}
inline bool localBacklogHeld() { return localBacklog::held(); }
void drawLocalBacklogNow();
// drawLocalBacklog, calling `between` after every 4 KiB drawn: the door
// hands the caller's waiting bytes on meanwhile, so a slow link with a
// small buffer (a pty) does not run dry.
void drawLocalBacklogBetween(void (*between)());
inline void drawLocalBacklog() {
    if (localBacklogHeld()) drawLocalBacklogNow();
}
// localPutBlock without the backlog: the drawing itself.
void drawLocalBlock(const uint8_t* bytes, size_t n);
void resetLocalScreen();
