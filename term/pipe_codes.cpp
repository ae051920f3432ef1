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

bool isPipeCode(uint8_t first, uint8_t second) {
    if (isDigit(first) && isDigit(second)) return (first - '0') * 10 + (second - '0') <= 23;
    return (first == 'B' || first == 'b') && second >= '0' && second <= '7';
}

uint8_t pipeCodeAttribute(uint8_t first, uint8_t second, uint8_t attr) {
    if (first == 'B' || first == 'b') return backgroundAttribute(attr, static_cast<uint8_t>(second - '0'));
    const int n = (first - '0') * 10 + (second - '0');
    if (n <= 15) return foregroundAttribute(attr, static_cast<uint8_t>(n));
    return backgroundAttribute(attr, static_cast<uint8_t>(n - 16));
}

size_t pipeCodeChange(uint8_t first, uint8_t second, uint8_t* out) {
    const uint8_t before = currentAttribute();
    const uint8_t attr = pipeCodeAttribute(first, second, before);
    return attr == before ? 0 : attributeChange(attr, out);
}

bool applyPipeCode(uint8_t first, uint8_t second) {
    if (!isPipeCode(first, second)) return false;
    uint8_t seq[colourChangeMost];
    sendRawBlock(seq, pipeCodeChange(first, second, seq));
    return true;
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
