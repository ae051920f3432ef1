// Chat reads its keys through readKey, which opens chat on the sysop's Alt-C
// and inside chat only ends it: the recursion is one level deep at most.
#include "input/chat_mode.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "door/door_state.h"
#include "input/key_input.h"
#include "support/key_codes.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"
#include "term/ansi.h"
#include "term/output.h"
#include "term/pipe_codes.h"
#include "term/screen_repaint.h"

namespace {

constexpr uint8_t keyFormFeed = 12;

// The screen the caller was on when chat began (the window's cells, the
// cursor, the colours): chat draws over it and both ends get it back.
struct ScreenUnderChat {
    Cell cells[screenRows][screenColumns];
    uint8_t x = 1, y = 1;
    uint8_t attr = 7;
};
ScreenUnderChat underChat;

void keepScreen() {
    std::memcpy(static_cast<void*>(underChat.cells), console.cells, sizeof underChat.cells);
    underChat.x = static_cast<uint8_t>(console.whereX());
    underChat.y = static_cast<uint8_t>(console.whereY());
    underChat.attr = currentAttribute();
}

// The window's rows back in the console, then the caller's screen drawn
// again from it; the cursor and colours as they were on both.
void giveScreenBack() {
    for (int row = console.winTop; row <= console.winBottom; ++row)
        std::memcpy(static_cast<void*>(console.cells[row - 1]), underChat.cells[row - 1], sizeof console.cells[0]);
    ++console.generation;
    gotoXY(underChat.x, underChat.y);
    setAttribute(underChat.attr);
    repaintCallerScreen();
}

int windowRows() { return console.winBottom - console.winTop + 1; }

// The start of the next chat line, cleared, on both screens alike. At the
// window's bottom row the local window scrolls there, while the caller's
// terminal would only scroll at its own last row: the caller's whole screen
// is scrolled one row from its last row instead, and the cursor put back on
// the window's bottom row.
void chatNewLine() {
    if (console.whereY() >= windowRows()) {
        char scroll[24];
        const int n = std::snprintf(scroll, sizeof scroll, "\x1b[255;1H\n\x1b[%d;1H", console.winBottom);
        sendModem(Text(std::string_view(scroll, static_cast<size_t>(n))));
        localPut(keyEnter);
        localPut(keyLineFeed);
    } else {
        newLine();
    }
    clearToEol();
}

// One chat keystroke in the colours of its end: a character, Enter as a new
// line, Backspace within the line, a form feed clearing both screens. Other
// control bytes (ESC among them) are not echoed: what is drawn is the same on
// both screens. A line is ended before the last column, so no terminal's own
// wrap comes into it.
void echoChatKey(uint8_t c) {
    if (sessionState.keyFromLocal)
        setColours(doorConfig.chatSysopFg, doorConfig.chatSysopBg);
    else
        setColours(doorConfig.chatUserFg, doorConfig.chatUserBg);
    switch (c) {
    case keyEnter: chatNewLine(); return;
    case keyBackspace:
        if (console.whereX() > 1) writeRaw("\b \b");
        return;
    case keyFormFeed: clearScreen(); return;
    default: break;
    }
    if (c < ' ' || c == keyDelete) return;
    if (console.whereX() >= screenColumns) chatNewLine();
    writeRawByte(c);
}

}  // namespace

void chatMode() {
    sessionState.chatEnd = false;
    sessionState.inChat = true;
    keepScreen();
    chatNewLine();
    writeCodes("|B0|08[|03c|11hat |03m|11ode |03i|11nitiated|08]");
    chatNewLine();
    chatNewLine();
    while (!sessionState.chatEnd) {
        // A key that reads as 0 (an arrow, the sysop's own Alt keys, the
        // closing Alt-C) is no character and is not echoed.
        const uint8_t key = readKey().byte;
        if (key != 0) echoChatKey(key);
    }
    chatNewLine();
    writeCodes("|B0|08[|03c|11hat |03m|11ode |03t|11erminated|08]");
    giveScreenBack();
    sessionState.inChat = false;
}
