#include "input/caller_bytes.h"

#include "door/door_state.h"
#include "term/caller_utf8.h"

namespace {

constexpr uint8_t keyCr = 13;
constexpr uint8_t keyLf = 10;
constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyDelete = 127;

}  // namespace

int callerKey(uint8_t byte) {
    int key = byte;
    if (sessionState.utf8Caller) {
        key = utf8Decode(sessionState.callerDecoder, byte);
        if (key == utf8NoKey) return noCallerKey;
        if (key == keyDelete) key = keyBackspace;
    }
    const bool afterCr = sessionState.afterCallerCr;
    sessionState.afterCallerCr = key == keyCr;
    if (afterCr && (key == keyLf || key == 0)) return noCallerKey;
    return key;
}

void resetCallerBytes() {
    sessionState.callerDecoder = Utf8Decoder{};
    sessionState.afterCallerCr = false;
}
