// The cells of the text window, row by row, each colour change as one SGR
// sequence, then the cursor and the colours in force as the door left them.
// Only the caller receives it: the console already shows it all.
#include "term/screen_repaint.h"

#include <cstdio>

#include "term/caller_screen.h"
#include "sysop/console.h"
#include "term/colour_sequence.h"
#include "term/output.h"

namespace {

// Sends the text once it is nearly full, so a row's colour changes fit.
void sendIfFull(Text& t) {
    if (t.len < 200) return;
    sendModem(t);
    t = Text();
}

void appendCursorTo(Text& t, int row, int column) {
    char move[16];
    const int n = std::snprintf(move, sizeof move, "\x1b[%d;%dH", row, column);
    t.append(move, static_cast<size_t>(n));
}

// The caller's form of the colours (bright as 1, which every ANSI terminal
// knows), and the caller's terminal holds them from here on.
void appendColours(Text& t, uint8_t attr) {
    uint8_t sgr[colourSequenceMost];
    const size_t n = fullColourSequence(attr, sgr);
    t.append(reinterpret_cast<const char*>(sgr), n);
    callerScreen.coloursKnown = true;
}

}  // namespace

void repaintCallerScreen() {
    if (callerScreen.localMode) return;
    Text t;
    appendColours(t, console.textAttr);  // the clear fills with them
    t.append("\x1b[2J", 4);
    int attr = -1;
    for (int row = console.winTop; row <= console.winBottom; ++row) {
        appendCursorTo(t, row, console.winLeft);
        for (int column = console.winLeft; column <= console.winRight && column <= screenColumns; ++column) {
            const Cell cell = console.cells[row - 1][column - 1];
            if (cell.attr != attr) {
                sendIfFull(t);
                appendColours(t, cell.attr);
                attr = cell.attr;
            }
            t.append(static_cast<char>(cell.ch == 0 ? ' ' : cell.ch));
            sendIfFull(t);
        }
    }
    sendIfFull(t);
    appendCursorTo(t, console.curY, console.curX > screenColumns ? screenColumns : console.curX);
    appendColours(t, console.textAttr);
    sendModem(t);
}
