// Output routing: every byte for the caller leaves through here, and every
// byte of writeRaw also reaches the local screen emulator.
#include "term/output.h"

#include "term/caller_screen.h"
#include "serial/fossil_port.h"
#include "term/caller_utf8.h"
#include "sysop/local_screen.h"

namespace {

CallerCharset charsetInUse = CallerCharset::cp437;

// One byte to the driver, as the UTF-8 form of its glyph for a UTF-8 caller.
void sendByte(uint8_t byte) {
    if (charsetInUse == CallerCharset::utf8 && byte >= 0x80) {
        char form[cp437Utf8Longest];
        const int n = cp437ToUtf8(byte, form);
        fossilSendBlock(reinterpret_cast<const uint8_t*>(form), static_cast<uint16_t>(n));
        return;
    }
    fossilSend(byte);
}

// A block for a UTF-8 caller, translated piece by piece into a buffer on the
// stack and handed on one driver call a piece.
void sendBlockAsUtf8(const uint8_t* bytes, size_t n) {
    constexpr size_t piece = 1024;
    uint8_t out[piece * utf8MaxPerCp437];
    for (size_t done = 0; done < n; done += piece) {
        const size_t take = n - done < piece ? n - done : piece;
        fossilSendBlock(out, static_cast<uint16_t>(cp437BlockToUtf8(bytes + done, take, out)));
    }
}

// A run of bytes to the driver in one call (in 16-bit pieces), translated
// first for a UTF-8 caller.
void sendRun(const uint8_t* bytes, size_t n) {
    if (charsetInUse == CallerCharset::utf8) {
        sendBlockAsUtf8(bytes, n);
        return;
    }
    // The driver's count is 16 bits: a longer block goes in pieces.
    constexpr size_t most = 0xFFFF;
    for (size_t done = 0; done < n; done += most)
        fossilSendBlock(bytes + done, static_cast<uint16_t>(n - done < most ? n - done : most));
}

}  // namespace

void setCallerCharset(CallerCharset charset) { charsetInUse = charset; }

CallerCharset callerCharset() { return charsetInUse; }

void writeRawByte(uint8_t byte) {
    // The driver first, then the local screen, so both advance together. A
    // byte the driver refuses is lost.
    if (!callerScreen.localMode) sendByte(byte);
    localPut(byte);
}

void sendRawBlock(const uint8_t* bytes, size_t n) {
    if (!callerScreen.localMode) sendRun(bytes, n);
}

void writeRawBlock(const uint8_t* bytes, size_t n) {
    sendRawBlock(bytes, n);
    localPutBlock(bytes, n);
}

void writeRaw(const Text& text) {
    for (int i = 0; i < text.len; ++i) writeRawByte(text.data[i]);
}

void sendModem(const Text& text) {
    for (int i = 0; i < text.len; ++i)
        if (text.data[i] != 0) sendByte(text.data[i]);
}

void newLine() {
    writeRawByte(13);
    writeRawByte(10);
}

void beep() { writeRawByte(7); }
