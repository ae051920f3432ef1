/*
 * Puts a door's text, colours and cursor moves on screen through the output layer in term. Numbers
 * arrive as plain ints and are forced into range before they are narrowed to bytes; text with pipe
 * codes goes through inPieces, raw bytes do not.
 */
#include "orvo/output.h"

#include "support/short_string.h"
#include "term/ansi.h"
#include "term/ansi_file.h"
#include "term/output.h"
#include "term/pipe_codes.h"

namespace orvo {
namespace {

// Texts longer than one ShortString go out a piece at a time; a pipe code is
// never cut (a piece ends before a bar in its last two bytes).
template <typename Write>
void inPieces(std::string_view text, Write write) {
    while (!text.empty()) {
        std::size_t n = text.size() < 250 ? text.size() : 250;
        if (n < text.size()) {
            // A bar at index 248 of a longer text sets n to 248, so the bar opens the next piece
            // with the two characters after it.
            for (std::size_t back = 1; back <= 2; ++back)
                if (text[n - back] == '|') { n -= back; break; }
            if (n == 0) n = 1;
        }
        write(Text(text.substr(0, n)));
        text.remove_prefix(n);
    }
}

uint8_t colourOf(int c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 15 ? 15 : c); }
uint8_t placeOf(int v, int most) { return static_cast<uint8_t>(v < 1 ? 1 : v > most ? most : v); }

}  // namespace

void print(std::string_view text) { inPieces(text, [](const Text& t) { writeCodes(t); }); }
void printLine(std::string_view text) {
    print(text);
    ::newLine();
}
void newLine() { ::newLine(); }
void printRaw(std::string_view bytes) {
    writeRawBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void setForeground(int colour) { ::setForeground(colourOf(colour)); }
// Clamped first, then cut to three bits: 12 gives 4, and 20 becomes 15, then 7.
void setBackground(int colour) { ::setBackground(static_cast<uint8_t>(colourOf(colour) & 7)); }
void setColours(int foreground, int background) {
    ::setColours(colourOf(foreground), static_cast<uint8_t>(colourOf(background) & 7));
}

// A call with column 0 and row 30 lands on column 1, row 25.
void gotoXY(int column, int row) { ::gotoXY(placeOf(column, 80), placeOf(row, 25)); }
void clearScreen() { ::clearScreen(); }
void clearToEndOfLine() { ::clearToEol(); }
void beep() { ::beep(); }

void showArt(std::string_view fileName) { showAnsiFile(Text(fileName)); }

}  // namespace orvo
