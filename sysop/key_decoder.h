// KeyDecoder: what a terminal sends for the keyboard, turned into PC key
// codes. Plain bytes pass through (the Backspace key's 127 becomes 8, UTF-8
// text becomes its CP437 byte); escape sequences of the cursor, editing and
// function keys become 0 followed by the PC scan code; a NUL byte (Ctrl-@,
// Ctrl-Space) becomes 0, 3 as on a PC; ESC and a letter is
// Alt with that letter. A lone ESC is given as 27 once no byte has followed
// for escapeWaitMs.
//
// All state is in the struct, so input may arrive split at any byte.
#pragma once

#include <cstdint>

struct KeyDecoder {
    static constexpr unsigned escapeWaitMs = 25;

    enum class State : uint8_t { ground, escape, csi, ss3, csiBracket, utf8 };

    // Decodes one byte that arrived at nowMs.
    void feed(uint8_t byte, uint64_t nowMs);
    // Gives a lone ESC (or an escape sequence left unfinished) once its
    // wait has passed.
    void tick(uint64_t nowMs);
    // Milliseconds until tick() has something to give; -1 when nothing waits.
    int msUntilTimeout(uint64_t nowMs) const;

    bool hasKey() const { return count > 0; }
    uint8_t takeKey();

    State state = State::ground;
    uint64_t escapeAt = 0;     // when the ESC came
    uint16_t param = 0;        // first numeric parameter of a CSI sequence
    bool secondParam = false;  // past the first ';'
    uint32_t codePoint = 0;    // UTF-8 sequence under way
    uint8_t utf8Left = 0;

    uint8_t keys[32] = {};
    uint8_t head = 0, count = 0;

private:
    void put(uint8_t k);
    void putExtended(uint8_t scan);
    void ground(uint8_t byte, uint64_t nowMs);
    void escape(uint8_t byte, uint64_t nowMs);
    void csi(uint8_t byte);
    void ss3(uint8_t byte);
    void csiBracket(uint8_t byte);
    void utf8(uint8_t byte, uint64_t nowMs);
};

// The PC scan code of Alt with a letter (either case), 0 when not a letter.
uint8_t altLetterScanCode(uint8_t letter);
