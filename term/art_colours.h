// The caller's copy of an art file's colour sequences: each one the art has
// (ESC [ digits and ";" then "m") reaches the local screen as it is and the
// caller as the change it makes there, worked out from the local screen's
// attribute before and after it. So a reset in the art (ESC[0m, ESC[m)
// leaves the caller in light grey on black named outright, not in the
// terminal's own colours, and whatever the art's codes do, the caller's
// terminal and the local screen hold the same attribute after each. Every
// other byte reaches both as it is.
#pragma once

#include <cstddef>
#include <cstdint>

// Longer colour sequences are passed on as they are.
constexpr size_t artSequenceMost = 32;

// The sequence held back from the caller until its final byte shows what it
// is; the local screen has had its bytes already.
struct ArtColours {
    uint8_t held[artSequenceMost];
    size_t length = 0;
};

// Where the caller's bytes go.
using CallerBytes = void (*)(void* context, const uint8_t* bytes, size_t n);

// Bytes of the art, in order, to the local screen and (through `caller`) to
// the caller; a sequence may be split anywhere between calls.
void passArt(ArtColours& state, const uint8_t* bytes, size_t n, CallerBytes caller, void* context);
// The held bytes to the caller as they are: before anything else reaches the
// caller in between, and at the end of the art.
void releaseArt(ArtColours& state, CallerBytes caller, void* context);
