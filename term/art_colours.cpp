// The art's colour sequences for the caller, worked out from the local
// screen. All state is the held sequence, so the bytes may come split at any
// point; a sequence whole in the bytes of one call is taken at once, with
// the same outcome.
#include "term/art_colours.h"

#include <cstring>

#include "door/door_state.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"
#include "term/colour_sequence.h"

namespace {

constexpr uint8_t esc = 27;

bool isParameter(uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }

bool sameCode(int v) { return v == 1 || v == 5 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47); }

// Whether every code of a colour sequence's parameters is one an ANSI
// terminal applies as the local screen does (1, 5, 30-37, 40-47; none
// empty, which is a reset): with the terminal holding the console's
// attribute, the sequence as it is leaves both alike.
bool sameOnBoth(const uint8_t* p, size_t n) {
    if (n == 0) return false;
    int value = -1;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == ';') {
            if (!sameCode(value)) return false;
            value = -1;
        } else {
            value = (value < 0 ? 0 : value) * 10 + (p[i] - '0');
            if (value > 47) return false;
        }
    }
    return sameCode(value);
}

void hold(ArtColours& s, uint8_t b) {
    s.held[s.length++] = b;
    localPut(b);
}

// The caller in the colours in force before a sequence that may clear or
// fill, while its terminal may still be in its own defaults.
void settle(CallerBytes caller, void* context) {
    if (sessionState.callerColoursKnown) return;
    uint8_t seq[colourSequenceMost];
    caller(context, seq, fullColourSequence(console.textAttr, seq));
    sessionState.callerColoursKnown = true;
}

// The change a colour sequence made on the local screen, for the caller.
void sendChange(uint8_t before, CallerBytes caller, void* context) {
    uint8_t seq[colourSequenceMost];
    const size_t n = colourSequence(before, console.textAttr, sessionState.callerColoursKnown, seq);
    sessionState.callerColoursKnown = true;
    if (n != 0) caller(context, seq, n);
}

// The final "m" of the held sequence.
void finishColours(ArtColours& s, CallerBytes caller, void* context) {
    const uint8_t before = console.textAttr;
    localPut('m');
    if (sessionState.callerColoursKnown && sameOnBoth(s.held + 2, s.length - 2)) {
        s.held[s.length++] = 'm';
        releaseArt(s, caller, context);
        return;
    }
    s.length = 0;
    sendChange(before, caller, context);
}

// Whether a sequence, whole in the bytes, passes to both as it is: any but a
// colour sequence (a move, a clear), and a colour sequence of the same
// codes, once the caller holds the console's colours.
bool passesAsItIs(const uint8_t* seq, size_t n) {
    if (!sessionState.callerColoursKnown) return false;
    return seq[n - 1] != 'm' || sameOnBoth(seq + 2, n - 3);
}

}  // namespace

void releaseArt(ArtColours& s, CallerBytes caller, void* context) {
    if (s.length == 0) return;
    caller(context, s.held, s.length);
    s.length = 0;
}

void passArt(ArtColours& s, const uint8_t* bytes, size_t n, CallerBytes caller, void* context) {
    if (sessionState.localMode) {
        localPutBlock(bytes, n);
        return;
    }
    size_t i = 0;
    while (i < n) {
        if (s.length == 0) {
            // Plain bytes and the sequences that pass as they are go to both
            // in one piece, up to the first that does not or is cut.
            const size_t start = i;
            size_t end = n;  // where the piece ends
            size_t j = 0;    // the final byte of the sequence at `end`, when whole
            while (i < n) {
                const void* hit = std::memchr(bytes + i, esc, n - i);
                if (!hit) {
                    i = n;
                    break;
                }
                end = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
                j = end + 1;
                if (j < n && bytes[j] == '[') {
                    ++j;
                    while (j < n && isParameter(bytes[j]) && j - end < artSequenceMost) ++j;
                }
                if (j >= n || bytes[end + 1] != '[' || bytes[j] == esc || isParameter(bytes[j])) {
                    j = 0;  // cut, or not one the readers take alike: byte by byte below
                    break;
                }
                if (!passesAsItIs(bytes + end, j + 1 - end)) break;
                i = j + 1;
                end = n;
            }
            if (i == n) end = n;
            if (end > start) {
                caller(context, bytes + start, end - start);
                localPutBlock(bytes + start, end - start);
            }
            if (end == n) return;
            if (j != 0) {
                // A whole sequence that does not pass as it is.
                const uint8_t before = console.textAttr;
                localPutBlock(bytes + end, j + 1 - end);
                if (bytes[j] == 'm') {
                    sendChange(before, caller, context);
                } else {
                    settle(caller, context);
                    caller(context, bytes + end, j + 1 - end);
                }
                i = j + 1;
                continue;
            }
            hold(s, esc);
            i = end + 1;
            continue;
        }
        const uint8_t b = bytes[i];
        if (s.length == 1) {
            if (b == '[') {
                hold(s, b);
                ++i;
            } else {
                releaseArt(s, caller, context);  // b is taken again as plain
            }
            continue;
        }
        if (isParameter(b)) {
            if (s.length == artSequenceMost) {
                releaseArt(s, caller, context);
            } else {
                hold(s, b);
                ++i;
            }
            continue;
        }
        if (b == 'm') {
            finishColours(s, caller, context);
            ++i;
            continue;
        }
        if (b == esc) {  // a new sequence: the one held passes as it is
            releaseArt(s, caller, context);
            continue;
        }
        // Another sequence (a move, a clear) passes as it is.
        settle(caller, context);
        releaseArt(s, caller, context);
        caller(context, &b, 1);
        localPut(b);
        ++i;
    }
}
