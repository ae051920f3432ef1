// The art's colour sequences for the caller. The caller's copy is made
// first, by a scan that reads the art as the local screen would (text,
// whole colour changes and other whole sequences) with the local screen's
// attribute held in the state; the local screen's part goes to its backlog.
// What the scan leaves draws the backlog and goes the held way, one step
// at a time, with the local screen as the judge. All state is the held
// sequence and the local screen's expected attribute, so the bytes may come
// split at any point.
#include "term/art_colours.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sysop/console.h"
#include "sysop/local_screen.h"
#include "sysop/rendition.h"
#include "term/caller_screen.h"
#include "term/colour_sequence.h"
#include "term/pipe_codes.h"

namespace {

constexpr uint8_t esc = 27;

bool isParameter(uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }

// --- the caller's form of a colour change -------------------------------------

// The bytes the caller gets for a colour change `seq` (ESC "[", the
// parameters, "m") that took the local screen from `before` to `after`.
struct CallerForm {
    const uint8_t* bytes;
    size_t n;
};
CallerForm callerForm(const uint8_t* seq, size_t length, uint8_t before, uint8_t after, uint8_t* out) {
    const bool known = callerScreen.coloursKnown;
    callerScreen.coloursKnown = true;
    if (known && readsAlike(seq + 2, length - 3)) return {seq, length};
    return {out, colourSequence(before, after, known, out)};
}

// --- the held way: the local screen drawn, then asked ---------------------------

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

// The final "m": the local screen acts on it, the caller gets its form.
void finishColours(ArtColours& s, CallerBytes caller, void* context) {
    const uint8_t before = console.textAttr;
    localPut('m');
    s.held[s.length++] = 'm';
    uint8_t out[colourSequenceMost];
    const CallerForm form = callerForm(s.held, s.length, before, console.textAttr, out);
    if (form.n != 0) caller(context, form.bytes, form.n);
    s.length = 0;
}

// A sequence that lies whole in the block from `at` (ESC "[", parameter
// bytes, a final byte) and that the held way would take to its final byte,
// passed in one go: the local screen draws it as one piece, and the caller
// gets what the held way gives (a colour change's form, any other sequence
// as it is). Returns the bytes it took; 0 leaves the sequence to the held
// way.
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
        uint8_t out[colourSequenceMost];
        const CallerForm form = callerForm(bytes + at, length, before, console.textAttr, out);
        if (form.n != 0) caller(context, form.bytes, form.n);
        return length;
    }
    settle(caller, context);
    caller(context, bytes + at, length);
    localPutBlock(bytes + at, length);
    return length;
}

// One step of the held way: a run of text up to the next ESC, a whole
// sequence, or one byte of a held one. Returns the bytes taken: 0 only
// when the held sequence was let go and the byte is to be taken afresh.
size_t heldStep(ArtColours& s, const uint8_t* bytes, size_t n, CallerBytes caller, void* context) {
    if (s.length == 0) {
        const void* hit = std::memchr(bytes, esc, n);
        const size_t end = hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes) : n;
        if (end > 0) {
            caller(context, bytes, end);
            localPutBlock(bytes, end);
            return end;
        }
        if (const size_t taken = wholeSequence(bytes, 0, n, caller, context)) return taken;
        hold(s, esc);
        return 1;
    }
    const uint8_t b = bytes[0];
    if (s.length == 1) {
        if (b != '[') {
            releaseArt(s, caller, context);  // b is taken again as plain
            return 0;
        }
        hold(s, b);
        return 1;
    }
    if (isParameter(b)) {
        if (s.length == artSequenceMost) {
            releaseArt(s, caller, context);
            return 0;
        }
        hold(s, b);
        return 1;
    }
    if (b == 'm') {
        finishColours(s, caller, context);
        return 1;
    }
    if (b == esc) {  // a new sequence: the one held passes as it is
        releaseArt(s, caller, context);
        return 0;
    }
    // Another sequence (a move, a clear) passes as it is.
    settle(caller, context);
    releaseArt(s, caller, context);
    caller(context, &b, 1);
    localPut(b);
    return 1;
}

// --- the scan: the caller's copy without the local screen -----------------------

// The longest run of parameter bytes the scan takes (the local screen's
// block path reads as many alike).
constexpr size_t scanParamsMost = 16;

// What the scan knows of the colour changes it met last, by their
// parameter bytes (up to 7): their effect, whether the caller reads them
// alike, and the caller's form of the last change each made.
struct ScanMemo {
    static constexpr int bits = 8;
    struct Entry {
        uint64_t key = ~0ULL;
        RenditionEffect effect;
        bool alike = false;
        uint8_t from = 0, to = 0, formLength = 0xFF;  // 0xFF: no form kept
        uint8_t form[colourSequenceMost];
    };
    Entry entry[1 << bits];
};
ScanMemo scanMemo;

// Where the next ESC lies from i, n when there is none: sixteen bytes at a
// time where the processor has them side by side.
inline size_t nextEscape(const uint8_t* b, size_t i, size_t n) {
#if defined(__SSE2__)
    const __m128i escapes = _mm_set1_epi8(static_cast<char>(esc));
    while (i + 16 <= n) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, escapes)));
        if (hits != 0) return i + static_cast<size_t>(__builtin_ctz(hits));
        i += 16;
    }
#endif
    const void* hit = std::memchr(b + i, esc, n - i);
    return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - b) : n;
}

// The caller's bytes of one scan, gathered and handed on in large pieces.
struct ScanOutput {
    static constexpr size_t size = 8192;
    uint8_t data[size];
    size_t length = 0;
    CallerBytes caller;
    void* context;

    void add(const uint8_t* p, size_t n) {
        if (length + n > size) {
            flush();
            if (n > size) {
                caller(context, p, n);
                return;
            }
        }
        std::memcpy(data + length, p, n);
        length += n;
    }
    void flush() {
        if (length != 0) caller(context, data, length);
        length = 0;
    }
};

// Takes art from the start of `b` as far as it is text, whole colour
// changes with no reverse and other whole sequences of parameter bytes, as
// the local screen reads them between sequences: the caller gets the bytes
// as they are, each colour change its terminal would read otherwise as its
// form (worked out from the attribute in `s`). Returns the bytes taken; it
// stops before any other ESC and before a sequence the block's end splits.
// Only while the caller's terminal holds the local screen's colours.
size_t scanForCaller(ArtColours& s, const uint8_t* b, size_t n, CallerBytes caller, void* context) {
    ScanOutput out;
    out.caller = caller;
    out.context = context;
    uint8_t attr = s.attr;
    size_t i = 0, from = 0;  // from: the first byte not yet handed on
    for (;;) {
        i = nextEscape(b, i, n);
        if (i == n || n - i < 3 || b[i + 1] != '[') break;
        const uint8_t* params = b + i + 2;
        const size_t most = n - i - 2 < scanParamsMost + 1 ? n - i - 2 : scanParamsMost + 1;
        size_t k = 0;
        uint64_t word = 0;
        if (most >= 8) {
            std::memcpy(&word, params, 8);
            k = leadingParamBytes(word);
        }
        if (most < 8 || k == 8) {
            if (most < 8) k = 0;
            while (k < most && isParameter(params[k])) ++k;
        }
        if (k == most) break;  // split by the block's end, or too long for the scan
        const uint8_t final = params[k];
        const size_t length = k + 3;
        if (final == 'm') {
            ScanMemo::Entry* e = nullptr;
            ScanMemo::Entry fresh;
            if (k < 8 && most >= 8) {
                const uint64_t key = parameterKey(word, static_cast<unsigned>(k));
                e = &scanMemo.entry[RenditionMemo::slot(key)];
                if (e->key != key) {
                    ScanMemo::Entry made;
                    if (!renditionEffect(params, k, made.effect)) break;
                    made.alike = readsAlike(params, k);
                    made.key = key;
                    *e = made;
                }
            } else {
                if (!renditionEffect(params, k, fresh.effect)) break;
                fresh.alike = readsAlike(params, k);
                e = &fresh;
            }
            const uint8_t before = attr;
            attr = e->effect.on(attr);
            if (!e->alike) {
                out.add(b + from, i - from);
                if (e->formLength == 0xFF || e->from != before || e->to != attr) {
                    e->formLength = static_cast<uint8_t>(colourSequence(before, attr, true, e->form));
                    e->from = before;
                    e->to = attr;
                }
                out.add(e->form, e->formLength);
                from = i + length;
            }
            i += length;
            continue;
        }
        if (final < 0x40 || final > 0x7E) break;
        i += length;  // a move, a clear: as it is
    }
    out.add(b + from, i - from);
    out.flush();
    s.attr = attr;
    return i;
}

}  // namespace

bool readsAlike(const uint8_t* p, size_t n) {
    if (n == 0) return false;  // a reset
    bool reset = false, foreground = false, background = false;
    size_t j = 0;
    while (j < n) {
        unsigned value = 0;
        size_t digits = 0;
        for (; j < n && p[j] != ';'; ++j, ++digits)
            if (value < 1000) value = value * 10 + (p[j] - '0');
        if (digits == 0) return false;  // an empty one, which terminals read apart
        if (j < n && ++j == n) return false;  // a last ";"
        if (value == 0) {
            reset = true;
            foreground = background = false;
        } else if (value >= 30 && value <= 37) {
            foreground = true;
        } else if (value >= 40 && value <= 47) {
            background = true;
        } else if (value != 1 && value != 5) {
            return false;
        }
    }
    return !reset || (foreground && background);
}

void startArt(ArtColours& s) {
    drawLocalBacklog();
    s.attr = console.textAttr;
    s.betweenSequences = s.length == 0 && !localScreen.sequence.inSequence();
}

void releaseArt(ArtColours& s, CallerBytes caller, void* context) {
    if (s.length == 0) return;
    caller(context, s.held, s.length);
    s.length = 0;
}

void passArt(ArtColours& s, const uint8_t* bytes, size_t n, CallerBytes caller, void* context, uint64_t sourceAt) {
    if (callerScreen.localMode) {
        localPutBlock(bytes, n);
        return;
    }
    size_t i = 0;
    while (i < n) {
        if (s.length == 0 && s.betweenSequences && callerScreen.coloursKnown) {
            const size_t taken = scanForCaller(s, bytes + i, n - i, caller, context);
            if (taken > 0) {
                if (sourceAt != noSource)
                    deferLocalSource(sourceAt + i, taken);
                else
                    deferLocalBlock(bytes + i, taken);
                i += taken;
                continue;
            }
        }
        drawLocalBacklog();
        i += heldStep(s, bytes + i, n - i, caller, context);
        startArt(s);
    }
}

void passArtCode(ArtColours& s, uint8_t first, uint8_t second, CallerBytes caller, void* context) {
    releaseArt(s, caller, context);
    if (callerScreen.localMode) {
        uint8_t seq[colourSequenceMost];
        caller(context, seq, pipeCodeChange(first, second, seq));
        return;
    }
    const uint8_t before = s.attr;
    const uint8_t attr = pipeCodeAttribute(first, second, before);
    if (attr == before) return;
    uint8_t seq[colourSequenceMost];
    caller(context, seq, colourSequence(before, attr, callerScreen.coloursKnown, seq));
    callerScreen.coloursKnown = true;
    deferLocalAttribute(attr);
    s.attr = attr;
}
