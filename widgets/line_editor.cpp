// The single-line editor. It draws and edits a field that starts where the
// cursor stands, and sends only relative cursor moves and cursor save/restore
// pairs, so both screens follow the field wherever it was placed. Typed bytes
// go out through writeRaw: colour codes are echoed as typed.
#include "widgets/line_editor.h"

#include "input/key_input.h"
#include "support/key_codes.h"
#include "term/ansi.h"
#include "term/output.h"

namespace {


bool printable(uint8_t key) { return (key >= 32 && key <= 126) || (key >= 128 && key <= 254); }

// The editing state of one call. pos is 1 to length + 1; the screen cursor
// stands on the field column that pos names.
struct Field {
    Text text;
    int pos = 1;
    int maxLength = 0;

    int length() const { return text.length(); }

    // The text from position p to its end.
    Text tail(int p) const {
        Text t;
        if (p <= length()) t.assign(text.chars() + p - 1, static_cast<std::size_t>(length() - p + 1));
        return t;
    }

    void removeAt(int p) {
        Text rest = tail(p + 1);
        text.truncate(p - 1);
        text.append(rest);
    }

    void insertAt(int p, uint8_t c) {
        Text rest = tail(p);
        text.truncate(p - 1);
        text.append(static_cast<char>(c));
        text.append(rest);
    }
};

void writeSpaces(int n) {
    for (int i = 0; i < n; ++i) writeRawByte(' ');
}

void moveLeft(Field& f) {
    if (f.pos <= 1) return;
    --f.pos;
    cursorLeft(1);
}

void moveRight(Field& f) {
    if (f.pos > f.length()) return;
    ++f.pos;
    cursorRight(1);
}

void moveHome(Field& f) {
    cursorLeft(static_cast<uint8_t>(f.pos - 1));
    f.pos = 1;
}

void moveEnd(Field& f) {
    cursorRight(static_cast<uint8_t>(f.length() - f.pos + 1));
    f.pos = f.length() + 1;
}

// Removes the character under the cursor and redraws the rest of the line.
// The blank that covers the old last character is written only where it
// falls inside the field: with a full text and the cursor behind it there is
// nothing to remove and the column after the field is not the editor's.
void deleteUnder(Field& f) {
    if (f.pos <= f.length()) f.removeAt(f.pos);
    saveCursor();
    writeRaw(f.tail(f.pos));
    if (f.length() < f.maxLength) writeRawByte(' ');
    restoreCursor();
}

void backspace(Field& f) {
    if (f.pos <= 1) return;
    f.removeAt(f.pos - 1);
    --f.pos;
    writeRawByte(keyBackspace);
    writeRawByte(' ');
    writeRawByte(keyBackspace);
    saveCursor();
    if (f.pos != f.maxLength) {
        writeRaw(f.tail(f.pos));
        writeRawByte(' ');
    }
    restoreCursor();
}

// Typing always inserts; a character for a full field is dropped.
void insertChar(Field& f, uint8_t c) {
    if (f.length() >= f.maxLength) return;
    f.insertAt(f.pos, c);
    ++f.pos;
    writeRawByte(c);
    if (f.pos != f.length() + 1) {
        saveCursor();
        writeRaw(f.tail(f.pos));
        restoreCursor();
    }
}

void clearField(Field& f) {
    cursorLeft(static_cast<uint8_t>(f.pos - 1));
    f.text = Text();
    f.pos = 1;
    saveCursor();
    writeSpaces(f.maxLength);
    restoreCursor();
}

// One key: a navigation key moves or deletes, any other acts by its byte.
void handleKey(Field& f, Key key) {
    switch (key.nav) {
    case NavKey::left: return moveLeft(f);
    case NavKey::right: return moveRight(f);
    case NavKey::del: return deleteUnder(f);
    case NavKey::home: return moveHome(f);
    case NavKey::end: return moveEnd(f);
    case NavKey::up:
    case NavKey::down:
    case NavKey::none: break;
    }
    if (key.byte == keyBackspace) return backspace(f);
    if (key.byte == keyCtrlY) return clearField(f);
    if (printable(key.byte)) return insertChar(f, key.byte);
}

}  // namespace

Text editLine(const Text& initial, uint8_t maxLength) {
    Field f;
    f.maxLength = maxLength;
    f.text = initial;
    f.text.truncate(maxLength);

    saveCursor();
    writeSpaces(maxLength);
    restoreCursor();
    writeRaw(f.text);
    f.pos = f.length() + 1;

    Key key;
    for (;;) {
        key = readKey();
        if (key.byte == keyEnter || key.byte == keyEscape) break;
        handleKey(f, key);
    }
    newLine();
    return key.byte == keyEscape ? initial : f.text;
}
