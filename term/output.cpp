// Output routing: every byte for the caller leaves through here, and every
// byte of writeRaw also reaches the local screen emulator.
#include "term/output.h"

#include "door/door_state.h"
#include "serial/fossil_port.h"
#include "term/local_screen.h"

void writeRawByte(uint8_t byte) {
    // The driver first, then the local screen, so both advance together. A
    // byte the driver refuses is lost.
    if (!sessionState.localMode) fossilSend(byte);
    localPut(byte);
}

void sendRawBlock(const uint8_t* bytes, size_t n) {
    if (sessionState.localMode) return;
    // The driver's count is 16 bits: a longer block goes in pieces.
    constexpr size_t most = 0xFFFF;
    for (size_t done = 0; done < n; done += most)
        fossilSendBlock(bytes + done, static_cast<uint16_t>(n - done < most ? n - done : most));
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
        if (text.data[i] != 0) fossilSend(text.data[i]);
}

void newLine() {
    writeRawByte(13);
    writeRawByte(10);
}

void beep() { writeRawByte(7); }
