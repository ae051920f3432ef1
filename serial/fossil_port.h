// The serial driver calls: the door's operations on the caller's line, each
// one typed call of the platform's link (platform/link.h).
#pragma once

#include <cstdint>

// The driver's port number of the open port: 0 for the first serial port.
extern uint16_t fossilPort;

bool fossilOpen(uint8_t port);
// Line settings; a speed of 0 leaves the line as it is. The speed travels in
// full: 57600 and 115200 reach the line as they are.
void fossilSetLine(uint8_t port, uint32_t baud, uint8_t dataBits, char parity, uint8_t stopBits);
void fossilFlowControl(bool on);
void fossilPurgeInput();
void fossilPurgeOutput();
void fossilSend(uint8_t byte);
// Hands a whole block to the driver in one call; returns how many bytes it took.
uint16_t fossilSendBlock(const uint8_t* bytes, uint16_t count);
// What the transmit buffer holds handed to the line now, as far as it takes
// it without waiting.
void fossilPushOutput();
bool fossilCharReady();
uint8_t fossilReceive();
bool fossilStatus();
void fossilSetDtr(bool raise);
// True when the caller's terminal stays in use after a hang-up (a terminal
// the board handed over or a socket, rather than a modem line).
bool fossilLineOutlivesHangUp();
void fossilClose();

// The line byte of fossilSetLine: data bits in bits 0-1, stop bits in bit 2,
// parity in bits 3-4, the speed code in bits 5-7 (no code for 57600 and up).
// fossilSetLine takes data bits, parity and stop bits from it.
uint8_t fossilLineByte(uint32_t baud, uint8_t dataBits, char parity, uint8_t stopBits);
