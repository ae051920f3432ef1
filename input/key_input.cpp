// Key input from both ends. A local extended key goes to sysopKey, and Alt-C
// opens chat, which reads its keys through readKey again: readKey calls
// itself by way of the sysop keys, and the recursion is intended (a second
// Alt-C inside chat only ends the chat running).
#include "input/key_input.h"

#include "door/door_state.h"
#include "input/sysop_keys.h"
#include "input/time_limit.h"
#include "platform/platform.h"
#include "serial/fossil_port.h"
#include "support/multitasker.h"

namespace {

constexpr uint8_t keyEscape = 27;
constexpr uint8_t keyDelete = 127;
constexpr unsigned escapeWaitMs = 60;
constexpr int escapeWaits = 4;

void clearNavKeys() { navKeys = NavKeys{}; }

// Local extended keys (the scan code after a 0) that move the cursor.
bool markLocalNavKey(uint8_t scanCode) {
    switch (scanCode) {
    case 71: navKeys.navHome = true; return true;
    case 72: navKeys.navUp = true; return true;
    case 75: navKeys.navLeft = true; return true;
    case 77: navKeys.navRight = true; return true;
    case 79: navKeys.navEnd = true; return true;
    case 80: navKeys.navDown = true; return true;
    case 83: navKeys.navDelete = true; return true;
    default: return false;
    }
}

// The final byte of a caller's ESC "[" sequence.
bool markRemoteNavKey(uint8_t finalByte) {
    switch (finalByte) {
    case 'A': navKeys.navUp = true; return true;
    case 'B': navKeys.navDown = true; return true;
    case 'C': navKeys.navRight = true; return true;
    case 'D': navKeys.navLeft = true; return true;
    case 'H': navKeys.navHome = true; return true;
    case 'K': navKeys.navEnd = true; return true;
    default: return false;
    }
}

void checkCarrier() {
    if (carrierLost()) carrierDropped();
}

// The supervising wait: the time limits and the carrier on every pass, the
// time slice given away inside keyWaiting whenever nothing is there.
void waitForKey() {
    do {
        checkTime();
        checkCarrier();
    } while (!keyWaiting());
}

// Takes the waiting key, the local one first when both ends have one.
uint8_t takeKey() {
    if (platform().localKeyPressed()) {
        sessionState.keyFromLocal = true;
        return platform().localReadKey();
    }
    sessionState.keyFromLocal = false;
    return sessionState.localMode ? 0 : fossilReceive();
}

// The rest of a caller's escape sequence, each byte given a bounded wait.
uint8_t decodeRemoteEscape() {
    for (int i = 0; i < escapeWaits; ++i)
        if (!keyWaiting()) platform().delayMs(escapeWaitMs);
    // A local key that came meanwhile stays for the next call.
    if (!(keyWaiting() && !sessionState.localMode && fossilCharReady())) return keyEscape;
    uint8_t key = fossilReceive();
    if (key != '[') return key;  // the ESC is dropped
    for (int i = 0; i < escapeWaits; ++i)
        if (!fossilCharReady()) platform().delayMs(escapeWaitMs);
    if (!fossilCharReady()) return '[';
    key = fossilReceive();
    return markRemoteNavKey(key) ? 0 : key;
}

}  // namespace

bool keyWaiting() {
    bool ready = (!sessionState.localMode && fossilCharReady()) || platform().localKeyPressed();
    if (ready)
        sessionState.lastActivity = platform().clockNow();
    else
        giveTimeSlice();
    return ready;
}

bool carrierLost() {
    if (sessionState.localMode) return false;
    return !fossilStatus();
}

uint8_t readKey() {
    for (;;) {
        clearNavKeys();
        waitForKey();
        checkCarrier();
        uint8_t key = takeKey();
        if (key == keyDelete) navKeys.navDelete = true;

        if (key == 0 && sessionState.keyFromLocal) {
            const uint8_t scanCode = platform().localReadKey();
            key = scanCode;
            sysopKey(scanCode);
            if (sessionState.hotKeyTaken) {
                // Swallowed; inside chat the 0 hands control back to the
                // chat loop so it can see whether chat is to end.
                if (!sessionState.inChat) continue;
                key = 0;
            }
            checkCarrier();
            if (markLocalNavKey(key)) key = 0;
        }

        if (key == keyDelete) key = 0;
        if (key == keyEscape && !sessionState.keyFromLocal) key = decodeRemoteEscape();
        return key;
    }
}
