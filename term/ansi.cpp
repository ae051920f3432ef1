#include "term/ansi.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

uint8_t currentForeground() {
    notBuilt("currentForeground");
}

uint8_t currentBackground() {
    notBuilt("currentBackground");
}

void setForeground(uint8_t colour) {
    notBuilt("setForeground");
}

void setBackground(uint8_t colour) {
    notBuilt("setBackground");
}

void setColours(uint8_t foreground, uint8_t background) {
    notBuilt("setColours");
}

void saveCursor() {
    notBuilt("saveCursor");
}

void restoreCursor() {
    notBuilt("restoreCursor");
}

void cursorLeft(uint8_t count) {
    notBuilt("cursorLeft");
}

void cursorRight(uint8_t count) {
    notBuilt("cursorRight");
}

void moveToColumn(uint8_t column) {
    notBuilt("moveToColumn");
}

void gotoXY(uint8_t x, uint8_t y) {
    notBuilt("gotoXY");
}

void clearScreen() {
    notBuilt("clearScreen");
}

void clearToEol() {
    notBuilt("clearToEol");
}
