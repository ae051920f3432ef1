// The caller's copy of an art file's colour sequences: each one the art has
// (ESC [ digits and ";" then "m") reaches the local screen as it is; the
// caller gets it as it is when its terminal reads it as the local screen
// does (every parameter a reset, bold, blink or one of the eight colours,
// and both colours named after the last reset), and otherwise as the change
// it made there, worked out from the local screen's attribute before and
// after it. So a reset in the art (ESC[0m, ESC[m) leaves the caller in light
// grey on black named outright, not in the terminal's own colours, and
// whatever the art's codes do, the caller's terminal and the local screen
// hold the same attribute after each. Every other byte reaches both as it
// is.
//
// The local screen draws the art after the caller has it (its backlog,
// sysop/local_screen.h): the caller's copy is worked out from the
// attribute the local screen will hold, read with the local screen's own
// rules, and only what they leave open (a sequence split between calls, a
// reverse, a long or unusual sequence) draws the backlog and asks the local
// screen itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Longer colour sequences are passed on as they are.
constexpr size_t artSequenceMost = 32;

// The sequence held back from the caller until its final byte shows what it
// is (the local screen has had its bytes already), and what the local
// screen will hold once its backlog is drawn: its attribute, and whether its
// reader will stand between sequences (false: not known, ask it).
struct ArtColours {
    uint8_t held[artSequenceMost + 1];  // room for the final byte
    size_t length = 0;
    uint8_t attr = 7;
    bool betweenSequences = false;
};

// Where the caller's bytes go.
using CallerBytes = void (*)(void* context, const uint8_t* bytes, size_t n);

// The state taken from the local screen as it stands (its backlog drawn):
// at the start of a display and after anything else changed the screen.
void startArt(ArtColours& state);
// Bytes of the art, in order, to the local screen and (through `caller`) to
// the caller; a sequence may be split anywhere between calls. With
// `sourceAt` (not noSource) the bytes are those of the local screen's
// backlog source from there on (sysop/local_screen.h), and the local
// screen reads them again from it.
constexpr uint64_t noSource = ~uint64_t{0};
void passArt(ArtColours& state, const uint8_t* bytes, size_t n, CallerBytes caller, void* context,
             uint64_t sourceAt = noSource);
// The held bytes to the caller as they are: before anything else reaches the
// caller in between, and at the end of the art.
void releaseArt(ArtColours& state, CallerBytes caller, void* context);
// The bytes of an art file as the display reads them when nothing is
// pending in its window, as far as the caller's copy can be made without the
// local screen: text, whole sequences, whole pipe codes (acted on), NULs
// (left out) and line feeds, counted off `lineFeedsLeft`, up to the one that
// would bring the More prompt (left for the display). The bytes are those of
// the local screen's backlog source from `sourceAt` on. Returns the bytes
// taken: 0 when the caller's copy needs the local screen from the start
// (local mode, a held sequence, the caller's colours not yet known).
size_t passArtFile(ArtColours& state, const uint8_t* bytes, size_t n, CallerBytes caller, void* context,
                   uint64_t sourceAt, unsigned& lineFeedsLeft);
// A pipe colour code of the art (isPipeCode holds): the caller gets the
// change, the local screen's attribute is set in its turn.
void passArtCode(ArtColours& state, uint8_t first, uint8_t second, CallerBytes caller, void* context);

// Whether a caller's terminal reads a colour change's parameter bytes
// (digits and ";") as the local screen does, from the same attribute.
bool readsAlike(const uint8_t* params, size_t n);
