// Output routing: every byte for the caller leaves through here, and every
// byte of writeRaw also reaches the local screen emulator. Pipe colour codes
// in texts become colour changes.
#include "term/output.h"

#include "door/door_state.h"
#include "serial/fossil_port.h"
#include "term/ansi.h"
#include "term/local_screen.h"

namespace {

constexpr uint8_t pipeBar = '|';

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

bool applyPipeCode(uint8_t first, uint8_t second) {
    if (isDigit(first) && isDigit(second)) {
        int n = (first - '0') * 10 + (second - '0');
        if (n <= 15) {
            setForeground(static_cast<uint8_t>(n));
            return true;
        }
        if (n <= 23) {
            setBackground(static_cast<uint8_t>(n - 16));
            return true;
        }
        return false;
    }
    if ((first == 'B' || first == 'b') && second >= '0' && second <= '7') {
        setBackground(static_cast<uint8_t>(second - '0'));
        return true;
    }
    return false;
}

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

void sendModem(const Text& text) {
    for (int i = 0; i < text.len; ++i)
        if (text.data[i] != 0) fossilSend(text.data[i]);
}

void writeCodes(const Text& text) {
    int i = 0;
    while (i < text.len) {
        uint8_t c = text.data[i];
        if (c == pipeBar && i + 2 < text.len && applyPipeCode(text.data[i + 1], text.data[i + 2])) {
            i += 3;
            continue;
        }
        writeRawByte(c);
        ++i;
    }
}

void writeLineCodes(const Text& text) {
    writeCodes(text);
    newLine();
}

void newLine() {
    writeRawByte(13);
    writeRawByte(10);
}

void beep() { writeRawByte(7); }
