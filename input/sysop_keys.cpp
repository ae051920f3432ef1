// The sysop's keys. Chat reads keys through readKey, which itself opens chat
// on the sysop's Alt-C: the recursion between this file and key input is
// intended, and one level deep at most (inside chat, Alt-C ends it).
#include "input/sysop_keys.h"

#include "door/door_state.h"
#include "door/local_messages.h"
#include "door/session.h"
#include "input/key_input.h"
#include "input/status_bar.h"
#include "input/time_limit.h"
#include "support/key_codes.h"
#include "sysop/console.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "serial/fossil_port.h"
#include "door/multitasker.h"
#include "term/ansi.h"
#include "term/output.h"
#include "term/pipe_codes.h"

namespace {

// Drops the line: DTR low first; a modem that keeps the carrier gets the
// escape and hang-up commands. Never returns.
[[noreturn]] void hangUp() {
    if (sessionState.localMode) haltProgram(0, "hung up by the sysop");
    // A terminal the board handed over stays the board's after the hang-up,
    // and a telnet or socket client goes on showing its window: either gets
    // the door's ending as any other way out gives it.
    if (fossilLineOutlivesHangUp()) leaveCallerTerminal();
    sessionState.lineGivenUp = true;
    fossilSetDtr(false);
    platform().delayMs(2000);
    if (fossilStatus()) {
        sendModem("+++");
        platform().delayMs(1000);
        sendModem("ATH0\r");
        platform().delayMs(1000);
    }
    fossilSetDtr(false);
    haltProgram(0, "hung up by the sysop");
}

void toggleKeyHelp() {
    if (sessionState.keyHelpShown) {
        drawStatusBar(minutesLeft());
        sessionState.keyHelpShown = false;
    } else {
        drawKeyHelp();
    }
}

// One chat keystroke, echoed to both screens in the colours of its end.
void echoChatKey(uint8_t c) {
    if (sessionState.keyFromLocal)
        setColours(doorConfig.chatSysopFg, doorConfig.chatSysopBg);
    else
        setColours(doorConfig.chatUserFg, doorConfig.chatUserBg);
    writeRawByte(c);
    if (c == keyEnter) writeRawByte(keyLineFeed);
    if (c == keyBackspace) {
        writeRawByte(' ');
        writeRawByte(keyBackspace);
    }
}

}  // namespace

bool sysopKey(uint8_t scanCode) {
    switch (scanCode) {
    case scanAltC:
        if (sessionState.inChat)
            sessionState.chatEnd = true;  // the running chat ends after this key
        else
            chatMode();
        return true;
    case scanAltH:
        hangUp();
    case scanAltZ:
        toggleKeyHelp();
        return true;
    case scanAltK:
        writeLineCodes(doorConfig.kickMessage);
        haltProgram(69, "kicked by the sysop");
    default:
        return false;
    }
}

void chatMode() {
    sessionState.chatEnd = false;
    sessionState.inChat = true;
    // Chat writes where the cursor is; what the caller was doing goes on
    // from the same place and in the same colours once it ends (typing in
    // the line editor, say, lands in its line and not below the chat).
    const uint8_t x = static_cast<uint8_t>(console.whereX()), y = static_cast<uint8_t>(console.whereY());
    const uint8_t fg = currentForeground(), bg = currentBackground();
    newLine();
    writeLineCodes("|B0|08[|03c|11hat |03m|11ode |03i|11nitiated|08]");
    newLine();
    while (!sessionState.chatEnd) {
        // A key that reads as 0 (an arrow, the sysop's own Alt keys, the
        // closing Alt-C) is no character: written out, the caller's terminal
        // ignores the NUL while the local screen draws a blank and moves on,
        // and the two screens part by a column.
        const uint8_t key = readKey().byte;
        if (key != 0) echoChatKey(key);
    }
    writeLineCodes("|08[|03c|11hat |03m|11ode |03t|11erminated|08]");
    newLine();
    gotoXY(x, y);
    setColours(fg, bg);
    sessionState.inChat = false;
}
