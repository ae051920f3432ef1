// The local screen emulator: a small ANSI interpreter drawing on the console.
//
// All parser state lives in `localScreen`, so a sequence may arrive split at
// any byte. Nothing here allocates; the parameter text is a fixed Text.
#include "sysop/local_screen.h"

#include <bit>
#include <cstring>

#include "sysop/block_text.h"
#include "sysop/console.h"
#include "sysop/rendition.h"
#include "support/strings.h"

LocalScreenState localScreen;

namespace {

constexpr uint8_t esc = 27;
constexpr uint8_t tab = 9;
constexpr uint8_t formFeed = 12;

// The fixed bounds the moves clamp to before the window's own check.
constexpr int lastRow = 25;
constexpr int lastColumn = 80;

bool isParamByte(uint8_t c) { return isDigit(c) || c == ';'; }

// A parameter taken with 0 standing for 1.
int takeCount(Text& params) {
    int n = takeParam(params);
    return n == 0 ? 1 : n;
}

void moveTo(int x, int y) { console.gotoXY(x, y); }

// Hands one byte to the text writer. A character written at column 80 of row
// 25 lands in the bottom-right cell without scrolling, as on the caller's
// terminal.
void drawByte(uint8_t b) { console.writeChar(b, BottomRight::hold); }

void nextTabStop() {
    int x = console.whereX();
    moveTo((x / 8 + 1) * 8, console.whereY());
}

// A colour change's parameters read from `from` up to the first byte that is
// no digit or ";", with the attribute they give: each parameter in turn, as
// takeParam would take them, an empty one standing for 0; none at all stand
// for 0 too, and the empty one after a last ";" does nothing.
struct Rendition {
    size_t end;
    uint8_t attr;
};
Rendition readRendition(const uint8_t* bytes, size_t from, size_t n, uint8_t attr) {
    size_t i = from;
    if (i == n || !isParamByte(bytes[i])) return {i, applyRendition(attr, 0)};
    for (;;) {
        // One parameter: its digits (none for an empty one), then a ";" or
        // the end. Any value past 47 does nothing, so the digits stop
        // counting at 1000 (as at 32767).
        int value = 0;
        bool digits = false;
        while (i < n && isDigit(bytes[i])) {
            if (value < 1000) value = value * 10 + (bytes[i] - '0');
            ++i;
            digits = true;
        }
        if (i < n && bytes[i] == ';') {
            attr = applyRendition(attr, value);
            ++i;
            continue;
        }
        if (digits) attr = applyRendition(attr, value);
        return {i, attr};
    }
}

// The cursor position of ESC [ row ; column H (or f) from its parameters:
// the first two, an empty or missing one 0, then 0 standing for 1 and the
// bounds of 25 rows and 80 columns. The digits stop counting at 1000, past
// both bounds.
void placeCursor(const uint8_t* params, size_t n) {
    int value[2] = {0, 0};
    int k = 0;
    for (size_t i = 0; i < n && k < 2; ++i) {
        if (params[i] == ';') {
            ++k;
        } else if (value[k] < 1000) {
            value[k] = value[k] * 10 + (params[i] - '0');
        }
    }
    const int row = value[0] == 0 ? 1 : value[0], column = value[1] == 0 ? 1 : value[1];
    moveTo(column > lastColumn ? lastColumn : column, row > lastRow ? lastRow : row);
}

void setRendition(const Text& params) {
    console.textAttr = readRendition(params.data, 0, static_cast<size_t>(params.len), console.textAttr).attr;
}

// Performs the action of a final byte; false when the byte is not one.
bool finishSequence(uint8_t final, Text& params) {
    int x = console.whereX(), y = console.whereY();
    switch (final) {
    case 'H':
    case 'f': placeCursor(params.data, static_cast<size_t>(params.len)); return true;
    case 'A': {
        int n = takeCount(params);
        moveTo(x, y - n < 1 ? 1 : y - n);
        return true;
    }
    case 'B': {
        int n = takeCount(params);
        moveTo(x, y + n > lastRow ? lastRow : y + n);
        return true;
    }
    case 'C': {
        int n = takeCount(params);
        moveTo(x + n > lastColumn ? lastColumn : x + n, y);
        return true;
    }
    case 'D': {
        int n = takeCount(params);
        moveTo(x - n < 1 ? 1 : x - n, y);
        return true;
    }
    case 'J': console.clrScr(); return true;
    case 'K': console.clrEol(); return true;
    case 'm': setRendition(params); return true;
    case 's':
        localScreen.savedX = static_cast<uint8_t>(x);
        localScreen.savedY = static_cast<uint8_t>(y);
        return true;
    case 'u':
        // Before any save both are 0, outside the window: the cursor stays.
        moveTo(localScreen.savedX, localScreen.savedY);
        return true;
    default: return false;
    }
}

void putText(uint8_t b) {
    switch (b) {
    case esc: localScreen.parseState = ParseState::escape; return;
    case tab: nextTabStop(); return;
    case formFeed: console.clrScr(); return;
    default: drawByte(b); return;
    }
}

void putAfterEscape(uint8_t b) {
    if (b == '[') {
        localScreen.parseState = ParseState::sequence;
        localScreen.paramText.len = 0;
        return;
    }
    localScreen.parseState = ParseState::text;  // the byte and the ESC are dropped
}

void putInSequence(uint8_t b) {
    if (isParamByte(b)) {
        localScreen.paramText.append(static_cast<char>(b));
        return;
    }
    // A final byte acts; any other byte abandons the sequence. Either way the
    // byte itself is not drawn.
    finishSequence(b, localScreen.paramText);
    localScreen.parseState = ParseState::text;
    localScreen.paramText.len = 0;
}

}  // namespace

void localPutBlock(const uint8_t* bytes, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (localScreen.parseState == ParseState::text && console.echo == nullptr) {
            i = drawBlockText(bytes, i, n);
            if (i == n) break;
        }
        if (localScreen.parseState == ParseState::sequence && isParamByte(bytes[i])) {
            // A sequence's parameters are taken as one piece.
            size_t end = i + 1;
            while (end < n && isParamByte(bytes[end])) ++end;
            localScreen.paramText.append(reinterpret_cast<const char*>(bytes + i), end - i);
            i = end;
            continue;
        }
        if (localScreen.parseState == ParseState::text && bytes[i] == esc && i + 1 < n && bytes[i + 1] == '[') {
            // A whole colour or cursor position sequence in the block, its
            // parameters no longer than the parameter text holds, acts
            // straight from the bytes: art changes colours every few
            // characters.
            const Rendition r = readRendition(bytes, i + 2, n, console.textAttr);
            if (r.end < n && r.end - (i + 2) <= static_cast<size_t>(Text::capacity)) {
                if (bytes[r.end] == 'm') {
                    console.textAttr = r.attr;
                    i = r.end + 1;
                    continue;
                }
                // Art places its rows by cursor positioning.
                if (bytes[r.end] == 'H' || bytes[r.end] == 'f') {
                    placeCursor(bytes + i + 2, r.end - (i + 2));
                    i = r.end + 1;
                    continue;
                }
            }
            // ESC [ as localPut takes the two bytes.
            localScreen.parseState = ParseState::sequence;
            localScreen.paramText.len = 0;
            i += 2;
            continue;
        }
        if (localScreen.parseState == ParseState::sequence) {
            putInSequence(bytes[i++]);
            continue;
        }
        if (localScreen.parseState != ParseState::text || !blockText::plainBytes.plain[bytes[i]]) {
            localPut(bytes[i++]);
            continue;
        }
        const size_t end = blockText::plainRunEnd(bytes, i + 1, n);
        console.writeRun(bytes + i, end - i, BottomRight::hold);
        i = end;
    }
}

void localPut(uint8_t byte) {
    switch (localScreen.parseState) {
    case ParseState::escape: putAfterEscape(byte); return;
    case ParseState::sequence: putInSequence(byte); return;
    default: putText(byte); return;
    }
}

// The next numeric parameter, removed with its separator. Values beyond the
// 16-bit range stay at 32767, so the clamps of the moves still hold them.
int16_t takeParam(Text& params) {
    int value = 0;
    int p = 0;  // characters consumed: the digits, then the separator
    while (p < params.len && isDigit(params.data[p])) {
        value = value * 10 + (params.data[p] - '0');
        if (value > 32767) value = 32767;
        ++p;
    }
    int drop = p < params.len ? p + 1 : params.len;
    params.assign(params.chars() + drop, params.len - drop);
    return static_cast<int16_t>(value);
}

void resetLocalScreen() { localScreen = LocalScreenState{}; }
