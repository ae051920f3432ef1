// The local text console: an 80x25 colour text page kept in memory.
//
// It is the sysop's screen as the door sees it: the cell buffer (character and
// attribute per cell, laid out as the PC colour text page), the current text
// attribute, the text window, the cursor, clearing, and the text writer that
// draws at the cursor, wraps, scrolls and acts on BEL, BS, LF and CR. The
// platform draws the cells on the sysop's terminal when it waits or ends.
//
// Cursor positions taken and given by gotoXY/whereX/whereY are relative to the
// window, counted from 1; the cell buffer and the window bounds are absolute.
#pragma once

#include <cstdint>

struct Cell {
    uint8_t ch;
    uint8_t attr;
};

constexpr int screenColumns = 80;
constexpr int screenRows = 25;

struct LocalConsole {
    // The video page: cell of column c, row r (from 1) at cells[r - 1][c - 1],
    // byte offset (r - 1) * 160 + (c - 1) * 2.
    Cell cells[screenRows][screenColumns];

    uint8_t textAttr = 7;

    // Window, absolute and inclusive. winRight may stand at 81 for the one
    // write into the bottom-right cell.
    int winLeft = 1, winTop = 1, winRight = 80, winBottom = 25;

    // Cursor, absolute. curX may stand one beyond winRight after a write in
    // the last column of the bottom-right cell; the next write wraps first.
    int curX = 1, curY = 1;

    // Hardware cursor shape, as the video service's set-cursor-shape call
    // takes it: start line in the high byte (bit 5 hides the cursor), end
    // line in the low byte. Set through setCursorShape.
    uint16_t cursorShape = 0x0607;

    // Bells rung by the text writer since start (the platform sounds them).
    unsigned bellCount = 0;

    // When set, every byte handed to the text writer is passed on here too
    // (the platform's plain-text copy when the sysop has no terminal).
    void (*echo)(uint8_t c) = nullptr;

    // Bumped on every change of cells, cursor or shape; the platform redraws
    // when it differs from what it drew last.
    uint64_t generation = 0;

    LocalConsole() { reset(); }

    // Blank screen in attribute 7, full window, cursor home.
    void reset();

    uint8_t* videoBytes() { return &cells[0][0].ch; }

    // The set-cursor-shape call: scan lines startLine to endLine (a start
    // line with bit 5 set hides the cursor).
    void setCursorShape(uint8_t startLine, uint8_t endLine) {
        cursorShape = static_cast<uint16_t>((startLine << 8) | endLine);
        ++generation;
    }

    // The text window; an invalid window is ignored.
    void window(int x1, int y1, int x2, int y2);
    // Cursor placement relative to the window; outside the window is ignored.
    void gotoXY(int x, int y);
    int whereX() const { return curX - winLeft + 1; }
    int whereY() const { return curY - winTop + 1; }

    void clrScr();   // clear the window with textAttr, cursor to its top-left
    void clrEol();   // clear from the cursor to the window's right edge

    // The text writer.
    void writeChar(uint8_t c);
    void write(const char* s, int n);
    void write(const char* s);

    // Scrolls the window up one row, the new bottom row blank in textAttr.
    void scrollUp();

    uint8_t foreground() const { return textAttr & 0x0F; }
};

extern LocalConsole console;
