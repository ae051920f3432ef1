#include "serial/fossil_port.h"

#include <cstdlib>
#include <cstdio>

uint16_t fossilPort = 0;

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

bool fossilOpen(uint8_t port) {
    notBuilt("fossilOpen");
}

void fossilSetLine(uint8_t port, uint16_t baud, uint8_t dataBits, char parity, uint8_t stopBits) {
    notBuilt("fossilSetLine");
}

void fossilFlowControl(bool on) {
    notBuilt("fossilFlowControl");
}

void fossilPurgeInput() {
    notBuilt("fossilPurgeInput");
}

void fossilPurgeOutput() {
    notBuilt("fossilPurgeOutput");
}

void fossilSend(uint8_t byte) {
    notBuilt("fossilSend");
}

bool fossilCharReady() {
    notBuilt("fossilCharReady");
}

uint8_t fossilReceive() {
    notBuilt("fossilReceive");
}

bool fossilStatus() {
    notBuilt("fossilStatus");
}

void fossilSetDtr(bool raise) {
    notBuilt("fossilSetDtr");
}

void fossilClose() {
    notBuilt("fossilClose");
}

uint8_t fossilLineByte(uint16_t baud, uint8_t dataBits, char parity, uint8_t stopBits) {
    notBuilt("fossilLineByte");
}
