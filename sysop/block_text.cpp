#include "sysop/block_text.h"

#include "sysop/rendition.h"

using namespace blockText;

namespace {

// The fixed bounds the moves clamp to before the window's own check.
constexpr int lastRow = 25;
constexpr int lastColumn = 80;

RenditionMemo renditionMemo;

// The longest run of parameter bytes the block's own path takes.
constexpr size_t blockSequenceParams = 16;

}  // namespace

// It stops at a run that reaches the window's right edge or the held
// bottom-right cell, a control byte, any sequence but a colour change or a
// cursor position, and one split by the block's end or with more than 16
// parameter bytes.
size_t drawBlockText(const uint8_t* bytes, size_t i, size_t n) {
    LocalConsole& c = console;
    const int left = c.winLeft, top = c.winTop, right = c.winRight, bottom = c.winBottom;
    int x = c.curX, y = c.curY;
    uint8_t attr = c.textAttr;
    uint64_t steps = 0;
    // The furthest a run may take the cursor in row `row` and still be
    // drawn here: short of the window's right edge (no wrap) and, in the
    // screen's last row, short of the bottom-right cell (held).
    auto rowLimit = [&](int row) {
        int limit = right < screenColumns ? right : screenColumns;
        if (row - top + 1 == screenRows && limit > left + screenColumns - 2) limit = left + screenColumns - 2;
        return limit;
    };
    int limit = rowLimit(y);
    Cell* const page = &c.cells[0][0];
    Cell* const pageEnd = page + screenRows * screenColumns;
    while (i < n) {
        const uint8_t b = bytes[i];
        if (plainBytes.plain[b]) {
            const size_t end = plainRunEnd(bytes, i + 1, n);
            const int k = static_cast<int>(end - i);
            if (x + k > limit) break;
            Cell* at = page + (y - 1) * screenColumns + (x - 1);
            if (k < 8 && n - i >= 8 && at + 8 <= pageEnd)
                fillFewCells(at, bytes + i, static_cast<size_t>(k), attr);
            else
                fillCells(at, bytes + i, static_cast<size_t>(k), attr);
            x += k;
            steps += static_cast<uint64_t>(k);
            i = end;
            continue;
        }
        if (b != esc || n - i < 3 || bytes[i + 1] != '[') break;
        if constexpr (std::endian::native == std::endian::little) {
            // A colour change of up to 7 parameter bytes whose effect the
            // memo holds: looked up from the word of its parameter bytes.
            if (n - i >= 10) {
                uint64_t w;
                std::memcpy(&w, bytes + i + 2, 8);
                const unsigned k = leadingParamBytes(w);
                if (k < 8 && bytes[i + 2 + k] == 'm') {
                    const uint64_t key = parameterKey(w, k);
                    RenditionMemo::Entry& e = renditionMemo.entry[RenditionMemo::slot(key)];
                    if (e.key == key || renditionEffect(bytes + i + 2, k, e.effect)) {
                        e.key = key;
                        attr = e.effect.on(attr);
                        i += 3 + k;
                        continue;
                    }
                    e.key = ~0ULL;  // the failed reading left the entry unlike its key
                }
            }
        }
        // ESC "[", the parameter bytes and the final byte: a final byte
        // later than this is left to the other way.
        const size_t last = n - i < 3 + blockSequenceParams ? n : i + 3 + blockSequenceParams;
        uint8_t a = attr;
        unsigned value = 0, first = 0;
        bool digits = false;
        int separators = 0;
        size_t j = i + 2;
        uint8_t final = 0;
        for (; j < last; ++j) {
            const uint8_t p = bytes[j];
            const unsigned d = static_cast<unsigned>(p) - '0';
            if (d < 10) {
                // Any value past 47 does nothing and both bounds of a move
                // are below 1000: the digits stop counting there.
                if (value < 1000) value = value * 10 + d;
                digits = true;
                continue;
            }
            if (p != ';') {
                final = p;
                break;
            }
            a = applyRendition(a, static_cast<int>(value));
            if (separators++ == 0) first = value;
            value = 0;
            digits = false;
        }
        if (final == 'm') {
            // None at all stand for 0; the empty one after a last ";" does
            // nothing.
            attr = digits || separators == 0 ? applyRendition(a, static_cast<int>(value)) : a;
            i = j + 1;
            continue;
        }
        if ((final != 'H' && final != 'f') || separators > 1) break;
        // The first two parameters, a missing one 0, then 0 standing for 1
        // and the bounds of 25 rows and 80 columns; then relative to the
        // window, and ignored outside it.
        int row = static_cast<int>(separators == 0 ? value : first);
        int column = static_cast<int>(separators == 1 ? value : 0);
        row = row == 0 ? 1 : row > lastRow ? lastRow : row;
        column = column == 0 ? 1 : column > lastColumn ? lastColumn : column;
        const int ax = left + column - 1, ay = top + row - 1;
        if (ax <= right && ay <= bottom) {
            x = ax;
            y = ay;
            ++steps;
            limit = rowLimit(y);
        }
        i = j + 1;
    }
    c.curX = x;
    c.curY = y;
    c.textAttr = attr;
    c.generation += steps;
    return i;
}

