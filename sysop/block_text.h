// The local screen's block path: the text of a block, its whole colour
// changes and cursor positions drawn straight into the console's cells with
// the cursor and attribute held in locals, for what art is made of. Whatever
// it leaves (control bytes, other sequences, a sequence split by the block's
// end, a run that wraps) goes the byte-at-a-time way, which acts the same.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sysop/console.h"

namespace blockText {

constexpr uint8_t esc = 27;
constexpr uint8_t tab = 9;
constexpr uint8_t formFeed = 12;

// A byte the text state draws as a character: every byte but ESC, TAB and FF
// (acted on here) and the text writer's own control bytes.
constexpr bool plainInText(uint8_t b) { return !(b == esc || b == tab || b == formFeed || isWriterControl(b)); }

struct PlainTable {
    bool plain[256];
    constexpr PlainTable() : plain() {
        for (int b = 0; b < 256; ++b) plain[b] = plainInText(static_cast<uint8_t>(b));
    }
};
inline constexpr PlainTable plainBytes;

// Where the run of plain bytes from `i` ends. Every byte the text state acts
// on is below 32, so eight bytes at a time are looked at for one below 32
// first (the first such byte is found exactly; bytes after it may be
// flagged falsely, which is never looked at), and only such a byte in the
// table.
[[gnu::always_inline]] inline size_t plainRunEnd(const uint8_t* bytes, size_t i, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        while (i + 8 <= n) {
            uint64_t x;
            std::memcpy(&x, bytes + i, 8);
            const uint64_t below32 = (x - 32 * ones) & ~x & highs;
            if (below32 == 0) {
                i += 8;
                continue;
            }
            i += static_cast<size_t>(std::countr_zero(below32)) / 8;
            if (!plainBytes.plain[bytes[i]]) return i;
            ++i;
        }
    }
    while (i < n && plainBytes.plain[bytes[i]]) ++i;
    return i;
}

}  // namespace blockText

// Draws the block from `i` on, as far as the block path goes, and returns
// where it stopped: at the block's end or at a byte it leaves to the
// byte-at-a-time way. The same cells, cursor, attribute and generation
// count as that way. Only for the text state between sequences, with no
// text copy (console.echo unset).
size_t drawBlockText(const uint8_t* bytes, size_t i, size_t n);
