#include "kit/session.h"

#include "term/caller_screen.h"
#include "door/caller_terminal.h"
#include "door/charset_probe.h"
#include "door/command_line.h"
#include "door/config_file.h"
#include "door/door_state.h"
#include "door/drop_files.h"
#include "door/local_login.h"
#include "door/local_messages.h"
#include "input/key_input.h"
#include "input/status_bar.h"
#include "input/time_limit.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "serial/fossil_port.h"
#include "door/multitasker.h"
#include "support/strings.h"
#include "term/ansi_file.h"
#include "term/output.h"

void initDoor() {
    setExitHandler(doorExit);
    initDoorSettings();
    setMorePromptKeyReader(readKeyByte);
}

void startDoor() {
    sessionState.inactivityWarned = false;
    detectMultitasker();
    sessionState.startTime = platform().clockNow();
    sessionState.lastActivity = platform().clockNow();
    // The caller's allowance is not read yet, so this is the reading for a
    // zero allowance; the time check compares its later readings with it.
    sessionState.lastShownMinutes = minutesLeft();
    loadDoorConfig();
    parseCommandLine();
    // Watchers find the door under its node, which a DOOR.SYS or DOOR32.SYS
    // names itself: the endpoint opens once the node is settled.
    if (sessionState.localLoginRequested) {
        platform().openAttachEndpoint(callerInfo.nodeNumber);
        localLogin();
    } else {
        readDropFile(textToNumber(Text(startLines[1].view())));
        platform().openAttachEndpoint(callerInfo.nodeNumber);
    }
    if (callerScreen.localMode) platform().sessionHasNoCallerLink();
    openFossil();
    if (sessionState.askCharset && callerCharset() != CallerCharset::utf8) askCallerCharset();
    console.clrScr();
    drawStatusBar(minutesLeft());
}

void openFossil() {
    if (callerScreen.localMode) return;
    if (!fossilOpen(callerInfo.comPort)) {
        // The door's own words, then which setting failed and why.
        Text message = "|03e|11rror initializing fossil driver!\r\n";
        const char* reason = platform().link().failureReason();
        if (reason && *reason) {
            Text why;
            for (const char* p = reason; *p && why.length() < 200; ++p) why.append(*p == '|' ? '\xB3' : *p);
            message = message + "|07" + why + "\r\n";
        }
        startupFailure(message, 5);
    }
    // The port speed travels in full (it once kept only its low 16 bits, and
    // 115200 came to the line as 49664).
    fossilSetLine(callerInfo.comPort, static_cast<uint32_t>(callerInfo.portBaud), 8, 'N', 1);
    fossilFlowControl(true);
    fossilPurgeInput();
    fossilPurgeOutput();
    sessionState.fossilActive = true;
    // A caller who stops reading cannot hold the node past the call's end.
    setOutputWaitHandler(outputWaits);
}

void doorExit() {
    drawLocalBacklog();  // the ending goes under the screen as the caller has it
    if (callerScreen.localMode || !sessionState.fossilActive) return;
    leaveCallerTerminal();
    fossilClose();
}
