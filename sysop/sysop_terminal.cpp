/*
 * Paints the console's cell buffer on the sysop's terminal, sending only cells that differ from a
 * shadow copy of what was drawn before. begin() comes first, since it turns off the autowrap that
 * the column tracking relies on; resize() only marks state for the next draw() to act on. draw()
 * gathers bell, clearing, notice, cells and cursor in one buffer. The tracked cursor and attribute
 * describe the terminal once those bytes arrive, so a new sequence that changes either must update
 * them too.
 */
#include "sysop/sysop_terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "sysop/console.h"
#include "support/cp437.h"
#include "platform/terminal_modes.h"

// The leading 0 clears blink and earlier colours, so the result does not depend on what was set
// before. Bit 3 picks the bright foreground codes from 90, bit 7 adds blink; 0x70 gives 0;30;47.
// The caller's buffer must hold 24 bytes.
int SysopView::sgrOf(uint8_t attr, char* out) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    int fgCode = (fg & 8 ? 90 : 30) + ansiColourOfPc(static_cast<uint8_t>(fg));
    return std::snprintf(out, 24, "\x1b[0;%d;%d%sm", fgCode, 40 + ansiColourOfPc(static_cast<uint8_t>(bg)), (attr & 0x80) ? ";5" : "");
}

// A terminal that is gone, or stopped taking bytes while the program ends,
// shows no more: what it did not take is dropped.
void SysopView::flush(int fd) {
    (void)writeToTerminal(fd, out_, n_);
    n_ = 0;
}

void SysopView::put(const char* s, std::size_t n) {
    if (n_ + n > sizeof out_) n = 0;  // never: draw() flushes well before
    std::memcpy(out_ + n_, s, n);
    n_ += n;
}

void SysopView::put(const char* s) { put(s, std::strlen(s)); }

void SysopView::moveTo(int row, int col) {
    char seq[16];
    int k = std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row, col);
    put(seq, static_cast<std::size_t>(k));
    termRow_ = row;
    termCol_ = col;
}

void SysopView::begin(int fd, const LocalConsole& screen) {
    shadowValid_ = false;
    termAttr_ = -1;
    cursorVisible_ = -1;
    // Bells rung before the takeover do not sound at the first draw.
    drawnBells_ = screen.bellCount;
    put("\x1b[0m\x1b[?7l\x1b[H\x1b[2J");
    termRow_ = termCol_ = 1;
    cleared_ = true;
    flush(fd);
}

void SysopView::resize(int rows, int columns) {
    ViewLayout next = ViewLayout::forTerminal(rows, columns);
    // Compared after forTerminal has clamped them; an unchanged size keeps the shadow and avoids a
    // full repaint.
    if (next.terminalRows == layout_.terminalRows && next.terminalColumns == layout_.terminalColumns) return;
    layout_ = next;
    shadowValid_ = false;
    cleared_ = false;
}

void SysopView::drawNotice() {
    if (layout_.noticeRow == 0) return;
    char text[160];
    int n = layout_.noticeText(text, sizeof text);
    moveTo(layout_.noticeRow, 1);
    put("\x1b[0;30;47m");
    termAttr_ = 0x70;
    put(text, static_cast<std::size_t>(n));
    termRow_ = termCol_ = 0;  // where the cursor stands after it is not tracked
}

void SysopView::draw(int fd, const LocalConsole& screen) {
    if (screen.bellCount != drawnBells_) {
        drawnBells_ = screen.bellCount;
        put("\a");
    }
    if (!cleared_) {
        put("\x1b[0m\x1b[H\x1b[2J");
        termRow_ = termCol_ = 1;
        termAttr_ = -1;
        cleared_ = true;
        shadowValid_ = false;
    }
    // Must come before drawCells, which sets shadowValid_ again.
    if (!shadowValid_) drawNotice();
    if (!shadowValid_ || screen.generation != drawnGeneration_) drawCells(fd, screen);
    drawCursor(screen);
    flush(fd);
}

void SysopView::drawCells(int fd, const LocalConsole& screen) {
    for (int r = 0; r < screenRows; ++r) {
        const int termRow = layout_.terminalRowOf(r + 1);
        if (termRow == 0) continue;
        for (int c = 0; c < layout_.columns; ++c) {
            const Cell cell = screen.cells[r][c];
            Cell& seen = shadow_[r][c];
            if (shadowValid_ && seen.ch == cell.ch && seen.attr == cell.attr) continue;
            // One cell adds at most 15 bytes of move, 23 of colour and 3 of glyph, 41 in all, so
            // 64 free bytes are enough.
            if (n_ > sizeof out_ - 64) flush(fd);
            // In a run of changed cells no move is needed: drawing column 5 leaves termCol_ at 6.
            // An unknown position, 0, matches no cell.
            if (termRow_ != termRow || termCol_ != c + 1) moveTo(termRow, c + 1);
            if (termAttr_ != cell.attr) {
                char sgr[24];
                put(sgr, static_cast<std::size_t>(sgrOf(cell.attr, sgr)));
                termAttr_ = cell.attr;
            }
            char glyph[3];
            put(glyph, static_cast<std::size_t>(cp437ToUtf8(cell.ch, glyph)));
            seen = cell;
            // Autowrap is off: the cursor stays in the last column.
            termCol_ = c + 2 <= layout_.terminalColumns ? c + 2 : 0;
        }
    }
    // Rows the layout hides keep a stale shadow; that does no harm because resize() invalidates it
    // whenever the layout changes.
    shadowValid_ = true;
    drawnGeneration_ = screen.generation;
}

// The cursor where the console has it, shown or hidden as its shape says
// (hidden too when its cell is not on the terminal).
void SysopView::drawCursor(const LocalConsole& screen) {
    const int row = screen.cursorRow();
    const int col = screen.cursorColumn();
    const int termRow = layout_.terminalRowOf(row);
    const bool onTerminal = termRow != 0 && col <= layout_.columns;
    if (onTerminal && (termRow_ != termRow || termCol_ != col)) moveTo(termRow, col);
    int visible = screen.cursorShown() && onTerminal ? 1 : 0;
    if (visible != cursorVisible_) {
        put(visible ? "\x1b[?25h" : "\x1b[?25l");
        cursorVisible_ = visible;
    }
}

void SysopView::end(int fd, const LocalConsole& screen) {
    put("\x1b[0m\x1b[?7h\x1b[?25h");
    // The last row of text above the status bar that the terminal shows.
    int below = 1;
    // Terminal rows rise with r, so the last row with text wins: text ending on row 10 gives 11,
    // none leaves 1. Coloured blanks do not count as text.
    for (int r = 1; r <= screenRows - statusBarRows; ++r) {
        const int t = layout_.terminalRowOf(r);
        if (t == 0) continue;
        for (int c = 0; c < layout_.columns; ++c) {
            uint8_t ch = screen.cells[r - 1][c].ch;
            if (ch != ' ' && ch != 0 && ch != 0xFF) {
                below = t + 1;
                break;
            }
        }
    }
    if (below > layout_.terminalRows) {
        moveTo(layout_.terminalRows, 1);
        put("\r\n");
    } else {
        moveTo(below, 1);
        put("\x1b[J");
    }
    flush(fd);
    shadowValid_ = false;
}
