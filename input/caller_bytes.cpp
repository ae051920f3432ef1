#include "input/caller_bytes.h"

#include "support/key_codes.h"
#include "term/caller_utf8.h"
#include "term/output.h"

namespace {

// A UTF-8 caller's character read so far, whether the caller's last byte was
// a CR, and the charset they were read in: a new charset (the probe's
// answer) starts afresh.
struct CallerBytes {
    Utf8Decoder decoder;
    bool afterCr = false;
    CallerCharset charset = CallerCharset::cp437;
};
CallerBytes callerBytes;

}  // namespace

int callerKey(uint8_t byte) {
    if (callerBytes.charset != callerCharset()) {
        callerBytes = CallerBytes{};
        callerBytes.charset = callerCharset();
    }
    int key = byte;
    if (callerBytes.charset == CallerCharset::utf8) {
        key = utf8Decode(callerBytes.decoder, byte);
        if (key == utf8NoKey) return noCallerKey;
        if (key == keyDelete) key = keyBackspace;
    }
    const bool afterCr = callerBytes.afterCr;
    callerBytes.afterCr = key == keyEnter;
    if (afterCr && (key == keyLineFeed || key == 0)) return noCallerKey;
    return key;
}

void resetCallerBytes() {
    callerBytes = CallerBytes{};
}
