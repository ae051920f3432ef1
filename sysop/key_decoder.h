// KeyDecoder: what a terminal sends for the keyboard, turned into PC key
// codes. Plain bytes pass through (the Backspace key's 127 becomes 8, UTF-8
// text becomes its CP437 byte); escape sequences of the cursor, editing and
// function keys become 0 followed by the PC scan code; a NUL byte (Ctrl-@,
// Ctrl-Space) becomes 0, 3 as on a PC. Alt with a letter comes three ways:
// ESC and the letter; the letter with the eighth bit set (a terminal that
// sends Meta that way); and that byte's UTF-8 form, where it names no
// character of the PC's set (stock xterm's Alt-C arrives as C3 A3, "ã",
// which CP437 lacks; its Alt-I is "é", which is typed as such). A lone ESC
// (or a lone eight-bit byte) is given once no byte has followed for
// escapeWaitMs.
//
// Sequences are read by the one control-sequence reader and UTF-8 by the
// one decoder; all state is in the struct, so input may arrive split at any
// byte.
#pragma once

#include <cstdint>

#include "support/control_sequence.h"
#include "support/utf8.h"

struct KeyDecoder {
    static constexpr unsigned escapeWaitMs = 25;

    // Decodes one byte that arrived at nowMs.
    void feed(uint8_t byte, uint64_t nowMs);
    // Gives a lone ESC (or an escape sequence left unfinished) once its
    // wait has passed.
    void tick(uint64_t nowMs);
    // Milliseconds until tick() has something to give; -1 when nothing waits.
    int msUntilTimeout(uint64_t nowMs) const;

    bool hasKey() const { return count > 0; }
    uint8_t takeKey();

    ControlSequence sequence;
    bool consoleFunctionKey = false;  // after ESC [ [: the Linux console's F1-F5
    uint64_t escapeAt = 0;            // when the ESC (or the eight-bit lead) came
    Utf8Decoder utf8;
    uint8_t lead = 0;                 // the lead byte of the character under way

    uint8_t keys[32] = {};
    uint8_t head = 0, count = 0;

private:
    void put(uint8_t k);
    void putExtended(uint8_t scan);
    void ground(uint8_t byte, uint64_t nowMs);
    void text(uint8_t byte, uint64_t nowMs);
    void sequenceEnded(SequenceEvent e, uint8_t byte, uint64_t nowMs);
    void leadAlone();
};

// The PC scan code of Alt with a letter (either case), 0 when not a letter.
uint8_t altLetterScanCode(uint8_t letter);
