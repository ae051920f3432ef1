#include "serial/fossil_port.h"

#include "platform/platform.h"

// The driver's port number: 0 for the first serial port. Every call carries it
// in DX.
uint16_t fossilPort = 0;

namespace {

// Driver function numbers of interrupt 14h.
constexpr uint8_t fnSetLine = 0x00;
constexpr uint8_t fnReceive = 0x02;
constexpr uint8_t fnStatus = 0x03;
constexpr uint8_t fnInit = 0x04;
constexpr uint8_t fnDeinit = 0x05;
constexpr uint8_t fnDtr = 0x06;
constexpr uint8_t fnPurgeOutput = 0x09;
constexpr uint8_t fnPurgeInput = 0x0A;
constexpr uint8_t fnTransmitNoWait = 0x0B;
constexpr uint8_t fnFlowControl = 0x0F;
constexpr uint8_t fnTransmitBlock = 0x19;

constexpr uint16_t driverSignature = 0x1954;
constexpr uint8_t statusDataReady = 0x01;    // in AH
constexpr uint8_t statusCarrier = 0x80;      // in AL

// One call of the driver: function in AH, AL as given, DX the port.
Regs callDriver(uint8_t function, uint8_t al, uint16_t dx) {
    Regs r;
    r.setAh(function);
    r.setAl(al);
    r.dx = dx;
    platform().interrupt(0x14, r);
    return r;
}

Regs callDriver(uint8_t function, uint8_t al = 0) { return callDriver(function, al, fossilPort); }

uint8_t baudCode(uint16_t baud) {
    switch (baud) {
    case 300: return 0x40;
    case 600: return 0x60;
    case 1200: return 0x80;
    case 2400: return 0xA0;
    case 4800: return 0xC0;
    case 9600: return 0xE0;
    case 19200: return 0x00;
    case 38400: return 0x20;
    case 57600: return 0x40;  // the line byte has no code of its own for it
    default: return 0x00;
    }
}

uint8_t parityBits(char parity) {
    switch (parity) {
    case 'O': case 'o': return 0x08;
    case 'E': case 'e': return 0x18;
    default: return 0x00;
    }
}

}  // namespace

uint8_t fossilLineByte(uint16_t baud, uint8_t dataBits, char parity, uint8_t stopBits) {
    const uint8_t data = static_cast<uint8_t>((dataBits - 5) & 0x03);
    const uint8_t stop = static_cast<uint8_t>(((stopBits - 1) & 0x01) << 2);
    return static_cast<uint8_t>(data | stop | parityBits(parity) | baudCode(baud));
}

bool fossilOpen(uint8_t port) {
    fossilPort = static_cast<uint8_t>(port - 1);
    return callDriver(fnInit).ax == driverSignature;
}

void fossilSetLine(uint8_t /*port*/, uint16_t baud, uint8_t dataBits, char parity, uint8_t stopBits) {
    if (baud == 0) return;
    callDriver(fnSetLine, fossilLineByte(baud, dataBits, parity, stopBits), fossilPort & 0x00FF);
}

void fossilFlowControl(bool on) { callDriver(fnFlowControl, on ? 0xFF : 0x00); }

void fossilPurgeInput() { callDriver(fnPurgeInput); }

void fossilPurgeOutput() { callDriver(fnPurgeOutput); }

// The driver's answer (whether the byte was queued) is not looked at.
void fossilSend(uint8_t byte) { callDriver(fnTransmitNoWait, byte); }

uint16_t fossilSendBlock(const uint8_t* bytes, uint16_t count) {
    Regs r;
    r.setAh(fnTransmitBlock);
    r.cx = count;
    r.dx = fossilPort;
    r.buffer = bytes;
    platform().interrupt(0x14, r);
    return r.ax;
}

bool fossilCharReady() { return (callDriver(fnStatus).ah() & statusDataReady) != 0; }

uint8_t fossilReceive() { return callDriver(fnReceive).al(); }

bool fossilStatus() { return (callDriver(fnStatus).al() & statusCarrier) != 0; }

void fossilSetDtr(bool raise) { callDriver(fnDtr, raise ? 1 : 0); }

void fossilClose() { callDriver(fnDeinit); }
