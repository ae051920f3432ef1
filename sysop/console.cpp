/*
 * Draws text into a page of cells held in memory, within a window and at a cursor that are both
 * kept as absolute positions counted from 1. Single bytes go through writeChar and runs through
 * writeSpans; both finish a row in wrapRow, which steps down or has scrollUp shift the window. The
 * two ways must leave the same cells, cursor and generation count.
 */
#include "sysop/console.h"

#include <cstring>

LocalConsole console;

void LocalConsole::reset() {
    for (auto& row : cells)
        for (auto& cell : row) cell = Cell{' ', 7};
    textAttr = 7;
    winLeft = 1;
    winTop = 1;
    winRight = screenColumns;
    winBottom = screenRows;
    curX = 1;
    curY = 1;
    cursorShape = 0x0607;
    bellCount = 0;
    echo = nullptr;
    // Counted on, not restarted, so whoever compares it with an earlier value still sees a change.
    ++generation;
}

void LocalConsole::window(int x1, int y1, int x2, int y2) {
    if (x1 < 1 || y1 < 1 || x2 > screenColumns || y2 > screenRows || x1 > x2 || y1 > y2) return;
    winLeft = x1;
    winTop = y1;
    winRight = x2;
    winBottom = y2;
    curX = winLeft;
    curY = winTop;
    ++generation;
}

void LocalConsole::gotoXY(int x, int y) {
    int ax = winLeft + x - 1;
    int ay = winTop + y - 1;
    // x and y below 1 cover the left and top edges. In a window of columns 11 to 20, x = 10 gives
    // 20 and is taken; x = 11 gives 21 and leaves the cursor alone.
    if (x < 1 || y < 1 || ax > winRight || ay > winBottom) return;
    curX = ax;
    curY = ay;
    ++generation;
}

void LocalConsole::clrScr() {
    for (int r = winTop; r <= winBottom; ++r)
        for (int c = winLeft; c <= winRight && c <= screenColumns; ++c)
            cells[r - 1][c - 1] = Cell{' ', textAttr};
    curX = winLeft;
    curY = winTop;
    ++generation;
}

void LocalConsole::clrEol() {
    for (int c = curX; c <= winRight && c <= screenColumns; ++c)
        cells[curY - 1][c - 1] = Cell{' ', textAttr};
    ++generation;
}

void LocalConsole::scrollUp() {
    if (winLeft == 1 && winRight >= screenColumns) {
        // Full-width rows lie in one piece.
        std::memmove(cells[winTop - 1], cells[winTop], sizeof cells[0] * static_cast<size_t>(winBottom - winTop));
        // A window of one row moves no bytes above and is only blanked here.
        for (int c = 0; c < screenColumns; ++c) cells[winBottom - 1][c] = Cell{' ', textAttr};
        ++generation;
        return;
    }
    for (int r = winTop; r < winBottom; ++r)
        for (int c = winLeft; c <= winRight && c <= screenColumns; ++c)
            cells[r - 1][c - 1] = cells[r][c - 1];
    for (int c = winLeft; c <= winRight && c <= screenColumns; ++c)
        cells[winBottom - 1][c - 1] = Cell{' ', textAttr};
    ++generation;
}

void LocalConsole::wrapRow() {
    curX = winLeft;
    if (curY < winBottom)
        ++curY;
    else
        scrollUp();
}

void LocalConsole::writeHeldCorner(uint8_t c) {
    // The right edge one column further out for this one write.
    ++winRight;
    // From column 80 curX becomes 81, which is not past the widened edge, so nothing wraps. With
    // winRight back at 80, the next character finds 81 beyond it and wraps first.
    writeChar(c);
    --winRight;
}

void LocalConsole::writeChar(uint8_t c) {
    ++generation;
    if (echo) echo(c);
    switch (c) {
    case 7:
        ++bellCount;
        return;
    case 8:
        // Only moves, stopping at the window's left edge; the cell keeps its character.
        if (curX > winLeft) --curX;
        return;
    case 10:
        if (curY < winBottom)
            ++curY;
        else
            scrollUp();
        return;
    case 13:
        curX = winLeft;
        return;
    default:
        break;
    }
    // A cursor left beyond the right edge (after the bottom-right cell) wraps
    // before the next character is drawn.
    if (curX > winRight || curX > screenColumns) wrapRow();
    cells[curY - 1][curX - 1] = Cell{c, textAttr};
    ++curX;
    if (curX > winRight) wrapRow();
}

void LocalConsole::writeSpans(const uint8_t* s, size_t n, BottomRight corner) {
    if (echo) {
        for (size_t i = 0; i < n; ++i) writeChar(s[i], corner);
        return;
    }
    generation += n;  // one for each character, as writeChar counts
    const uint8_t attr = textAttr;
    while (n > 0) {
        size_t span = 0;
        // The cursor left beyond the edge wraps first: that character, and a
        // held bottom-right cell, go through writeChar one by one.
        if (curX <= winRight && curX <= screenColumns) {
            span = static_cast<size_t>(winRight - curX + 1);
            const bool reachesCorner =
                whereY() == screenRows && whereX() + static_cast<int>(span) - 1 >= screenColumns;
            // With the cursor at column 75 of row 25 and the edge at 80, span is 6 and reaches the
            // corner. Held, it is cut to 5, for columns 75 to 79; the next pass gets 0 and sends
            // the corner's character through writeChar.
            if (corner == BottomRight::hold && reachesCorner)
                span = static_cast<size_t>(screenColumns - whereX());  // stop before the bottom-right cell
        }
        if (span == 0) {
            --generation;  // writeChar counts its own
            writeChar(*s++, corner);
            --n;
            continue;
        }
        if (span > n) span = n;
        fillCells(&cells[curY - 1][curX - 1], s, span, attr);
        s += span;
        n -= span;
        curX += static_cast<int>(span);
        // A full row wraps at once, even when the run ends there, just as writeChar does.
        if (curX > winRight) wrapRow();
    }
}

void LocalConsole::write(const char* s, int n) {
    for (int i = 0; i < n; ++i) writeChar(static_cast<uint8_t>(s[i]));
}

void LocalConsole::write(const char* s) { write(s, static_cast<int>(std::strlen(s))); }
