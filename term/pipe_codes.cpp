// Pipe colour codes, the one grammar of them: texts of the door and of its
// screen files name colours as "|" and two characters. A code becomes the
// ANSI colour change; every other byte goes out as it is.
#include "term/pipe_codes.h"

#include "term/ansi.h"
#include "term/output.h"

namespace {

constexpr uint8_t pipeBar = '|';

}  // namespace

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
