// The local screen emulator: a small ANSI interpreter drawing on the console.
//
// All parser state lives in `localScreen`, so a sequence may arrive split at
// any byte. Nothing here allocates; the parameter text is a fixed Text.
#include "term/local_screen.h"

#include "platform/console.h"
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

void applyRendition(int value) {
    uint8_t& a = console.textAttr;
    if (value == 0) {
        a = 7;
    } else if (value == 1) {
        a |= 0x08;
    } else if (value == 5) {
        a |= 0x80;
    } else if (value == 7) {
        a &= static_cast<uint8_t>(~0x08);
        uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
        a = static_cast<uint8_t>((a & 0x88) | (fg << 4) | bg);
    } else if (value >= 30 && value <= 37) {
        a = static_cast<uint8_t>((a & 0xF8) | pcColourOfAnsi(static_cast<uint8_t>(value - 30)));
    } else if (value >= 40 && value <= 47) {
        a = static_cast<uint8_t>((a & 0x8F) | (pcColourOfAnsi(static_cast<uint8_t>(value - 40)) << 4));
    }
}

// Each parameter in turn, read in place as takeParam would take them (the
// text is dropped when the sequence ends); none at all stands for 0.
void setRendition(const uint8_t* params, size_t length) {
    if (length == 0) {
        applyRendition(0);
        return;
    }
    size_t p = 0;
    while (p < length) {
        int value = 0;
        while (p < length && isDigit(params[p])) {
            value = value * 10 + (params[p] - '0');
            if (value > 32767) value = 32767;
            ++p;
        }
        applyRendition(value);
        if (p < length) ++p;  // the separator
    }
}

void setRendition(const Text& params) {
    setRendition(reinterpret_cast<const uint8_t*>(params.data), static_cast<size_t>(params.len));
}

// Performs the action of a final byte; false when the byte is not one.
bool finishSequence(uint8_t final, Text& params) {
    int x = console.whereX(), y = console.whereY();
    switch (final) {
    case 'H':
    case 'f': {
        int row = takeCount(params);
        int column = takeCount(params);
        moveTo(column > lastColumn ? lastColumn : column, row > lastRow ? lastRow : row);
        return true;
    }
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

// A byte the text state draws as a character: every byte but ESC, TAB and FF
// (acted on here) and the text writer's own control bytes.
constexpr bool plainInText(uint8_t b) { return !(b == esc || b == tab || b == formFeed || isWriterControl(b)); }

struct PlainTable {
    bool plain[256];
    constexpr PlainTable() : plain() {
        for (int b = 0; b < 256; ++b) plain[b] = plainInText(static_cast<uint8_t>(b));
    }
};
constexpr PlainTable plainBytes;

}  // namespace

void localPutBlock(const uint8_t* bytes, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (localScreen.parseState == ParseState::sequence && isParamByte(bytes[i])) {
            // A sequence's parameters are taken as one piece.
            size_t end = i + 1;
            while (end < n && isParamByte(bytes[end])) ++end;
            localScreen.paramText.append(reinterpret_cast<const char*>(bytes + i), end - i);
            i = end;
            continue;
        }
        if (localScreen.parseState == ParseState::text && bytes[i] == esc && i + 1 < n && bytes[i + 1] == '[') {
            // A whole colour sequence in the block, its parameters no longer
            // than the parameter text holds, acts straight from the bytes:
            // art changes colours every few characters.
            size_t end = i + 2;
            while (end < n && isParamByte(bytes[end])) ++end;
            if (end < n && bytes[end] == 'm' && end - (i + 2) <= static_cast<size_t>(Text::capacity)) {
                setRendition(bytes + i + 2, end - (i + 2));
                i = end + 1;
                continue;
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
        if (localScreen.parseState != ParseState::text || !plainBytes.plain[bytes[i]]) {
            localPut(bytes[i++]);
            continue;
        }
        size_t end = i + 1;
        while (end < n && plainBytes.plain[bytes[end]]) ++end;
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
