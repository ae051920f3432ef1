// Texts for screens: widths count what the caller sees, pipe colour codes
// left out.
#pragma once

#include "orvo/short_string.h"

namespace orvo {

Text padRight(const Text& text, int width);     // blanks added after
Text centerText(const Text& text, int width);   // blanks added before
Text repeatChar(char c, int count);
Text upperCase(const Text& text);

}  // namespace orvo
