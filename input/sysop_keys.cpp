// The sysop's keys. Chat reads keys through readKey, which itself opens chat
// on the sysop's Alt-C: the recursion between this file and key input is
// intended, and one level deep at most (inside chat, Alt-C ends it).
#include "input/sysop_keys.h"

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "door/local_messages.h"
#include "door/caller_terminal.h"
#include "input/chat_mode.h"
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
#include "term/message_line.h"
#include "term/pipe_codes.h"

namespace {

// Drops the line: DTR low first; a modem that keeps the carrier gets the
// escape and hang-up commands. Never returns.
[[noreturn]] void hangUp() {
    if (callerScreen.localMode) haltProgram(0, "hung up by the sysop");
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
        showEndingLine(doorConfig.kickMessage);
        haltProgram(69, "kicked by the sysop");
    default:
        return false;
    }
}
