// The SGR sequence that takes the caller's terminal from one PC attribute to
// another (foreground bits 0-3, background bits 4-6, blink bit 7), in the
// codes every ANSI terminal knows: 0, 1, 5, 30-37 and 40-47.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t colourSequenceMost = 16;

// The whole attribute after a reset: ESC[0;1;5;3f;4bm (1 for a bright
// foreground, 5 for blink). Every reset the door sends names both colours,
// so no cell shows the terminal's own default colours (a white background on
// many desktop terminals). Returns the length written to out.
size_t fullColourSequence(uint8_t attr, uint8_t* out);

// The shortest sequence from `from` to `to` written to out (at most
// colourSequenceMost bytes); 0 when they are the same. Losing the bright half
// or blink takes a reset, so it is the full form then; so it is when the
// terminal's state is not known (`known` false: its own defaults at the start
// of a call).
size_t colourSequence(uint8_t from, uint8_t to, bool known, uint8_t* out);
