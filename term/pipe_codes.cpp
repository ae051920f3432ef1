// Pipe colour codes, the one grammar of them: texts of the door and of its
// screen files name colours as "|" and two characters. A code becomes the
// ANSI colour change; every other byte goes out as it is.
#include "term/pipe_codes.h"

#include "support/strings.h"
#include "term/ansi.h"
#include "term/output.h"

namespace {

constexpr uint8_t pipeBar = '|';

}  // namespace

bool applyPipeCode(uint8_t first, uint8_t second) {
    if (isDigit(first) && isDigit(second)) {
        int n = (first - '0') * 10 + (second - '0');
        if (n <= 15) {
            setForeground(static_cast<uint8_t>(n));
            return true;
        }
        if (n <= 23) {
            setBackground(static_cast<uint8_t>(n - 16));
            return true;
        }
        return false;
    }
    if ((first == 'B' || first == 'b') && second >= '0' && second <= '7') {
        setBackground(static_cast<uint8_t>(second - '0'));
        return true;
    }
    return false;
}

bool isPipeCode(uint8_t first, uint8_t second) {
    if (isDigit(first) && isDigit(second)) return (first - '0') * 10 + (second - '0') <= 23;
    return (first == 'B' || first == 'b') && second >= '0' && second <= '7';
}

void writeCodes(const Text& text) {
    int i = 0;
    while (i < text.len) {
        uint8_t c = text.data[i];
        if (c == pipeBar && i + 2 < text.len && applyPipeCode(text.data[i + 1], text.data[i + 2])) {
            i += 3;
            continue;
        }
        writeRawByte(c);
        ++i;
    }
}

void writeLineCodes(const Text& text) {
    writeCodes(text);
    newLine();
}
