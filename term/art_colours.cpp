// The art's colour sequences for the caller, worked out from the local
// screen. All state is the held sequence, so the bytes may come split at any
// point.
#include "term/art_colours.h"

#include <cstring>

#include "term/caller_screen.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"
#include "term/colour_sequence.h"

namespace {

constexpr uint8_t esc = 27;

bool isParameter(uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }

void hold(ArtColours& s, uint8_t b) {
    s.held[s.length++] = b;
    localPut(b);
}

// The caller in the colours in force before a sequence that may clear or
// fill, while its terminal may still be in its own defaults.
void settle(CallerBytes caller, void* context) {
    if (callerScreen.coloursKnown) return;
    uint8_t seq[colourSequenceMost];
    caller(context, seq, fullColourSequence(console.textAttr, seq));
    callerScreen.coloursKnown = true;
}

// The caller gets the change the local screen's colours made from before.
void passColourChange(uint8_t before, CallerBytes caller, void* context) {
    uint8_t seq[colourSequenceMost];
    const size_t n = colourSequence(before, console.textAttr, callerScreen.coloursKnown, seq);
    callerScreen.coloursKnown = true;
    if (n != 0) caller(context, seq, n);
}

// The final "m": the local screen acts on it, the caller gets the change.
void finishColours(ArtColours& s, CallerBytes caller, void* context) {
    const uint8_t before = console.textAttr;
    localPut('m');
    passColourChange(before, caller, context);
    s.length = 0;
}

// A sequence that lies whole in the block from `at` (ESC "[", parameter
// bytes, a final byte) and that the held way would take to its final byte,
// passed in one go: the local screen draws it as one piece, and the caller
// gets what the held way gives (the change a colour change makes, any
// other sequence as it is). Returns the bytes it took; 0 leaves the
// sequence to the held way.
size_t wholeSequence(const uint8_t* bytes, size_t at, size_t n, CallerBytes caller, void* context) {
    if (at + 1 == n || bytes[at + 1] != '[') return 0;
    size_t k = at + 2;
    while (k < n && isParameter(bytes[k])) ++k;
    // The held way holds ESC, "[" and the parameters, up to artSequenceMost.
    if (k == n || k - at > artSequenceMost || bytes[k] < 0x40 || bytes[k] > 0x7E) return 0;
    const size_t length = k + 1 - at;
    if (bytes[k] == 'm') {
        const uint8_t before = console.textAttr;
        localPutBlock(bytes + at, length);
        passColourChange(before, caller, context);
        return length;
    }
    settle(caller, context);
    caller(context, bytes + at, length);
    localPutBlock(bytes + at, length);
    return length;
}

}  // namespace

void releaseArt(ArtColours& s, CallerBytes caller, void* context) {
    if (s.length == 0) return;
    caller(context, s.held, s.length);
    s.length = 0;
}

void passArt(ArtColours& s, const uint8_t* bytes, size_t n, CallerBytes caller, void* context) {
    if (callerScreen.localMode) {
        localPutBlock(bytes, n);
        return;
    }
    size_t i = 0;
    while (i < n) {
        if (s.length == 0 && callerScreen.coloursKnown) {
            // Text, colour changes and cursor positions as the local
            // screen's block path takes them: the caller gets the bytes as
            // they are but each colour change as the change it made.
            ColourChanges changes;
            const size_t taken = localPutArt(bytes + i, n - i, changes);
            size_t from = i;
            for (size_t c = 0; c < changes.count; ++c) {
                const ColourChanges::Change& change = changes.change[c];
                if (i + change.at > from) caller(context, bytes + from, i + change.at - from);
                uint8_t seq[colourSequenceMost];
                if (const size_t k = colourSequence(change.before, change.after, true, seq)) caller(context, seq, k);
                from = i + change.end;
            }
            if (i + taken > from) caller(context, bytes + from, i + taken - from);
            i += taken;
            if (taken > 0) continue;
        }
        if (s.length == 0) {
            const void* hit = std::memchr(bytes + i, esc, n - i);
            const size_t end = hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes) : n;
            if (end > i) {
                caller(context, bytes + i, end - i);
                localPutBlock(bytes + i, end - i);
            }
            if (end == n) return;
            if (const size_t taken = wholeSequence(bytes, end, n, caller, context)) {
                i = end + taken;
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
