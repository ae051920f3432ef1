// VtermScreen: the caller's screen as a real terminal emulator (libvterm)
// shows it, for golden-screen tests.
//
// Feed it the bytes the caller received (CP437, as the door sends them); it
// converts them to UTF-8 and runs them through libvterm in UTF-8 mode. Where
// libvterm is no ANSI-BBS terminal the wrapper acts as one: ESC[s / ESC[u save
// and restore the cursor, ESC[2J also homes it, and FF clears and homes.
// Sequences may be fed split at any byte.
//
// As a VT terminal (Kind::vt: xterm, tmux, screen) it keeps libvterm's own
// ESC[2J, which clears without moving the cursor, and FF, which is a line
// feed; ESC[s / ESC[u still save and restore (those terminals have them).
// Kind::vtUtf8 is the same terminal taking UTF-8: bytes go through as they
// are, without the CP437 conversion.
//
// With Defaults::light the terminal's own colours are black on white, as
// stock xterm's and many desktop terminals' are: a cell in them reads as
// foreground 0 or background 7, so it differs from the local screen's grey on
// black, and defaultCells() lists every such cell.
//
// Rows and columns count from 1. Colours come back as PC attributes
// (foreground bits 0-3, background bits 4-6, blink bit 7), so a screen can be
// compared cell by cell with the local console.
//
// Differences by design between an ANSI terminal and the door's local screen,
// which tests must avoid or state:
// - libvterm defers the wrap after column 80 until the next character; the
//   local console wraps at once, so a CR LF after a full 80-column line moves
//   one row further on the local screen.
// - TAB goes to the VT stops 9, 17, ...; the local screen stops at 8, 16, ...
// - ESC[J and ESC[0J clear to the end of the screen; the local screen clears
//   it all. Bytes 1-31 and 127 are controls to libvterm, glyphs locally.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

// UTF-8 form of CP437 text: bytes 0-127 stay as they are (controls included),
// 128-255 become their glyphs.
std::string cp437ToUtf8(std::string_view bytes);

class VtermScreen {
public:
    enum class Kind { ansiBbs, vt, vtUtf8 };
    enum class Defaults { dark, light };

    explicit VtermScreen(int rows = 25, int columns = 80, Kind kind = Kind::ansiBbs,
                         Defaults defaults = Defaults::dark);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    // Feeds text that is already UTF-8 (the sysop's terminal view) straight
    // to libvterm, without the CP437 conversion and the ANSI-BBS handling.
    void feedUtf8(std::string_view utf8) { write(utf8); }

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Row r as CP437 bytes (or UTF-8), trailing blanks trimmed unless kept.
    std::string rowText(int r, bool keepTrailing = false) const;
    std::string rowUtf8(int r) const;
    // The CP437 character and PC attribute of the cell at column c, row r.
    uint8_t charAt(int c, int r) const;
    uint8_t attrAt(int c, int r) const;
    // Cursor position; with a deferred wrap pending it is still on column 80.
    int cursorX() const;
    int cursorY() const;

    // Compares rows firstRow..lastRow with the local console's cells. Blank
    // cells compare by background only (their foreground does not show).
    // Returns "" when they agree, else a readable list of the rows that
    // differ with both versions and the first differing cell of each.
    std::string diffAgainstConsole(int firstRow = 1, int lastRow = 25) const;
    // The cells of rows firstRow..lastRow in the terminal's own colours: its
    // background anywhere, its foreground under a glyph. "" when none is;
    // else the count and the first of them.
    std::string defaultCells(int firstRow = 1, int lastRow = 25) const;

private:
    void write(std::string_view utf8);
    void finishSequence();
    void put(uint8_t byte);
    void writeByte(uint8_t byte);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_, columns_;
    Kind kind_;
    bool light_;
    // The wrapper's own view of the byte stream: 0 text, 1 after ESC,
    // 2 inside ESC [ (the sequence so far held back in pending_).
    int state_ = 0;
    std::string pending_;
    bool saved_ = false;
    int savedRow_ = 0, savedCol_ = 0;
};
