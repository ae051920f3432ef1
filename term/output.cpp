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

void writeRawBlock(const uint8_t* bytes, size_t n) {
    if (!sessionState.localMode) {
        // The driver's count is 16 bits: a longer block goes in pieces.
        constexpr size_t most = 0xFFFF;
        for (size_t done = 0; done < n; done += most)
            fossilSendBlock(bytes + done, static_cast<uint16_t>(n - done < most ? n - done : most));
    }
    localPutBlock(bytes, n);
}

void writeRaw(const Text& text) {
    for (int i = 0; i < text.len; ++i) writeRawByte(text.data[i]);
}

void sendModem(const Text& text) { sendModemBytes(text.data, static_cast<size_t>(text.len)); }

// The bytes between NULs go to the driver as blocks, one call each: a colour
// change of drawn art is one call, not one a byte.
void sendModemBytes(const uint8_t* bytes, size_t n) {
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && bytes[i] != 0) continue;
        if (i > start) fossilSendBlock(bytes + start, static_cast<uint16_t>(i - start));
        start = i + 1;
    }
}

void newLine() {
    writeRawByte(13);
    writeRawByte(10);
}

void beep() { writeRawByte(7); }
