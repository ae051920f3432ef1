/*
 * Reads one line from the local keyboard, echoing each accepted key as it edits the line, until
 * Enter.
 */
#include "sysop/line_input.h"

#include "sysop/console.h"

int consoleReadLine(Platform& p, Text& line, int capacity) {
    if (capacity > 255) capacity = 255;
    line = "";
    for (;;) {
        while (!p.localKeyPressed()) p.waitForInput(250);
        uint8_t key = p.localReadKey();
        // Left unread, the scan code would pass for a typed key: Alt-B's 48 would enter "0".
        if (key == 0) {  // extended key: take its scan code and ignore it
            p.localReadKey();
            continue;
        }
        if (key == 13) {
            console.writeChar(13);
            console.writeChar(10);
            return 0;
        }
        if (key == 8) {
            if (line.len > 0) {
                line.truncate(line.len - 1);
                // Backspace only moves the cursor, so a space blanks the cell.
                console.writeChar(8);
                console.writeChar(' ');
                console.writeChar(8);
            }
            continue;
        }
        if (key < 32 || line.len >= capacity) continue;
        line.append(static_cast<char>(key));
        console.writeChar(key);
    }
}
