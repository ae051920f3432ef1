#include "input/status_bar.h"

#include "door/door_state.h"
#include "sysop/console.h"
#include "support/strings.h"

namespace {

constexpr char verticalLine = '\xB3';

// Local console colours only: the bar is never sent to the caller, so these
// change the console attribute and nothing else.
void localForeground(uint8_t colour) {
    console.textAttr = static_cast<uint8_t>((console.textAttr & 0x70) | (colour & 0x0F));
}

void localBackground(uint8_t colour) {
    console.textAttr = static_cast<uint8_t>((console.textAttr & 0x8F) | ((colour & 0x07) << 4));
}

// Keeps the console attribute of the code around a drawing and puts it back
// when the drawing is done, so later local output goes on in its own colours.
// The whole byte is restored, the blink bit included, so the local screen
// keeps showing what the caller's screen shows.
class SavedColours {
public:
    SavedColours() : attr_(console.textAttr) {}
    ~SavedColours() { console.textAttr = attr_; }
    SavedColours(const SavedColours&) = delete;
    SavedColours& operator=(const SavedColours&) = delete;

private:
    uint8_t attr_;
};

void put(uint8_t column, uint8_t row, const Text& text, uint8_t foreground) {
    localForeground(foreground);
    writeVideo(column, row, text);
}

void drawStatusRow() {
    const DoorConfig& c = doorConfig;
    writeVideo(1, 24, repeatChar(' ', 80));
    put(1, 24, " [", c.statusBracketColour);
    put(3, 24, "u", c.statusValueColour);
    put(4, 24, "ser ", c.statusLabelColour);
    put(8, 24, "s", c.statusValueColour);
    put(9, 24, "tatus", c.statusLabelColour);
    put(14, 24, "] ", c.statusBracketColour);
    put(16, 24, c.statusMessage, c.statusValueColour);
}

void drawCallerRow(int16_t minutes) {
    const DoorConfig& c = doorConfig;
    put(1, 25, repeatChar(' ', 80), c.statusValueColour);
    put(1, 25, centerOnScreen(c.doorName), c.statusValueColour);
    put(1, 25, " [    ]", c.statusBracketColour);
    Text timeBox("[    ]      ");
    timeBox += verticalLine;
    timeBox += ' ';
    put(53, 25, timeBox, c.statusBracketColour);
    put(3, 25, "u", c.statusValueColour);
    put(4, 25, "ser", c.statusLabelColour);
    put(54, 25, "t", c.statusValueColour);
    put(55, 25, "ime", c.statusLabelColour);
    put(67, 25, "a", c.statusValueColour);
    put(68, 25, "lt", c.statusLabelColour);
    put(70, 25, "-", c.statusBracketColour);
    put(71, 25, "z ", c.statusValueColour);
    put(73, 25, "/", c.statusBracketColour);
    put(75, 25, "h", c.statusValueColour);
    put(76, 25, "elp  ", c.statusLabelColour);
    put(9, 25, callerInfo.realName, c.statusValueColour);
    put(60, 25, numberToText(minutes), c.statusValueColour);
}

}  // namespace

void writeVideo(uint8_t column, uint8_t row, const Text& text) {
    if (text.empty() || column < 1 || column > screenColumns || row < 1 || row > screenRows) return;
    int n = text.length();
    int room = screenColumns + 1 - column;  // never wraps onto the next row
    if (n > room) n = room;
    Cell* cell = &console.cells[row - 1][column - 1];
    for (int i = 0; i < n; ++i) cell[i] = Cell{text.data[i], console.textAttr};
    ++console.generation;
}

void hideVideoCursor() { console.setCursorShape(0xFF, 0xFF); }

void showVideoCursor() { console.setCursorShape(0x06, 0x07); }

void drawStatusBar(int16_t minutes) {
    hideVideoCursor();
    const int x = console.whereX();
    const int y = console.whereY();
    {
        SavedColours saved;
        localBackground(doorConfig.statusBackColour);
        drawStatusRow();
        drawCallerRow(minutes);
        console.window(1, 1, 80, 23);
    }
    // The window keeps its top-left corner, so this is the same screen cell.
    console.gotoXY(x, y);
    showVideoCursor();
}

void drawKeyHelp() {
    sessionState.keyHelpShown = true;
    SavedColours saved;
    localBackground(doorConfig.statusBackColour);
    localForeground(doorConfig.statusLabelColour);
    Text line("  alt-c / chat  ");
    line += verticalLine;
    line += "  alt-h / hangup  ";
    line += verticalLine;
    line += "  alt-k / kick  ";
    line += verticalLine;
    line += "  alt-z / return ";
    writeVideo(1, 25, fitToWidth(line, 79));  // column 80 keeps what it had
}

void showStatusText() {
    SavedColours saved;
    localForeground(doorConfig.statusLabelColour);
    localBackground(doorConfig.statusBackColour);
    doorConfig.statusMessage = fitToWidth(doorConfig.statusMessage, 60);
    writeVideo(16, 24, doorConfig.statusMessage);
}

void refreshStatusBar(int16_t minutes) {
    SavedColours saved;
    localBackground(doorConfig.statusBackColour);
    localForeground(doorConfig.statusLabelColour);
    writeVideo(16, 24, repeatChar(' ', 64));
    writeVideo(16, 24, doorConfig.statusMessage);
    localForeground(doorConfig.statusValueColour);
    writeVideo(60, 25, fitToWidth(numberToText(minutes), 4));
}
