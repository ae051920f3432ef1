#include "term/message_line.h"

#include "sysop/console.h"
#include "term/ansi.h"
#include "term/pipe_codes.h"

namespace {

// The start of the window's bottom row, cleared in light grey on black.
void toBottomRow() {
    gotoXY(1, static_cast<uint8_t>(console.winBottom - console.winTop + 1));
    setAttribute(0x07);
    clearToEol();
}

}  // namespace

void showEndingLine(const Text& codes) {
    toBottomRow();
    writeCodes(codes);
}

void showMessageOverScreen(const Text& codes) {
    const uint8_t x = static_cast<uint8_t>(console.whereX()), y = static_cast<uint8_t>(console.whereY());
    const uint8_t attr = currentAttribute();
    toBottomRow();
    writeCodes(codes);
    gotoXY(x, y);
    setAttribute(attr);
}
