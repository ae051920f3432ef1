// The local screen's block path over any bytes: the same bytes drawn in
// blocks cut where the input says and drawn a byte at a time must leave the
// same cells, cursor, attribute and generation count (the sysop's view and
// the watchers redraw when the count moves), in the full screen or in the
// window under the status bar.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"

namespace {

struct Drawn {
    std::vector<uint8_t> cells;
    int curX, curY;
    uint8_t attr;
    uint64_t generation;
    bool inSequence;
};

// The bytes drawn on a fresh screen: in blocks of the given lengths (in
// turn, from the start again), or byte by byte when there are none.
Drawn draw(const std::string& bytes, bool statusWindow, const std::vector<size_t>& cuts) {
    freshProgramState();
    if (statusWindow) console.window(1, 1, screenColumns, 23);
    const uint64_t start = console.generation;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t k = 0;
    for (size_t at = 0; at < bytes.size();) {
        if (cuts.empty()) {
            localPut(p[at++]);
            continue;
        }
        const size_t n = std::min(cuts[k++ % cuts.size()], bytes.size() - at);
        localPutBlock(p + at, n);
        at += n;
    }
    return {std::vector<uint8_t>(console.videoBytes(), console.videoBytes() + sizeof console.cells), console.curX,
            console.curY, console.textAttr, console.generation - start, localScreen.sequence.inSequence()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FakePlatform fake;
    // The first byte picks the window, the next four the block lengths
    // (1 to 256 each), the rest is drawn.
    const bool statusWindow = in.byte() & 1;
    std::vector<size_t> cuts;
    for (int i = 0; i < 4; ++i) cuts.push_back(size_t{in.byte()} + 1);
    const std::string bytes = in.rest();
    const Drawn block = draw(bytes, statusWindow, cuts);
    const Drawn byBytes = draw(bytes, statusWindow, {});
    if (block.cells != byBytes.cells) fuzzFailure("the block path drew other cells");
    if (block.curX != byBytes.curX || block.curY != byBytes.curY) fuzzFailure("the block path left the cursor elsewhere");
    if (block.attr != byBytes.attr) fuzzFailure("the block path left another attribute");
    if (block.generation != byBytes.generation) fuzzFailure("the block path counted other changes");
    if (block.inSequence != byBytes.inSequence) fuzzFailure("the block path left the reader elsewhere");
    return 0;
}
