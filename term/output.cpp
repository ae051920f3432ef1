#include "term/output.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void writeRaw(const Text& text) {
    notBuilt("writeRaw");
}

void writeRawByte(uint8_t byte) {
    notBuilt("writeRawByte");
}

void sendModem(const Text& text) {
    notBuilt("sendModem");
}

void writeCodes(const Text& text) {
    notBuilt("writeCodes");
}

void writeLineCodes(const Text& text) {
    notBuilt("writeLineCodes");
}

void newLine() {
    notBuilt("newLine");
}

void beep() {
    notBuilt("beep");
}
