// The local text console: an 80x25 colour text page kept in memory.
//
// It is the sysop's screen as the door sees it: the cell buffer (character and
// attribute per cell, laid out as the PC colour text page), the current text
// attribute, the text window, the cursor, clearing, and the text writer that
// draws at the cursor, wraps, scrolls and acts on BEL, BS, LF and CR (one
// character at a time, or a run of characters in row spans). The platform
// draws the cells on the sysop's terminal when it waits or ends.
//
// Cursor positions taken and given by gotoXY/whereX/whereY are relative to the
// window, counted from 1; the cell buffer and the window bounds are absolute.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct Cell {
    uint8_t ch;
    uint8_t attr;
};

// Cells of n characters in one attribute: 16 and 8 at a time where the
// processor interleaves bytes (SSE2), a last part shorter than 8 as the 8
// cells that end the run (written twice, the same both times); runs shorter
// than 8 one by one.
inline void fillCells(Cell* cell, const uint8_t* s, size_t n, uint8_t attr) {
    size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(Cell) == 2, "a cell is its character and its attribute");
    const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
    for (; i + 16 <= n; i += 16) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i), _mm_unpacklo_epi8(chars, attrs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i + 8), _mm_unpackhi_epi8(chars, attrs));
    }
    if (i + 8 <= n) {
        const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i), _mm_unpacklo_epi8(chars, attrs));
        i += 8;
    }
    if (i < n && n >= 8) {
        const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + n - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + n - 8), _mm_unpacklo_epi8(chars, attrs));
        return;
    }
#endif
    for (; i < n; ++i) cell[i] = Cell{s[i], attr};
}

// fillCells of n < 8 characters where 8 bytes may be read from s and 8
// cells from `cell` on lie in the page: the 8 cells are written at once,
// those past the run with what they held.
inline void fillFewCells(Cell* cell, const uint8_t* s, size_t n, uint8_t attr) {
#if defined(__SSE2__)
    // 2n bytes of ones from byte 16 - 2n on: the cells of the run.
    alignas(16) static constexpr uint8_t runMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    const __m128i fresh = _mm_unpacklo_epi8(chars, _mm_set1_epi8(static_cast<char>(attr)));
    const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell));
    const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(runMask + 16 - 2 * n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), _mm_or_si128(_mm_and_si128(run, fresh), _mm_andnot_si128(run, held)));
#else
    for (size_t i = 0; i < n; ++i) cell[i] = Cell{s[i], attr};
#endif
}

constexpr int screenColumns = 80;
constexpr int screenRows = 25;

// The colour numbers 0..7 of the PC attribute (bit 0 blue, bit 2 red) and of
// ANSI (bit 0 red, bit 2 blue) differ by the exchange of red and blue. The
// exchange is its own inverse, so one table serves both ways.
constexpr uint8_t redBlueExchange[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t ansiColourOfPc(uint8_t colour) { return redBlueExchange[colour & 7]; }
constexpr uint8_t pcColourOfAnsi(uint8_t colour) { return redBlueExchange[colour & 7]; }

// The control bytes the text writer acts on (BEL, BS, LF, CR); it draws every
// other byte as its glyph.
constexpr bool isWriterControl(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// What a character written in the bottom-right cell of the screen does: the
// console's own writes wrap and scroll there; an ANSI terminal holds the
// cursor beyond the right edge, without scrolling, until the next character.
enum class BottomRight : uint8_t { scroll, hold };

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
    static constexpr uint16_t cursorHiddenBit = 0x2000;  // bit 5 of the start line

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
    // Whether the cursor shape shows the cursor.
    bool cursorShown() const { return (cursorShape & cursorHiddenBit) == 0; }
    // The cursor's cell as it is drawn (from 1, kept on the screen): a cursor
    // left beyond the right edge stands in the last column.
    int cursorRow() const { return curY < 1 ? 1 : curY > screenRows ? screenRows : curY; }
    int cursorColumn() const { return curX < 1 ? 1 : curX > screenColumns ? screenColumns : curX; }

    // The text window; an invalid window is ignored.
    void window(int x1, int y1, int x2, int y2);
    // Cursor placement relative to the window; outside the window is ignored.
    void gotoXY(int x, int y);
    int whereX() const { return curX - winLeft + 1; }
    int whereY() const { return curY - winTop + 1; }

    void clrScr();   // clear the window with textAttr, cursor to its top-left
    void clrEol();   // clear from the cursor to the window's right edge

    // The text writer. With BottomRight::hold, a character written at column
    // 80 of row 25 lands in that cell with the window's right edge moved one
    // column further out for this one write: the screen does not scroll and
    // the cursor is left beyond the edge, so the next character wraps first.
    void writeChar(uint8_t c);
    void writeChar(uint8_t c, BottomRight corner) {
        if (corner == BottomRight::hold && atBottomRight())
            writeHeldCorner(c);
        else
            writeChar(c);
    }
    // writeChar of each of the n characters in turn, none of them a writer
    // control byte: the same cells, cursor, scrolling and generation count,
    // with the cells of each row written as one span.
    // `readable` is how many bytes from s on may be read (at least n): a
    // short run may be drawn with 8 bytes read at once.
    void writeRun(const uint8_t* s, size_t n, BottomRight corner = BottomRight::scroll, size_t readable = 0) {
        // The common run, drawn here: no text copy, all of it inside the
        // cursor's row short of the window's right edge (so no wrap), and
        // short of the bottom-right cell when that cell is held.
        if (echo == nullptr && n > 0 && n < 256 && curX <= screenColumns && curX + static_cast<int>(n) <= winRight &&
            (corner == BottomRight::scroll || whereY() != screenRows ||
             whereX() + static_cast<int>(n) < screenColumns)) {
            generation += n;
            Cell* at = &cells[curY - 1][curX - 1];
            if (n < 8 && readable >= 8 && at + 8 <= &cells[0][0] + screenRows * screenColumns)
                fillFewCells(at, s, n, textAttr);
            else
                fillCells(at, s, n, textAttr);
            curX += static_cast<int>(n);
            return;
        }
        writeSpans(s, n, corner);
    }
    void write(const char* s, int n);
    void write(const char* s);

    // Scrolls the window up one row, the new bottom row blank in textAttr.
    void scrollUp();

    uint8_t foreground() const { return textAttr & 0x0F; }

private:
    bool atBottomRight() const { return whereX() == screenColumns && whereY() == screenRows; }
    void writeHeldCorner(uint8_t c);
    // writeRun of any run: row by row, wrapping, scrolling, the held corner.
    void writeSpans(const uint8_t* s, size_t n, BottomRight corner);
    // The writer's move to the start of the next row, scrolling at the
    // window's bottom.
    void wrapRow();
};

extern LocalConsole console;
