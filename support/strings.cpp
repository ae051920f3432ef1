#include "support/strings.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

Text centerText(const Text& text, int16_t width) {
    notBuilt("centerText");
}

void padWithSpaces(Text& text, int32_t target) {
    notBuilt("padWithSpaces");
}

Text padRight(const Text& text, int32_t target) {
    notBuilt("padRight");
}

Text stripBackquoteCodes(const Text& text) {
    notBuilt("stripBackquoteCodes");
}

Text upperCase(const Text& text) {
    notBuilt("upperCase");
}

Text numberToText(int32_t number) {
    notBuilt("numberToText");
}

int32_t textToNumber(const Text& text) {
    notBuilt("textToNumber");
}

Text repeatChar(char c, uint8_t count) {
    notBuilt("repeatChar");
}

bool isAllDigits(const Text& text) {
    notBuilt("isAllDigits");
}

Text trimSpaces(const Text& text) {
    notBuilt("trimSpaces");
}

Text firstWord(const Text& text) {
    notBuilt("firstWord");
}

Text stripPipeCodes(const Text& text) {
    notBuilt("stripPipeCodes");
}

uint8_t pipeCodeLength(const Text& text) {
    notBuilt("pipeCodeLength");
}

Text fitToWidth(const Text& text, uint8_t width) {
    notBuilt("fitToWidth");
}

Text centerOnScreen(const Text& text) {
    notBuilt("centerOnScreen");
}
