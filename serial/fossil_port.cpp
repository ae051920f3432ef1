/*
 * Presents a FOSSIL-style serial interface as free functions over the platform's link. Most calls
 * pass straight through to the link; the line settings are first packed into a driver-style line
 * byte and then unpacked into the link's own form. The speed travels beside that byte in full,
 * because the byte's code cannot tell every speed apart.
 */
#include "serial/fossil_port.h"

#include "platform/link.h"
#include "platform/platform.h"

uint16_t fossilPort = 0;

namespace {

Link& link() { return platform().link(); }

// The code fills the top three bits. 57600 shares 0x40 with 300, and an unlisted speed gets the
// code of 19200.
uint8_t baudCode(uint32_t baud) {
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

// The settings a line byte stands for, at the speed given in full.
LineSettings lineSettings(uint32_t speed, uint8_t lineByte) {
    LineSettings s;
    s.speed = speed;
    s.dataBits = static_cast<uint8_t>(5 + (lineByte & 0x03));
    s.stopBits = static_cast<uint8_t>(1 + ((lineByte >> 2) & 0x01));
    switch (lineByte & 0x18) {
    case 0x08: s.parity = LineSettings::Parity::odd; break;
    case 0x18: s.parity = LineSettings::Parity::even; break;
    default: s.parity = LineSettings::Parity::none; break;
    }
    return s;
}

}  // namespace

// For 9600 baud, 8 data bits, no parity and 1 stop bit: 0x03 | 0x00 | 0x00 | 0xE0 = 0xE3.
uint8_t fossilLineByte(uint32_t baud, uint8_t dataBits, char parity, uint8_t stopBits) {
    const uint8_t data = static_cast<uint8_t>((dataBits - 5) & 0x03);
    const uint8_t stop = static_cast<uint8_t>(((stopBits - 1) & 0x01) << 2);
    return static_cast<uint8_t>(data | stop | parityBits(parity) | baudCode(baud));
}

bool fossilOpen(uint8_t port) {
    // Callers count ports from 1, the link from 0. The number is stored before the open, so it
    // stays set even when that returns false.
    fossilPort = static_cast<uint8_t>(port - 1);
    return link().openPort(fossilPort);
}

void fossilSetLine(uint8_t /*port*/, uint32_t baud, uint8_t dataBits, char parity, uint8_t stopBits) {
    // A speed of 0 leaves the line's present settings alone.
    if (baud == 0) return;
    link().setLine(lineSettings(baud, fossilLineByte(baud, dataBits, parity, stopBits)));
}

void fossilFlowControl(bool on) { link().setFlowControl(on); }

void fossilPurgeInput() { link().purgeInput(); }

void fossilPurgeOutput() { link().purgeOutput(); }

// The driver's answer (whether the byte was queued) is not looked at.
void fossilSend(uint8_t byte) { link().send(byte); }

uint16_t fossilSendBlock(const uint8_t* bytes, uint16_t count) { return link().sendBlock(bytes, count); }

void fossilPushOutput() { link().writePending(); }

bool fossilCharReady() { return link().status().dataReady; }

uint8_t fossilReceive() { return link().receive(); }

bool fossilStatus() { return link().status().carrier; }

void fossilSetDtr(bool raise) { link().setDtr(raise); }

bool fossilLineOutlivesHangUp() { return link().lineOutlivesHangUp(); }

void fossilClose() { link().close(); }
