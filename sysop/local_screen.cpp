// The local screen emulator: a small ANSI interpreter drawing on the console.
//
// Sequences are read by the one control-sequence reader, whose state lives
// in `localScreen`, so a sequence may arrive split at any byte. Nothing here
// allocates. Runs of plain characters in a block are drawn straight into the
// cells.
#include "sysop/local_screen.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "sysop/block_text.h"
#include "sysop/console.h"
#include "sysop/rendition.h"

LocalScreenState localScreen;

namespace {

constexpr uint8_t esc = 27;
constexpr uint8_t tab = 9;
constexpr uint8_t formFeed = 12;

// The fixed bounds the moves clamp to before the window's own check.
constexpr int lastRow = 25;
constexpr int lastColumn = 80;

using Event = SequenceEvent;

// A parameter with 0 (or none) standing for 1.
int countOf(const ControlSequence& s) { return s.value(0, 1); }

void moveTo(int x, int y) { console.gotoXY(x, y); }

// Hands one byte to the text writer. A character written at column 80 of row
// 25 lands in the bottom-right cell without scrolling, as on the caller's
// terminal.
void drawByte(uint8_t b) { console.writeChar(b, BottomRight::hold); }

void nextTabStop() {
    int x = console.whereX();
    moveTo((x / 8 + 1) * 8, console.whereY());
}

// The attribute a colour change gives: each parameter in turn, an empty one
// standing for 0; none at all stand for 0 too, and the empty one after a
// last ";" does nothing.
uint8_t rendition(const ControlSequence& s, uint8_t attr) {
    if (s.count == 0) return applyRendition(attr, 0);
    const uint8_t n = s.endsInSeparator && !s.dropped ? static_cast<uint8_t>(s.count - 1) : s.count;
    for (uint8_t i = 0; i < n; ++i) attr = applyRendition(attr, s.param[i]);
    return attr;
}

// The cursor position of ESC [ row ; column H (or f): the first two
// parameters, an empty or missing one 0, then 0 standing for 1 and the
// bounds of 25 rows and 80 columns.
void placeCursor(const ControlSequence& s) {
    const int row = s.value(0, 1), column = s.value(1, 1);
    moveTo(column > lastColumn ? lastColumn : column, row > lastRow ? lastRow : row);
}

// Performs the action of a control sequence; those with a private marker
// or an intermediate byte, and unknown final bytes, do nothing.
void finishSequence(const ControlSequence& s) {
    if (s.marker != 0 || s.intermediate != 0) return;
    if (s.final == 'm') {  // the most frequent by far
        console.textAttr = rendition(s, console.textAttr);
        return;
    }
    int x = console.whereX(), y = console.whereY();
    switch (s.final) {
    case 'H':
    case 'f': placeCursor(s); return;
    case 'A': {
        int n = countOf(s);
        moveTo(x, y - n < 1 ? 1 : y - n);
        return;
    }
    case 'B': {
        int n = countOf(s);
        moveTo(x, y + n > lastRow ? lastRow : y + n);
        return;
    }
    case 'C': {
        int n = countOf(s);
        moveTo(x + n > lastColumn ? lastColumn : x + n, y);
        return;
    }
    case 'D': {
        int n = countOf(s);
        moveTo(x - n < 1 ? 1 : x - n, y);
        return;
    }
    case 'J': console.clrScr(); return;
    case 'K': console.clrEol(); return;
    case 's':
        localScreen.savedX = static_cast<uint8_t>(x);
        localScreen.savedY = static_cast<uint8_t>(y);
        return;
    case 'u':
        // Before any save both are 0, outside the window: the cursor stays.
        moveTo(localScreen.savedX, localScreen.savedY);
        return;
    default: return;
    }
}

// A byte outside any sequence: TAB and FF act here, the rest goes to the
// text writer (which acts on its own control bytes and draws the others).
void putText(uint8_t b) {
    switch (b) {
    case tab: nextTabStop(); return;
    case formFeed: console.clrScr(); return;
    default: drawByte(b); return;
    }
}

// A control byte inside a sequence acts as the caller's terminal acts on
// it, and the sequence goes on; the bytes drawn as glyphs in text are
// passed over there.
void putControl(uint8_t b) {
    if (b == tab || b == formFeed || isWriterControl(b)) putText(b);
}

}  // namespace

namespace {

// What the byte that made the reader's event does.
void act(SequenceEvent e, uint8_t byte) {
    switch (e) {
    case Event::pending: return;
    case Event::text:
    case Event::broken: putText(byte); return;
    case Event::control: putControl(byte); return;
    case Event::csi: finishSequence(localScreen.sequence); return;
    case Event::ss3:
    case Event::escape:
    case Event::ignored: return;  // dropped, none of it drawn
    }
}

}  // namespace

void drawLocalBlock(const uint8_t* bytes, size_t n) {
    size_t i = 0;
    while (i < n) {
        // Art's text, colour changes and cursor positions: drawn straight
        // into the cells as far as the block path goes.
        if (!localScreen.sequence.inSequence() && console.echo == nullptr) {
            i = drawBlockText(bytes, i, n);
            if (i == n) break;
        }
        if (localScreen.sequence.inSequence() || !blockText::plainBytes.plain[bytes[i]]) {
            // A sequence (art changes colours every few characters) is read
            // in one go from the block and acted on at its final byte.
            size_t taken = 0;
            const SequenceEvent e = controlSequenceRead(localScreen.sequence, bytes + i, n - i, taken);
            i += taken;
            act(e, bytes[i - 1]);
            continue;
        }
        const size_t end = blockText::plainRunEnd(bytes, i + 1, n);
        console.writeRun(bytes + i, end - i, BottomRight::hold);
        i = end;
    }
}

namespace {

LocalBacklogSource backlogSource = nullptr;
void* backlogSourceContext = nullptr;

// The source read again a window at a time: the stretches held come in
// the source's order, short ones one after another, so one read serves
// many of them.
struct SourceWindow {
    static constexpr size_t size = 64 * 1024;
    uint8_t bytes[size];
    uint64_t at = 0;
    size_t length = 0;
};
SourceWindow sourceWindow;

// What drawing the backlog calls between its pieces (drawLocalBacklogBetween),
// once for every drawnBetween bytes drawn, and the bytes drawn since.
void (*betweenPieces)() = nullptr;
constexpr size_t drawnBetween = 4 * 1024;
size_t drawnSince = 0;

void drawInPieces(const uint8_t* bytes, size_t n) {
    if (betweenPieces == nullptr) {
        drawLocalBlock(bytes, n);
        return;
    }
    while (n > 0) {
        const size_t room = drawnBetween - drawnSince;
        const size_t take = n < room ? n : room;
        drawLocalBlock(bytes, take);
        drawnSince += take;
        if (drawnSince == drawnBetween) {
            betweenPieces();
            drawnSince = 0;
        }
        bytes += take;
        n -= take;
    }
}

// A stretch of the source, read again and drawn; what cannot be read any
// more (the file cut short meanwhile) is left out.
void drawFromSource(uint64_t at, size_t n) {
    assert(backlogSource != nullptr);  // stretches are held only while a source is set
    SourceWindow& w = sourceWindow;
    while (n > 0 && backlogSource != nullptr) {
        if (at < w.at || at >= w.at + w.length) {
            w.at = at;
            w.length = backlogSource(backlogSourceContext, at, w.bytes, SourceWindow::size);
            if (w.length == 0) return;
        }
        const size_t offset = static_cast<size_t>(at - w.at);
        const size_t take = n < w.length - offset ? n : w.length - offset;
        drawInPieces(w.bytes + offset, take);
        at += take;
        n -= take;
    }
}

void drawPiece(const localBacklog::Piece& piece) {
    switch (piece.kind) {
    case localBacklog::Kind::attribute: console.textAttr = piece.attr; return;
    case localBacklog::Kind::bytes: drawInPieces(localBacklog::bytesOf(piece), piece.n); break;
    case localBacklog::Kind::source: drawFromSource(piece.at, piece.n); break;
    }
    if (piece.attrAfter) console.textAttr = piece.attr;
}

}  // namespace

void drawLocalBacklogNow() { localBacklog::takeAll(drawPiece); }

void drawLocalBacklogBetween(void (*between)()) {
    if (!localBacklogHeld()) return;
    betweenPieces = between;
    drawnSince = 0;
    drawLocalBacklogNow();
    betweenPieces = nullptr;
}

void setLocalBacklogSource(LocalBacklogSource source, void* context) {
    drawLocalBacklog();
    backlogSource = source;
    backlogSourceContext = context;
    sourceWindow.length = 0;
}

void deferLocalBlock(const uint8_t* bytes, size_t n) {
    if (localBacklog::holdBytes(bytes, n)) return;
    drawLocalBacklogNow();
    if (!localBacklog::holdBytes(bytes, n)) drawLocalBlock(bytes, n);  // more than the store holds
}

void deferLocalSourceWhenFull(uint64_t at, size_t n) {
    drawLocalBacklogNow();
    if (!localBacklog::holdSource(at, n)) drawFromSource(at, n);
}

void localPutBlock(const uint8_t* bytes, size_t n) {
    drawLocalBacklog();
    drawLocalBlock(bytes, n);
}

void localPut(uint8_t byte) {
    drawLocalBacklog();
    if (!localScreen.sequence.inSequence() && byte != esc) {
        putText(byte);  // outside a sequence the reader would only say so
        return;
    }
    act(controlSequenceFeed(localScreen.sequence, byte), byte);
}

void resetLocalScreen() { localScreen = LocalScreenState{}; }
