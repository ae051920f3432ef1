#include "input/caller_bytes.h"

#include "door/door_state.h"
#include "input/terminal_kind.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t keyCr = 13;
constexpr uint8_t keyLf = 10;
constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyDelete = 127;

// Whether the caller's 127 is its Backspace: on a UTF-8 terminal, on a
// terminal whose type names a VT terminal, and once the caller has sent a
// key sequence only VT terminals send. Asked at each 127, so a terminal
// type that comes in after the call began counts from then on.
bool deleteByteIsBackspace() {
    return sessionState.utf8Caller || sessionState.callerSentVtKeys ||
           vtTerminalType(platform().link().terminalType());
}

}  // namespace

int callerKey(uint8_t byte) {
    int key = byte;
    if (sessionState.utf8Caller) {
        key = utf8Decode(sessionState.callerDecoder, byte);
        if (key == utf8NoKey) return noCallerKey;
    }
    if (key == keyDelete && deleteByteIsBackspace()) key = keyBackspace;
    const bool afterCr = sessionState.afterCallerCr;
    sessionState.afterCallerCr = key == keyCr;
    if (afterCr && (key == keyLf || key == 0)) return noCallerKey;
    return key;
}

void callerSequenceEnded(const KeySequence& sequence, const KeyStep& step) {
    if (!step.done || step.nav == NavKey::none) return;
    if (sequence.state == KeySequence::State::ss3 || sequence.last == '~') sessionState.callerSentVtKeys = true;
}

void resetCallerBytes() {
    sessionState.callerDecoder = Utf8Decoder{};
    sessionState.afterCallerCr = false;
}
