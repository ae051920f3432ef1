// ANSI control sequences for the caller, with the local console kept in the
// same state. Colours, absolute positions and clearing go to the caller only
// (sendModem) and change the console directly; relative moves and the cursor
// save/restore go through writeRaw, so the local emulator applies the same
// bytes. The console's text attribute is the one record of the colours.
#include "term/ansi.h"

#include "term/caller_screen.h"
#include "sysop/console.h"
#include "term/output.h"

namespace {

constexpr char esc = 27;

void appendNumber(Text& t, unsigned n) {
    char digits[5];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 && k < 5);
    while (k > 0) t.append(digits[--k]);
}

Text csi() {
    Text t;
    t.append(esc);
    t.append('[');
    return t;
}

// ESC [ n <final>, the number always written out.
Text sequence(unsigned n, char final) {
    Text t = csi();
    appendNumber(t, n);
    t.append(final);
    return t;
}

// Relative moves: nothing for 0, the short form for 1, the number otherwise.
void moveRelative(uint8_t count, char final) {
    if (count == 0) return;
    if (count == 1) {
        Text t = csi();
        t.append(final);
        writeRaw(t);
        return;
    }
    writeRaw(sequence(count, final));
}

}  // namespace

uint8_t currentForeground() { return console.textAttr & 0x0F; }

uint8_t currentBackground() { return console.textAttr >> 4; }

uint8_t currentAttribute() { return console.textAttr; }

size_t attributeChange(uint8_t attr, uint8_t* out) {
    size_t n = 0;
    if (!callerScreen.localMode) {
        n = colourSequence(console.textAttr, attr, callerScreen.coloursKnown, out);
        callerScreen.coloursKnown = true;
    }
    console.textAttr = attr;
    return n;
}

size_t foregroundChange(uint8_t colour, uint8_t* out) {
    const uint8_t attr = foregroundAttribute(console.textAttr, colour);
    return attr == console.textAttr ? 0 : attributeChange(attr, out);
}

size_t backgroundChange(uint8_t colour, uint8_t* out) {
    const uint8_t attr = backgroundAttribute(console.textAttr, colour);
    return attr == console.textAttr ? 0 : attributeChange(attr, out);
}

void setForeground(uint8_t colour) {
    uint8_t seq[colourChangeMost];
    sendRawBlock(seq, foregroundChange(colour, seq));
}

void setBackground(uint8_t colour) {
    uint8_t seq[colourChangeMost];
    sendRawBlock(seq, backgroundChange(colour, seq));
}

void setAttribute(uint8_t attr) {
    uint8_t seq[colourChangeMost];
    sendRawBlock(seq, attributeChange(attr, seq));
}

// setForeground then setBackground, as one change for the caller.
void setColours(uint8_t foreground, uint8_t background) {
    uint8_t attr = console.textAttr;
    if ((foreground & 0x0F) != (attr & 0x0F)) attr = static_cast<uint8_t>((attr & 0x70) | (foreground & 0x0F));
    setAttribute(static_cast<uint8_t>((attr & 0x8F) | ((background & 7) << 4)));
}

void settleCallerColours() {
    if (callerScreen.coloursKnown || callerScreen.localMode) return;
    setAttribute(console.textAttr);
}

void saveCursor() {
    Text t = csi();
    t.append('s');
    writeRaw(t);
}

void restoreCursor() {
    Text t = csi();
    t.append('u');
    writeRaw(t);
}

void cursorLeft(uint8_t count) { moveRelative(count, 'D'); }

void cursorRight(uint8_t count) { moveRelative(count, 'C'); }

void moveToColumn(uint8_t column) {
    int x = console.whereX();
    if (x < column) writeRaw(sequence(static_cast<unsigned>(column - x), 'C'));
    // Read again: the move above already went through the emulator.
    x = console.whereX();
    if (x > column) writeRaw(sequence(static_cast<unsigned>(x - column), 'D'));
}

void gotoXY(uint8_t x, uint8_t y) {
    console.gotoXY(x, y);  // a position outside the window leaves the cursor
    if (callerScreen.localMode) return;
    Text t = csi();
    appendNumber(t, y);
    t.append(';');
    appendNumber(t, x);
    t.append('H');
    sendModem(t);
}

// ESC [ 2 J clears, and ESC [ H homes the cursor: an ANSI-BBS terminal homes
// on the clear alone, a VT terminal (xterm, tmux, screen) leaves the cursor
// where it was, and the screens that follow place their art from the top.
void clearScreen() {
    settleCallerColours();
    if (!callerScreen.localMode) {
        Text t = sequence(2, 'J');
        t.append(esc);
        t.append('[');
        t.append('H');
        sendModem(t);
    }
    console.clrScr();
}

void clearToEol() {
    settleCallerColours();
    if (!callerScreen.localMode) {
        Text t = csi();
        t.append('K');
        sendModem(t);
    }
    console.clrEol();
}
