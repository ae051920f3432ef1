#include "sysop/view_layout.h"

#include <cstdio>

#include "sysop/console.h"

ViewLayout ViewLayout::forTerminal(int rows, int columns) {
    ViewLayout v;
    v.terminalRows = rows < 1 ? 1 : rows;
    v.terminalColumns = columns < 1 ? 1 : columns;
    v.columns = v.terminalColumns < screenColumns ? v.terminalColumns : screenColumns;
    const bool fits = v.terminalRows >= screenRows && v.terminalColumns >= screenColumns;
    if (fits) return v;
    if (v.terminalRows > screenRows) {  // only too narrow: the notice goes below the screen
        v.noticeRow = screenRows + 1;
        return v;
    }
    if (v.terminalRows == screenRows) {  // too narrow at 25 rows: the notice takes the row above the bar
        v.topRows = screenRows - statusBarRows - 1;
        v.noticeRow = screenRows - statusBarRows;
        return v;
    }
    // Fewer rows: the status bar at the bottom, the notice above it.
    const int bar = v.terminalRows < statusBarRows ? v.terminalRows : statusBarRows;
    v.statusRow = v.terminalRows - bar + 1;
    v.noticeRow = v.terminalRows > statusBarRows ? v.statusRow - 1 : 0;
    v.topRows = v.noticeRow > 1 ? v.noticeRow - 1 : 0;
    return v;
}

int ViewLayout::terminalRowOf(int consoleRow) const {
    if (consoleRow < 1 || consoleRow > screenRows) return 0;
    const int firstStatus = screenRows - statusBarRows + 1;
    if (consoleRow >= firstStatus) {
        if (statusRow == 0) return 0;
        if (topRows == screenRows) return consoleRow;  // the whole screen is shown as it is
        int t = statusRow + (consoleRow - firstStatus);
        return t <= terminalRows ? t : 0;
    }
    return consoleRow <= topRows ? consoleRow : 0;
}

int ViewLayout::lastRow() const {
    int last = topRows == screenRows ? screenRows : terminalRows;
    if (noticeRow > last) last = noticeRow;
    return last;
}

int ViewLayout::noticeText(char* out, int room) const {
    if (noticeRow == 0 || room <= 0) return 0;
    int n = std::snprintf(out, static_cast<std::size_t>(room), " The sysop's view needs 80x25; this terminal is %dx%d. ",
                          terminalColumns, terminalRows);
    if (n < 0) n = 0;
    if (n > room - 1) n = room - 1;
    if (n > terminalColumns) n = terminalColumns;
    return n;
}
