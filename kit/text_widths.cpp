/*
 * Forwards padding, centring, repeating and upper-casing to the support functions.
 */
#include "orvo/text_tools.h"

#include "support/strings.h"

namespace orvo {

Text padRight(const Text& text, int width) { return ::padRight(text, width); }
Text centerText(const Text& text, int width) { return ::centerText(text, static_cast<int16_t>(width)); }
Text repeatChar(char c, int count) {
    // Clamped to 0..255 before narrowing; 300 would otherwise wrap to 44.
    return ::repeatChar(c, static_cast<uint8_t>(count < 0 ? 0 : count > 255 ? 255 : count));
}
Text upperCase(const Text& text) { return ::upperCase(text); }

}  // namespace orvo
