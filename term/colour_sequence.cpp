// Colour sequences for the caller: the full form after a reset, or only the
// parts that change.
#include "term/colour_sequence.h"

#include "sysop/console.h"

namespace {

constexpr uint8_t esc = 27;
constexpr uint8_t bright = 0x08;
constexpr uint8_t blink = 0x80;

// PC and ANSI order the colours differently: PC blue 1 is ANSI 4.
uint8_t foregroundDigit(uint8_t attr) { return static_cast<uint8_t>('0' + ansiColourOfPc(attr & 7)); }
uint8_t backgroundDigit(uint8_t attr) { return static_cast<uint8_t>('0' + ansiColourOfPc((attr >> 4) & 7)); }

// Appends one parameter, with the ";" before it unless it is the first.
struct Parameters {
    uint8_t* out;
    size_t n;
    bool first = true;
    // b is an optional second character; the digit '0' is 0x30, so it still goes out.
    void add(uint8_t a, uint8_t b = 0) {
        if (!first) out[n++] = ';';
        first = false;
        out[n++] = a;
        if (b != 0) out[n++] = b;
    }
};

}  // namespace

// The longest result, as for 0x9E, is ESC[0;1;5;33;44m: 14 bytes, within colourSequenceMost.
size_t fullColourSequence(uint8_t attr, uint8_t* out) {
    out[0] = esc;
    out[1] = '[';
    Parameters p{out, 2};
    p.add('0');
    if (attr & bright) p.add('1');
    if (attr & blink) p.add('5');
    p.add('3', foregroundDigit(attr));
    p.add('4', backgroundDigit(attr));
    out[p.n++] = 'm';
    return p.n;
}

size_t colourSequence(uint8_t from, uint8_t to, bool known, uint8_t* out) {
    if (known && from == to) return 0;
    // Codes 1 and 5 only add, so dropping either, as from 0x0F to 0x07, must start from a reset.
    const bool loses = ((from & bright) && !(to & bright)) || ((from & blink) && !(to & blink));
    if (!known || loses) return fullColourSequence(to, out);
    out[0] = esc;
    out[1] = '[';
    Parameters p{out, 2};
    // Some part differs here, so a parameter is sure to follow; a bare ESC[m would reset. From
    // 0x07 to 0x1F gives ESC[1;44m.
    if ((to & bright) && !(from & bright)) p.add('1');
    if ((to & blink) && !(from & blink)) p.add('5');
    if ((from & 7) != (to & 7)) p.add('3', foregroundDigit(to));
    if ((from & 0x70) != (to & 0x70)) p.add('4', backgroundDigit(to));
    out[p.n++] = 'm';
    return p.n;
}
