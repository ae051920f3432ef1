// ViewLayout: where the 80x25 local screen goes on a sysop's terminal of any
// size.
//
// At 80x25 and larger the screen sits at the top left, one terminal row per
// console row. On a terminal with fewer rows the status bar (the console's
// last two rows) keeps the terminal's bottom rows, a notice line above it
// says the view needs 80x25, and the console's top rows fill what is left.
// A terminal narrower than 80 columns shows the left part of each row and
// the notice too (on the row below the screen when there is one).
#pragma once

constexpr int statusBarRows = 2;

struct ViewLayout {
    int terminalRows = 25, terminalColumns = 80;
    int topRows = 25;     // console rows 1..topRows go to terminal rows 1..topRows
    int statusRow = 24;   // terminal row of the console's first status row; 0 when not shown
    int noticeRow = 0;    // terminal row of the notice; 0 when the screen fits
    int columns = 80;     // console columns shown

    static ViewLayout forTerminal(int rows, int columns);

    // The terminal row of a console row (from 1); 0 when it is not shown.
    int terminalRowOf(int consoleRow) const;
    // The terminal row below the last one drawn (where the shell goes on).
    int lastRow() const;
    // The notice's text for this terminal, cut to its width; returns its length.
    int noticeText(char* out, int room) const;
};
