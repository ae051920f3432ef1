/*
 * Draws the console's cells on a terminal as escape sequences, sending the cells that changed.
 * begin() clears the terminal and forgets the old picture; each draw() compares the console with a
 * shadow copy, gathers output in one buffer and writes it out; end() restores the modes. The
 * remembered cursor and colour must match the terminal, so other output in between would spoil the
 * picture.
 */
#include "platform/sysop_terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/console.h"
#include "platform/cp437.h"

// The leading 0 resets everything, so blinking does not carry over from the last cell. 0x9E gives
// bright foreground 14, background 1 and, from bit 7, blinking. The caller's buffer must hold 24
// bytes.
int SysopView::sgrOf(uint8_t attr, char* out) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    int fgCode = (fg & 8 ? 90 : 30) + ansiColourOfPc(static_cast<uint8_t>(fg));
    return std::snprintf(out, 24, "\x1b[0;%d;%d%sm", fgCode, 40 + ansiColourOfPc(static_cast<uint8_t>(bg)), (attr & 0x80) ? ";5" : "");
}

void SysopView::flush(int fd) {
    const char* p = out_;
    while (n_ > 0) {
        ssize_t w = ::write(fd, p, n_);
        if (w < 0) {
            if (errno == EINTR) continue;
            break;  // a terminal that is gone: nothing more to show
        }
        p += w;
        n_ -= static_cast<std::size_t>(w);
    }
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

void SysopView::begin(int fd) {
    shadowValid_ = false;
    termAttr_ = -1;
    // -1 matches no real state, so the first draw() sends colour and cursor visibility.
    cursorVisible_ = -1;
    drawnBells_ = console.bellCount;
    put("\x1b[0m\x1b[?7l\x1b[H\x1b[2J");
    termRow_ = termCol_ = 1;
    flush(fd);
}

void SysopView::draw(int fd) {
    // Several bells since the last draw ring once.
    if (console.bellCount != drawnBells_) {
        drawnBells_ = console.bellCount;
        put("\a");
    }
    if (!shadowValid_ || console.generation != drawnGeneration_) drawCells(fd);
    drawCursor();
    flush(fd);
}

void SysopView::drawCells(int fd) {
    for (int r = 0; r < screenRows; ++r) {
        for (int c = 0; c < screenColumns; ++c) {
            const Cell cell = console.cells[r][c];
            Cell& seen = shadow_[r][c];
            if (shadowValid_ && seen.ch == cell.ch && seen.attr == cell.attr) continue;
            // The buffers for one cell's move, colour and glyph total 16 + 24 + 3 = 43 bytes, so
            // 64 free bytes are enough.
            if (n_ > sizeof out_ - 64) flush(fd);
            // Neighbouring changed cells need no move. After the last column termCol_ is 0, which
            // forces one.
            if (termRow_ != r + 1 || termCol_ != c + 1) moveTo(r + 1, c + 1);
            if (termAttr_ != cell.attr) {
                char sgr[24];
                put(sgr, static_cast<std::size_t>(sgrOf(cell.attr, sgr)));
                termAttr_ = cell.attr;
            }
            char glyph[3];
            put(glyph, static_cast<std::size_t>(cp437ToUtf8(cell.ch, glyph)));
            seen = cell;
            // Autowrap is off: the cursor stays in the last column.
            termCol_ = c + 2 <= screenColumns ? c + 2 : 0;
        }
    }
    shadowValid_ = true;
    drawnGeneration_ = console.generation;
}

// The cursor where the console has it, shown or hidden as its shape says.
void SysopView::drawCursor() {
    int row = console.curY < 1 ? 1 : console.curY > screenRows ? screenRows : console.curY;
    int col = console.curX < 1 ? 1 : console.curX > screenColumns ? screenColumns : console.curX;
    if (termRow_ != row || termCol_ != col) moveTo(row, col);
    int visible = (console.cursorShape & 0x2000) ? 0 : 1;
    if (visible != cursorVisible_) {
        put(visible ? "\x1b[?25h" : "\x1b[?25l");
        cursorVisible_ = visible;
    }
}

void SysopView::end(int fd) {
    put("\x1b[0m\x1b[?7h\x1b[?25h");
    moveTo(screenRows, 1);
    // On the bottom row this scrolls, leaving a fresh line for what follows.
    put("\r\n");
    flush(fd);
    shadowValid_ = false;
}
