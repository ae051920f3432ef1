// Message entry on the main screen; a confirmed posting goes to the store
// and the bulletin file at once.
#include "app/message_entry.h"

#include "app/store_file.h"
#include "orvo/caller.h"
#include "orvo/input.h"
#include "orvo/output.h"
#include "orvo/text_tools.h"

namespace {

constexpr uint8_t lineLength = 70;
constexpr uint8_t fieldColumn = 6;
constexpr uint8_t firstLineRow = 3;
constexpr uint8_t promptColumn = 28;
constexpr uint8_t promptRow = 15;

void writeAt(uint8_t column, uint8_t row, const Text& text) {
    orvo::gotoXY(column, row);
    orvo::print(text.view());
}

// The two menu lines become the entry's hint.
void showEntryHint() {
    orvo::setForeground(15);
    writeAt(promptColumn, promptRow, "     5 lines max.      ");
    writeAt(promptColumn, promptRow + 1, "    Blank to quit      ");
}

// Blanks the old message and the "Posted by" line.
void blankOldMessage() {
    for (uint8_t row = firstLineRow; row < firstLineRow + postingLines; ++row)
        writeAt(fieldColumn, row, orvo::repeatChar(' ', lineLength));
    writeAt(fieldColumn, 8, orvo::repeatChar(' ', 59));
    writeAt(fieldColumn, 9, orvo::repeatChar(' ', 59));
}

// Up to five lines; a blank one ends the entry early. Every line but the
// last one taken is redrawn on black with its colour codes applied.
void readLines(Text (&lines)[postingLines]) {
    for (int i = 0; i < postingLines; ++i) {
        uint8_t row = static_cast<uint8_t>(firstLineRow + i);
        orvo::gotoXY(fieldColumn, row);
        orvo::setForeground(15);
        orvo::setBackground(1);
        lines[i] = orvo::editLine("", lineLength).view();
        if (lines[i].empty() || i == postingLines - 1) return;
        orvo::gotoXY(fieldColumn, row);
        orvo::setBackground(0);
        orvo::print(orvo::padRight(lines[i], lineLength).view());
    }
}

bool confirmed() {
    orvo::setBackground(0);
    orvo::setForeground(15);
    writeAt(promptColumn, promptRow, "   Are you sure? [N]   ");
    writeAt(promptColumn, promptRow + 1, orvo::repeatChar(' ', 23));
    const uint8_t key = orvo::readKey().byte;
    return key == 'y' || key == 'Y';
}

}  // namespace

bool enterMessage() {
    orvo::statusText("Entering a new message");
    showEntryHint();
    blankOldMessage();

    Text lines[postingLines];
    readLines(lines);
    if (!confirmed()) return false;

    storePosting(lines, Text(orvo::caller().handle));
    return true;
}
