/*
 * Turns the byte stream a caller receives into a libvterm screen and reads that screen back as
 * CP437 characters and PC attributes. Bytes from feed go one by one through put, which holds back
 * ESC [ sequences for finishSequence and hands text to writeByte for conversion; feedUtf8 skips
 * that path. The parser state lives in the object between calls, so a sequence may end in a later
 * feed. Reading runs the other way: charAt and attrAt translate one cell, and the row texts and
 * the console comparison are built on them.
 */
#include "tests/harness/vterm_screen.h"

#include <iconv.h>
#include <vterm.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include "sysop/console.h"

namespace {

// CP437 byte -> Unicode code point and UTF-8 text, built once with iconv.
struct Cp437Table {
    std::array<uint32_t, 256> codePoint{};
    std::array<std::string, 256> utf8;

    Cp437Table() {
        iconv_t cd = iconv_open("UTF-32LE", "CP437");
        iconv_t cd8 = iconv_open("UTF-8", "CP437");
        if (cd == reinterpret_cast<iconv_t>(-1) || cd8 == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv has no CP437");
        for (int b = 0; b < 256; ++b) {
            if (b < 128) {
                codePoint[b] = static_cast<uint32_t>(b);
                utf8[b] = std::string(1, static_cast<char>(b));
                continue;
            }
            char in = static_cast<char>(b);
            unsigned char out[8] = {};
            char* ip = &in;
            char* op = reinterpret_cast<char*>(out);
            size_t il = 1, ol = sizeof out;
            iconv(cd, &ip, &il, &op, &ol);
            // UTF-32LE gives the low byte first: 0xDB becomes 88 25 00 00, put together as 0x2588,
            // the full block.
            codePoint[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
            char out8[8];
            // iconv moved the pointers and counted the lengths down, so they are set again for the
            // second conversion.
            ip = &in;
            il = 1;
            op = out8;
            ol = sizeof out8;
            iconv(cd8, &ip, &il, &op, &ol);
            // ol is now the room left over: the full block takes three bytes, leaving 5 of 8.
            utf8[b] = std::string(out8, sizeof out8 - ol);
        }
        iconv_close(cd);
        iconv_close(cd8);
    }

    // The CP437 byte showing code point u, '?' when there is none.
    uint8_t byteOf(uint32_t u) const {
        // An empty cell holds 0 in libvterm and reads as a blank.
        if (u == 0) return ' ';
        if (u < 128) return static_cast<uint8_t>(u);
        for (int b = 128; b < 256; ++b)
            if (codePoint[b] == u) return static_cast<uint8_t>(b);
        return '?';
    }
};

const Cp437Table& cp437() {
    // Built at the first call and shared by all screens; if the constructor throws, the next call
    // tries again.
    static const Cp437Table table;
    return table;
}

// PC colour number for each ANSI colour 0..7.
constexpr uint8_t pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The terminal's own colours as PC colours: grey on black, or black on white
// for a light terminal.
uint8_t pcForeground(const VTermScreenCell& cell, bool light) {
    if (light && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return cell.attrs.bold ? 8 : 0;
    // A default or RGB colour has no palette index and counts as light grey, 7.
    int idx = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg) ? 7 : cell.fg.indexed.idx;
    uint8_t pc = pcOfAnsi[idx & 7];
    // Bold and the bright colours 8 to 15 both set the intensity bit: index 9 gives 4 from the
    // table, then 12.
    if (cell.attrs.bold || (idx >= 8 && idx < 16)) pc |= 8;
    return pc;
}

// Yields only 0 to 7, as the attribute has three background bits: the bright index 12 comes out as
// 1, like plain 4.
uint8_t pcBackground(const VTermScreenCell& cell, bool light) {
    if (light && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return 7;
    int idx = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg) ? 0 : cell.bg.indexed.idx;
    return pcOfAnsi[idx & 7];
}

// libvterm answers queries such as a cursor position request through this callback; the replies
// are dropped.
void ignoreOutput(const char*, size_t, void*) {}

std::string hex(uint8_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

std::string shown(uint8_t ch) {
    if (ch >= 32 && ch < 127) return std::string("'") + static_cast<char>(ch) + "'";
    return "#" + hex(ch);
}

}  // namespace

std::string cp437ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) out += cp437().utf8[b];
    return out;
}

VtermScreen::VtermScreen(int rows, int columns, Kind kind, Defaults defaults)
    : rows_(rows), columns_(columns), kind_(kind), light_(defaults == Defaults::light) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, ignoreOutput, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    if (light_) {
        VTermColor black, white;
        vterm_color_rgb(&black, 0, 0, 0);
        vterm_color_rgb(&white, 255, 255, 255);
        vterm_state_set_default_colors(vterm_obtain_state(vt_), &black, &white);
    }
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::write(std::string_view utf8) { vterm_input_write(vt_, utf8.data(), utf8.size()); }

void VtermScreen::writeByte(uint8_t b) {
    if (kind_ == Kind::vtUtf8) {
        // One byte may be only part of a character; libvterm joins it with the bytes of the next
        // writes.
        const char c = static_cast<char>(b);
        write(std::string_view(&c, 1));
    } else {
        write(cp437().utf8[b]);
    }
}

void VtermScreen::feed(std::string_view bytes) {
    for (unsigned char b : bytes) put(b);
}

// Tracks ESC [ sequences so the ones libvterm does not treat as an ANSI-BBS
// terminal does can be acted on here; everything else goes through as it is.
void VtermScreen::put(uint8_t b) {
    switch (state_) {
    case 1:
        if (b == '[') {
            pending_ = "\x1b[";
            state_ = 2;
            return;
        }
        state_ = 0;
        write("\x1b");
        writeByte(b);
        return;
    case 2:
        if (b >= 0x20 && b <= 0x3F) {
            pending_ += static_cast<char>(b);
            return;
        }
        if (b >= 0x40 && b <= 0x7E) {
            pending_ += static_cast<char>(b);
            finishSequence();
            return;
        }
        write(pending_);  // a control or a high byte inside the sequence
        pending_.clear();
        state_ = 0;
        // The byte is then handled as text below, so an ESC that breaks off a sequence starts a
        // new one.
        break;
    default: break;
    }
    if (b == 27) {
        state_ = 1;
    } else if (b == 12 && kind_ == Kind::ansiBbs) {
        write("\x1b[2J\x1b[H");
    } else {
        writeByte(b);
    }
}

void VtermScreen::finishSequence() {
    state_ = 0;
    std::string seq;
    seq.swap(pending_);
    char final = seq.back();
    // A sequence has at least ESC, [ and the final byte. Size 3 means no parameters; otherwise the
    // third byte must be a digit, colon or semicolon, so private forms such as ESC [ ? 1 s pass
    // through to libvterm.
    bool plain = seq.size() == 3 || (seq[2] >= '0' && seq[2] <= ';');
    if (plain && final == 's') {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        saved_ = true;
        savedRow_ = pos.row;
        savedCol_ = pos.col;
        return;
    }
    if (plain && final == 'u') {
        // Without a saved position the sequence is swallowed and the cursor stays.
        if (!saved_) return;
        // libvterm counts from 0 and the sequence from 1: saved row 4, column 9 is sent as ESC [ 5
        // ; 10 H.
        write("\x1b[" + std::to_string(savedRow_ + 1) + ";" + std::to_string(savedCol_ + 1) + "H");
        return;
    }
    write(seq);
    if (plain && final == 'J' && seq == "\x1b[2J" && kind_ == Kind::ansiBbs) write("\x1b[H");
}

uint8_t VtermScreen::charAt(int c, int r) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    return cp437().byteOf(cell.chars[0]);
}

// Yellow in bold (ANSI 3) on blue (ANSI 4) becomes 14 and 1, so 0x1E, or 0x9E when it blinks.
uint8_t VtermScreen::attrAt(int c, int r) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    uint8_t fg = pcForeground(cell, light_), bg = pcBackground(cell, light_);
    if (cell.attrs.reverse) {
        // The foreground loses its intensity bit, as it moves into the three background bits; grey
        // on black, 0x07, reverses to 0x70.
        uint8_t t = fg & 7;
        fg = bg;
        bg = t;
    }
    return static_cast<uint8_t>(fg | (bg << 4) | (cell.attrs.blink ? 0x80 : 0));
}

std::string VtermScreen::rowText(int r, bool keepTrailing) const {
    std::string s;
    for (int c = 1; c <= columns_; ++c) s += static_cast<char>(charAt(c, r));
    if (!keepTrailing)
        while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string VtermScreen::rowUtf8(int r) const { return cp437ToUtf8(rowText(r)); }

int VtermScreen::cursorX() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

int VtermScreen::cursorY() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

std::string VtermScreen::diffAgainstConsole(int firstRow, int lastRow) const {
    std::string out;
    for (int r = firstRow; r <= lastRow; ++r) {
        int firstDiff = 0;
        for (int c = 1; c <= columns_ && c <= screenColumns && !firstDiff; ++c) {
            const Cell& local = console.cells[r - 1][c - 1];
            uint8_t ch = charAt(c, r), attr = attrAt(c, r);
            bool blank = local.ch == ' ' && ch == ' ';
            // Two blanks match on background bits alone: 0x1E and 0x17 agree, both on 1. Blink is
            // ignored there too.
            bool same = blank ? ((local.attr >> 4) & 7) == ((attr >> 4) & 7) : local.ch == ch && local.attr == attr;
            if (!same) firstDiff = c;
        }
        if (!firstDiff) continue;
        std::string localRow;
        for (int c = 1; c <= screenColumns; ++c) localRow += static_cast<char>(console.cells[r - 1][c - 1].ch);
        while (!localRow.empty() && localRow.back() == ' ') localRow.pop_back();
        const Cell& local = console.cells[r - 1][firstDiff - 1];
        out += "row " + std::to_string(r) + " differs at column " + std::to_string(firstDiff) + ": local " +
               shown(local.ch) + " attr " + hex(local.attr) + ", terminal " + shown(charAt(firstDiff, r)) +
               " attr " + hex(attrAt(firstDiff, r)) + "\n";
        out += "  local:    |" + cp437ToUtf8(localRow) + "|\n";
        out += "  terminal: |" + rowUtf8(r) + "|\n";
    }
    return out;
}

std::string VtermScreen::defaultCells(int firstRow, int lastRow) const {
    int count = 0;
    std::string first;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = 1; c <= columns_; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
            const bool glyph = cell.chars[0] != 0 && cell.chars[0] != ' ';
            const bool inDefaults = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || (glyph && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
            if (!inDefaults) continue;
            // Only the first such cell is described; later ones just add to the count.
            if (count++ == 0)
                first = "row " + std::to_string(r) + " column " + std::to_string(c) + " " + shown(charAt(c, r)) +
                        (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? " on the terminal's background" : " in its foreground");
        }
    return count == 0 ? "" : std::to_string(count) + " cells in the terminal's own colours, the first at " + first;
}
