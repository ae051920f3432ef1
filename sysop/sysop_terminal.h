// SysopView: the local console drawn on the sysop's terminal.
//
// The 80x25 cell buffer goes to the terminal's top-left corner: colours as
// ANSI SGR, each CP437 byte as its UTF-8 glyph (control bytes as their PC
// glyphs too, so no byte of a caller or a file acts on the terminal). A
// shadow copy of what the terminal shows makes a redraw send only the cells
// that changed, and the console's generation count skips the compare when
// nothing did. Output is collected in a fixed buffer and written in large
// pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sysop/console.h"
#include "sysop/view_layout.h"

class SysopView {
public:
    // Takes the terminal over: autowrap off, colours reset, screen cleared.
    void begin(int fd, const LocalConsole& screen = console);
    // Sends what changed since the last draw, then the cursor. A watcher
    // draws its copy of the door's screen; the door draws the console.
    void draw(int fd, const LocalConsole& screen = console);
    // The terminal's size changed (or is known now): the next draw starts
    // over on a cleared terminal.
    void resize(int rows, int columns);
    const ViewLayout& layout() const { return layout_; }
    // Leaves the terminal usable: colours reset, autowrap and cursor back on,
    // the cursor on the row below the screen's last line of text (the status
    // bar below it cleared), so the last lines stay readable above what the
    // shell writes next.
    void end(int fd, const LocalConsole& screen = console);

    // The ANSI SGR sequence of a PC attribute byte ("\x1b[0;...m"); returns its length.
    static int sgrOf(uint8_t attr, char* out);

private:
    void put(const char* s, std::size_t n);
    void put(const char* s);
    void moveTo(int row, int col);  // 1-based
    void flush(int fd);
    void drawCells(int fd, const LocalConsole& screen);
    void drawCursor(const LocalConsole& screen);
    void drawNotice();

    ViewLayout layout_;
    bool cleared_ = true;  // the terminal holds nothing of an earlier layout
    Cell shadow_[screenRows][screenColumns] = {};
    bool shadowValid_ = false;
    uint64_t drawnGeneration_ = 0;
    unsigned drawnBells_ = 0;
    int termRow_ = 0, termCol_ = 0;  // where the terminal's cursor is; 0 = not known
    int termAttr_ = -1;
    int cursorVisible_ = -1;
    char out_[16384];
    std::size_t n_ = 0;
};
