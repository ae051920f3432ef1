#include "input/caller_bytes.h"

#include "input/terminal_kind.h"
#include "platform/platform.h"
#include "support/key_codes.h"
#include "term/caller_utf8.h"
#include "term/output.h"

namespace {

// A UTF-8 caller's character read so far, whether the caller's last byte was
// a CR, and the charset they were read in: a new charset (the probe's
// answer) starts afresh. Whether the caller has sent an editing key only VT
// terminals send (ESC [ 3 ~ for Delete, ESC [ 1 ~ for Home, ...) outlasts
// a new charset.
struct CallerBytes {
    Utf8Decoder decoder;
    bool afterCr = false;
    CallerCharset charset = CallerCharset::cp437;
    bool sentVtKeys = false;
};
CallerBytes callerBytes;

// Whether the caller's 127 is its Backspace: on a UTF-8 terminal, on a
// terminal whose type names a VT terminal, and once the caller has sent a
// key sequence only VT terminals send. Asked at each 127, so a terminal
// type that comes in after the call began counts from then on.
bool deleteByteIsBackspace() {
    return callerCharset() == CallerCharset::utf8 || callerBytes.sentVtKeys ||
           vtTerminalType(platform().link().terminalType());
}

}  // namespace

int callerKey(uint8_t byte) {
    if (callerBytes.charset != callerCharset()) {
        const bool sentVtKeys = callerBytes.sentVtKeys;
        callerBytes = CallerBytes{};
        callerBytes.charset = callerCharset();
        callerBytes.sentVtKeys = sentVtKeys;
    }
    int key = byte;
    if (callerBytes.charset == CallerCharset::utf8) {
        key = utf8Decode(callerBytes.decoder, byte);
        if (key == utf8NoKey) return noCallerKey;
    }
    if (key == keyDelete && deleteByteIsBackspace()) key = keyBackspace;
    const bool afterCr = callerBytes.afterCr;
    callerBytes.afterCr = key == keyEnter;
    if (afterCr && (key == keyLineFeed || key == 0)) return noCallerKey;
    return key;
}

void callerSequenceEnded(const KeySequence& sequence, const KeyStep& step) {
    if (!step.done || step.nav == NavKey::none) return;
    if (sequence.last == '~') callerBytes.sentVtKeys = true;
}

void resetCallerBytes() {
    callerBytes = CallerBytes{};
}
