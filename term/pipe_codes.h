// Pipe colour codes: "|" and two characters in a text become a colour change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/short_string.h"
#include "support/strings.h"
#include "term/ansi.h"

// When the two characters after a bar form a pipe colour code ("00".."15"
// foreground, "16".."23" or "B0".."B7" background), performs the colour
// change and returns true; otherwise changes nothing and returns false.
bool applyPipeCode(uint8_t first, uint8_t second);
// Whether applyPipeCode would take the two characters, changing nothing.
// Inline, as pipeCodeAttribute: the art's scan asks for every bar.
inline bool isPipeCode(uint8_t first, uint8_t second) {
    if (isDigit(first) && isDigit(second)) return (first - '0') * 10 + (second - '0') <= 23;
    return (first == 'B' || first == 'b') && second >= '0' && second <= '7';
}
// applyPipeCode of a code (isPipeCode holds) with the bytes for the caller
// written to out (at most colourChangeMost) instead of sent; returns their
// count.
size_t pipeCodeChange(uint8_t first, uint8_t second, uint8_t* out);
// The attribute a code leaves after `attr` (`attr` itself when it changes
// nothing), the console untouched.
inline uint8_t pipeCodeAttribute(uint8_t first, uint8_t second, uint8_t attr) {
    if (first == 'B' || first == 'b') return backgroundAttribute(attr, static_cast<uint8_t>(second - '0'));
    const int n = (first - '0') * 10 + (second - '0');
    if (n <= 15) return foregroundAttribute(attr, static_cast<uint8_t>(n));
    return backgroundAttribute(attr, static_cast<uint8_t>(n - 16));
}

// writeRaw of the text with each pipe colour code acted on instead of sent.
void writeCodes(const Text& text);
void writeLineCodes(const Text& text);  // writeCodes, then newLine
