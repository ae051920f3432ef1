// The serial driver calls: one operation per driver function, each a call of
// interrupt 14h with the function in AH and the port in DX.
#pragma once

#include <cstdint>

extern uint16_t fossilPort;

bool fossilOpen(uint8_t port);
void fossilSetLine(uint8_t port, uint16_t baud, uint8_t dataBits, char parity, uint8_t stopBits);
void fossilFlowControl(bool on);
void fossilPurgeInput();
void fossilPurgeOutput();
void fossilSend(uint8_t byte);
// Hands a whole block to the driver in one call; returns how many bytes it took.
uint16_t fossilSendBlock(const uint8_t* bytes, uint16_t count);
bool fossilCharReady();
uint8_t fossilReceive();
bool fossilStatus();
void fossilSetDtr(bool raise);
void fossilClose();

// The line byte of fossilSetLine.
uint8_t fossilLineByte(uint16_t baud, uint8_t dataBits, char parity, uint8_t stopBits);
