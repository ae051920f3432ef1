#include "input/status_bar.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void writeVideo(uint8_t column, uint8_t row, const Text& text) {
    notBuilt("writeVideo");
}

void hideVideoCursor() {
    notBuilt("hideVideoCursor");
}

void showVideoCursor() {
    notBuilt("showVideoCursor");
}

void drawStatusBar() {
    notBuilt("drawStatusBar");
}

void drawKeyHelp() {
    notBuilt("drawKeyHelp");
}

void showStatusText() {
    notBuilt("showStatusText");
}

void refreshStatusBar(int16_t minutes) {
    notBuilt("refreshStatusBar");
}
