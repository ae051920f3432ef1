// Key input from both ends. A local extended key goes to sysopKey, and Alt-C
// opens chat, which reads its keys through readKey again: readKey calls
// itself by way of the sysop keys, and the recursion is intended (a second
// Alt-C inside chat only ends the chat running).
#include "input/key_input.h"

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "input/caller_bytes.h"
#include "input/carrier_dropped.h"
#include "input/key_sequence.h"
#include "input/sysop_keys.h"
#include "input/time_limit.h"
#include "platform/platform.h"
#include "serial/fossil_port.h"
#include "door/multitasker.h"
#include "support/key_codes.h"
#include "term/screen_repaint.h"

namespace {

constexpr unsigned escapeWaitMs = 60;
constexpr int escapeWaits = 4;

// Local extended keys (the scan code after a 0) that move the cursor.
NavKey localNavKey(uint8_t scanCode) {
    switch (scanCode) {
    case scanHome: return NavKey::home;
    case scanUp: return NavKey::up;
    case scanLeft: return NavKey::left;
    case scanRight: return NavKey::right;
    case scanEnd: return NavKey::end;
    case scanDown: return NavKey::down;
    case scanDelete: return NavKey::del;
    default: return NavKey::none;
    }
}

void checkCarrier() {
    if (carrierLost()) carrierDropped();
}

// The supervising wait: the time limits and the carrier on every pass, the
// time slice given away inside keyWaiting whenever nothing is there. The
// slice lasts until a key comes, the caller goes, or the next minute of the
// time limit or the idle time turns: an idle door wakes only when there is
// something to do.
void waitForKey() {
    for (;;) {
        if (platform().takeCallerRepaint()) repaintCallerScreen();
        checkTime();
        checkCarrier();
        if (keyWaiting(msUntilTimeCheck())) return;
    }
}

// One of the waits for the byte after a caller's ESC: the time slice that
// keyWaiting gives away when nothing is there lasts until a key comes or
// the wait's 60 ms are over.
bool keyWithinEscapeWait() { return keyWaiting(escapeWaitMs); }

// The waits for each further byte of a caller's escape sequence: up to four
// of 60 ms, each ended by a caller byte (a local key does not end them).
bool callerByteWithinEscapeWaits() {
    for (int i = 0; i < escapeWaits && !fossilCharReady(); ++i) platform().waitForCallerByte(escapeWaitMs);
    return fossilCharReady();
}

// Takes the waiting key, the local one first when both ends have one.
uint8_t takeKey() {
    if (platform().localKeyPressed()) {
        sessionState.keyFromLocal = true;
        return platform().localReadKey();
    }
    sessionState.keyFromLocal = false;
    return callerScreen.localMode ? 0 : fossilReceive();
}

// While one sequence goes on (a long one is swallowed to its final byte for
// as long as its bytes keep coming), the time limit and the carrier are
// checked every this many bytes, as in any other wait.
constexpr int sequenceBytesBetweenChecks = 256;

// The rest of a caller's escape sequence, each byte given a bounded wait.
// A byte that completes the sequence is taken the moment it comes; a lone
// ESC is answered after at most four waits of 60 ms.
Key decodeRemoteEscape() {
    for (int i = 0; i < escapeWaits; ++i)
        if (keyWithinEscapeWait()) break;
    // A local key that came meanwhile stays for the next call.
    if (!(keyWaiting(0) && !callerScreen.localMode && fossilCharReady())) return Key{keyEscape};
    KeySequence sequence;
    KeyStep step;
    for (int taken = 0; !step.done; ++taken) {
        if (taken % sequenceBytesBetweenChecks == sequenceBytesBetweenChecks - 1) {
            checkTime();
            checkCarrier();
        }
        if (taken > 0 && !callerByteWithinEscapeWaits()) {
            step = keySequenceCutOff(sequence);
            break;
        }
        const int key = callerKey(fossilReceive());
        if (key != noCallerKey) step = keySequenceFeed(sequence, static_cast<uint8_t>(key));
    }
    callerSequenceEnded(sequence, step);
    return Key{step.key, step.nav};
}

}  // namespace

bool keyWaiting(uint32_t sliceMs) {
    bool ready = (!callerScreen.localMode && fossilCharReady()) || platform().localKeyPressed();
    if (ready)
        sessionState.lastActivity = platform().clockNow();
    else
        giveTimeSlice(sliceMs);
    return ready;
}

bool carrierLost() {
    if (callerScreen.localMode) return false;
    return !fossilStatus();
}

Key readKey() {
    for (;;) {
        waitForKey();
        checkCarrier();
        uint8_t key = takeKey();
        if (!sessionState.keyFromLocal && !callerScreen.localMode) {
            const int fromCaller = callerKey(key);
            if (fromCaller == noCallerKey) continue;  // part of a character or of an Enter
            key = static_cast<uint8_t>(fromCaller);
        }
        NavKey nav = key == keyDelete ? NavKey::del : NavKey::none;

        if (key == 0 && sessionState.keyFromLocal) {
            const uint8_t scanCode = platform().localReadKey();
            key = scanCode;
            if (sysopKey(scanCode)) {
                // Swallowed; inside chat the 0 hands control back to the
                // chat loop so it can see whether chat is to end.
                if (!sessionState.inChat) continue;
                key = 0;
            }
            checkCarrier();
            // A cursor key moves; any other extended key is no key at all, as
            // the same key from the caller is: its scan code is no character.
            nav = localNavKey(key);
            key = 0;
        }

        if (key == keyDelete) key = 0;
        if (key == keyEscape && !sessionState.keyFromLocal) return decodeRemoteEscape();
        return Key{key, nav};
    }
}

uint8_t readKeyByte() { return readKey().byte; }
