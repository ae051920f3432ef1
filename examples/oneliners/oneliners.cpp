// The one-liners door: the newest ten lines callers left, each with its
// author, and a line of one's own to add.
#include "oneliner_store.h"
#include "orvo/orvo.h"

namespace {

// Ten lines from row 4 end at row 13, clear of the menu on row 16; a shownLines of 13 would run
// into it.
constexpr int listTop = 4;
constexpr int menuRow = 16;
constexpr int editRow = 19;

void drawMainScreen() {
    orvo::clearScreen();
    orvo::gotoXY(1, 1);
    orvo::print("|11  -=|15 One-Liners |11=-|08   the last words of this board's callers");
    OneLiner lines[shownLines];
    int n = newestOneLiners(lines);
    if (n == 0) {
        orvo::gotoXY(3, listTop);
        orvo::print("|07Nobody has left a line yet. Be the first!");
    }
    for (int i = 0; i < n; ++i) {
        orvo::gotoXY(3, listTop + i);
        orvo::setForeground(11);
        // Callers' text goes through printRaw with its colours set separately, since print is the
        // call given strings with bar codes.
        orvo::printRaw(lines[i].authorText());
        orvo::setForeground(8);
        orvo::printRaw(": ");
        orvo::setForeground(7);
        orvo::printRaw(lines[i].lineText());
    }
    orvo::gotoXY(28, menuRow);
}

void addLine() {
    orvo::gotoXY(3, editRow);
    orvo::print("|15Your line|08: |07");
    // lineMost also sizes the record's line field, so a line within this limit is stored uncut.
    orvo::Line line = orvo::editLine("", lineMost);
    addOneLiner(orvo::caller().handle, line.view());
}

void door() {
    static constexpr orvo::MenuItem items[] = {{"Add a one-liner", 'A'}, {"Quit", 'Q'}};
    for (;;) {
        // Drawn afresh on each pass, which rereads the store, so a line just added shows at once.
        drawMainScreen();
        orvo::statusText("Leave a line for the next caller");
        int chosen = orvo::menu(items);
        orvo::setBackground(0);
        // The result is compared as an index into items: 1 is Quit, and any other value leads to
        // addLine. Reordering items means changing this test.
        if (chosen == 1) break;
        addLine();
    }
    orvo::clearScreen();
    orvo::printLine("|07Returning to the board..");
}

}  // namespace

int main(int argc, char** argv) {
    orvo::DoorInfo info;
    info.name = "One-Liners";
    info.program = "oneliners";
    info.configFile = "oneliners.cfg";
    info.version = "1.0";
    info.summary = "A one-liners door: callers read the newest ten lines and may add one.\n";
    return orvo::runDoor(argc, argv, info, door);
}
