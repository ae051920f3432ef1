// Message entry on the main screen; a confirmed posting goes to the store
// and the bulletin file at once.
#include "app/message_entry.h"

#include "app/store_file.h"
#include "door/door_state.h"
#include "input/key_input.h"
#include "input/status_bar.h"
#include "support/strings.h"
#include "term/ansi.h"
#include "term/pipe_codes.h"
#include "widgets/line_editor.h"

namespace {

constexpr uint8_t lineLength = 70;
constexpr uint8_t fieldColumn = 6;
constexpr uint8_t firstLineRow = 3;
constexpr uint8_t promptColumn = 28;
constexpr uint8_t promptRow = 15;

void writeAt(uint8_t column, uint8_t row, const Text& text) {
    gotoXY(column, row);
    writeCodes(text);
}

// The two menu lines become the entry's hint.
void showEntryHint() {
    setForeground(15);
    writeAt(promptColumn, promptRow, "     5 lines max.      ");
    writeAt(promptColumn, promptRow + 1, "    Blank to quit      ");
}

// Blanks the old message and the "Posted by" line.
void blankOldMessage() {
    for (uint8_t row = firstLineRow; row < firstLineRow + postingLines; ++row)
        writeAt(fieldColumn, row, repeatChar(' ', lineLength));
    writeAt(fieldColumn, 8, repeatChar(' ', 59));
    writeAt(fieldColumn, 9, repeatChar(' ', 59));
}

// Up to five lines; a blank one ends the entry early. Every line but the
// last one taken is redrawn on black with its colour codes applied.
void readLines(Text (&lines)[postingLines]) {
    for (int i = 0; i < postingLines; ++i) {
        uint8_t row = static_cast<uint8_t>(firstLineRow + i);
        gotoXY(fieldColumn, row);
        setForeground(15);
        setBackground(1);
        lines[i] = editLine(Text(), lineLength);
        if (lines[i].empty() || i == postingLines - 1) return;
        gotoXY(fieldColumn, row);
        setBackground(0);
        writeCodes(padRight(lines[i], lineLength));
    }
}

bool confirmed() {
    setBackground(0);
    setForeground(15);
    writeAt(promptColumn, promptRow, "   Are you sure? [N]   ");
    writeAt(promptColumn, promptRow + 1, repeatChar(' ', 23));
    const uint8_t key = readKey().byte;
    return key == 'y' || key == 'Y';
}

}  // namespace

bool enterMessage() {
    doorConfig.statusMessage = "Entering a new message";
    showStatusText();
    showEntryHint();
    blankOldMessage();

    Text lines[postingLines];
    readLines(lines);
    if (!confirmed()) return false;

    storePosting(lines, callerInfo.handle);
    return true;
}
