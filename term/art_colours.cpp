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

// The caller gets its form of a colour change `seq` (ESC "[", the
// parameters, "m") that took the local screen from `before` to where it
// stands now.
void passColourForm(const uint8_t* seq, size_t length, uint8_t before, CallerBytes caller, void* context) {
    const bool known = callerScreen.coloursKnown;
    callerScreen.coloursKnown = true;
    if (known && readsAlike(seq + 2, length - 3)) {
        caller(context, seq, length);
        return;
    }
    uint8_t out[colourSequenceMost];
    if (const size_t n = colourSequence(before, console.textAttr, known, out)) caller(context, out, n);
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
    passColourForm(s.held, s.length, before, caller, context);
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
        passColourForm(bytes + at, length, before, caller, context);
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

// What the scan knows of the colour changes it met last, by their whole
// bytes from ESC to the "m" (up to 16): their effect and whether the caller
// reads them alike. Each key has two places; a new one whose places are
// both taken moves the one in its first place to that one's other, so a
// few changes an art takes in turn do not keep putting each other out. A
// key starts with ESC, so all zero is empty: the memo lies in zeroed
// storage and nothing fills it at start-up.
struct ScanMemo {
    static constexpr int bits = 10;
    static constexpr size_t keyMost = 16;
    struct Entry {
        uint64_t low, high;  // the sequence's bytes, little-endian, zero past its end
        RenditionEffect effect;
        bool alike;
        bool holds(uint64_t l, uint64_t h) const { return low == l && high == h; }
    };
    struct Places {
        size_t first, second;
    };
    Entry entry[1 << bits];

    // A key's digits sit in a few bits of its bytes, the last of them high
    // in `low`: folded down before the multiply, or its top bits would miss
    // them. The two places are two stretches of the product's bits.
    static Places places(uint64_t low, uint64_t high) {
        uint64_t x = low ^ (high * 0xC2B2AE3D27D4EB4FULL);
        x ^= x >> 32;
        x *= 0x9E3779B97F4A7C15ULL;
        constexpr size_t mask = (size_t{1} << bits) - 1;
        return {static_cast<size_t>(x >> (64 - bits)), static_cast<size_t>(x >> (64 - 2 * bits)) & mask};
    }
    // The entry that holds the key, or null.
    const Entry* find(uint64_t low, uint64_t high) const {
        const Places p = places(low, high);
        if (entry[p.first].holds(low, high)) return &entry[p.first];
        if (entry[p.second].holds(low, high)) return &entry[p.second];
        return nullptr;
    }
    void keep(const Entry& e) {
        const Places p = places(e.low, e.high);
        Entry& first = entry[p.first];
        if (first.low == 0) {
            first = e;
            return;
        }
        if (entry[p.second].low == 0) {
            entry[p.second] = e;
            return;
        }
        const Entry moved = first;
        first = e;
        const Places q = places(moved.low, moved.high);
        const size_t other = q.first == p.first ? q.second : q.first;
        if (other != p.first) entry[other] = moved;
    }
};
ScanMemo scanMemo;

// The masks that keep a key's first `end + 1` bytes of sixteen: for the low
// and the high eight.
constexpr uint64_t keepFirst(int bytes) {
    return bytes >= 8 ? ~uint64_t{0} : bytes <= 0 ? 0 : (uint64_t{1} << (8 * bytes)) - 1;
}
struct KeyMasks {
    uint64_t low[ScanMemo::keyMost], high[ScanMemo::keyMost];
    constexpr KeyMasks() : low(), high() {
        for (int end = 0; end < static_cast<int>(ScanMemo::keyMost); ++end) {
            low[end] = keepFirst(end + 1);
            high[end] = keepFirst(end + 1 - 8);
        }
    }
};
constexpr KeyMasks keyMasks;

// The caller's form of the changes from one attribute to another the scan
// made last (a colour change the caller reads otherwise, a pipe code), by
// the pair: art goes through a few pairs over and over. Zeroed storage is
// empty (a form holds its length plus one).
struct PairForms {
    static constexpr int bits = 9;
    struct Form {
        uint8_t from, to, lengthAndOne;     // 0: none kept
        uint8_t bytes[colourSequenceMost];  // 16 bytes: always readable whole
    };
    Form form[1 << bits];
    static size_t slot(uint8_t from, uint8_t to) {
        return static_cast<size_t>(((uint32_t{from} << 8 | to) * 0x9E3779B1u) >> (32 - bits));
    }
    // colourSequence(from, to, true, ...), its bytes and length.
    const Form& of(uint8_t from, uint8_t to) {
        Form& f = form[slot(from, to)];
        if (f.lengthAndOne == 0 || f.from != from || f.to != to) {
            f.lengthAndOne = static_cast<uint8_t>(colourSequence(from, to, true, f.bytes) + 1);
            f.from = from;
            f.to = to;
        }
        return f;
    }
};
PairForms pairForms;

// Reads a colour change's parameter bytes into an entry; false when one is
// a reverse.
bool readEntry(ScanMemo::Entry& e, const uint8_t* params, size_t k) {
    if (!renditionEffect(params, k, e.effect)) return false;
    e.alike = readsAlike(params, k);
    return true;
}

// Where the bytes the scan acts on lie among the 64 bytes from `p` (fewer
// at the end of the block: `n`), as the bits of a word, sixteen bytes
// compared at a time where the processor has them side by side: ESC, and in
// a file's bytes also a bar (a pipe code may start there), NUL (left out)
// and line feed (counted for the More prompt).
template <bool fileBytes>
inline uint64_t specialsIn(const uint8_t* p, size_t n) {
    auto special = [](uint8_t c) { return c == esc || (fileBytes && (c == '|' || c == 0 || c == '\n')); };
    uint64_t bits = 0;
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i escapes = _mm_set1_epi8(static_cast<char>(esc)), bars = _mm_set1_epi8('|'),
                  nuls = _mm_setzero_si128(), lineFeeds = _mm_set1_epi8('\n');
    for (; k + 16 <= n && k < 64; k += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        __m128i hits = _mm_cmpeq_epi8(chunk, escapes);
        if constexpr (fileBytes)
            hits = _mm_or_si128(_mm_or_si128(hits, _mm_cmpeq_epi8(chunk, bars)),
                                _mm_or_si128(_mm_cmpeq_epi8(chunk, nuls), _mm_cmpeq_epi8(chunk, lineFeeds)));
        bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << k;
    }
#endif
    for (; k < n && k < 64; ++k)
        if (special(p[k])) bits |= uint64_t{1} << k;
    return bits;
}

// The count of parameter bytes (digits and ";") that start the 17 bytes
// from `p` (17 when all are).
inline size_t leadingParams(const uint8_t* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i fromZero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    const __m128i param = _mm_or_si128(digit, _mm_cmpeq_epi8(v, _mm_set1_epi8(';')));
    const unsigned stops = ~static_cast<unsigned>(_mm_movemask_epi8(param)) & 0xFFFF;
    if (stops != 0) return static_cast<size_t>(__builtin_ctz(stops));
    return isParameter(p[16]) ? 17 : 16;
#else
    size_t k = 0;
    while (k < 17 && isParameter(p[k])) ++k;
    return k;
#endif
}

// The caller's bytes of one scan, gathered and handed on in large pieces.
// A short piece is copied sixteen bytes at a time, which may write past its
// end into the slack (never read past the bytes given: `readable`).
struct ScanOutput {
    static constexpr size_t size = 8192, slack = 16;
    uint8_t data[size + slack];
    size_t length = 0;
    CallerBytes caller;
    void* context;

    void add(const uint8_t* p, size_t n, size_t readable) {
        if (length + n > size) {
            flush();
            if (n > size) {
                caller(context, p, n);
                return;
            }
        }
        uint8_t* to = data + length;
        length += n;
        if (n <= 64 && readable >= ((n + 15) & ~size_t{15})) {
            for (size_t k = 0; k < n; k += 16) std::memcpy(to + k, p + k, 16);
            return;
        }
        std::memcpy(to, p, n);
    }
    // A piece of at most 16 bytes from where 16 may be read.
    void addShort(const uint8_t* p, size_t n) {
        if (length + n > size) flush();
        std::memcpy(data + length, p, 16);
        length += n;
    }
    void flush() {
        if (length != 0) caller(context, data, length);
        length = 0;
    }
};

// What the scan does with the sequence at an ESC.
enum class ScanStep : uint8_t { next, stop };

template <bool fileBytes>
struct Scan {
    ScanOutput out;
    const uint8_t* b;
    size_t n;
    uint8_t attr;
    size_t from = 0;  // the first byte not yet handed on
    // An ESC before `roomy` has all the bytes a sequence the scan takes can
    // have after it, and more: its sequence is read without bounds checks.
    size_t roomy;

    Scan(const uint8_t* bytes, size_t length, uint8_t attribute, CallerBytes caller, void* context)
        : b(bytes), n(length), attr(attribute), roomy(length > 2 + 17 ? length - 2 - 17 : 0) {
        out.caller = caller;
        out.context = context;
    }

    // The sequence at an ESC at i: a colour change looked up by its bytes,
    // a move or a clear passed as it is, anything else read with bounds
    // looked at (anySequence).
    [[gnu::always_inline]] ScanStep sequenceAt(size_t i) {
        if (i >= roomy) return anySequence(i);
#if defined(__SSE2__)
        // The sixteen bytes from the ESC, up to the first "m", as the key:
        // a key the memo holds is a whole colour change, so one that
        // matches needs no other look.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned ms = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('m'))));
        if (ms != 0) {
            const unsigned end = static_cast<unsigned>(__builtin_ctz(ms));
            const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(v)) & keyMasks.low[end];
            const uint64_t high =
                static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))) & keyMasks.high[end];
            if (const ScanMemo::Entry* e = scanMemo.find(low, high)) {
                colourChange(i, end + 1, *e);
                return ScanStep::next;
            }
        }
#endif
        if (b[i + 1] != '[') return anySequence(i);
        const size_t k = leadingParams(b + i + 2);
        const uint8_t final = b[i + 2 + k];
        if (final == 'm' && k + 3 <= ScanMemo::keyMost) {
            uint64_t key[2] = {0, 0};
            std::memcpy(key, b + i, k + 3);
            if (const ScanMemo::Entry* known = scanMemo.find(key[0], key[1])) {  // where the look above is not built
                colourChange(i, k + 3, *known);
                return ScanStep::next;
            }
            ScanMemo::Entry e{};
            if (!readEntry(e, b + i + 2, k)) return ScanStep::stop;
            e.low = key[0];
            e.high = key[1];
            scanMemo.keep(e);
            colourChange(i, k + 3, e);
            return ScanStep::next;
        }
        if (k < 16 && final != 'm' && finalTaken(final)) return ScanStep::next;  // a move, a clear: as it is
        return anySequence(i);
    }

    // A colour change of `length` bytes at i and its entry: the attribute
    // moves on; one the caller reads otherwise goes as its form.
    [[gnu::always_inline]] void colourChange(size_t i, size_t length, const ScanMemo::Entry& e) {
        const uint8_t before = attr;
        attr = e.effect.on(attr);
        if (e.alike) return;
        out.add(b + from, i - from, n - from);
        const PairForms::Form& f = pairForms.of(before, attr);
        out.addShort(f.bytes, f.lengthAndOne - 1u);
        from = i + length;
    }

    // The sequence at an ESC at i, anywhere in the block: bounds looked at.
    ScanStep anySequence(size_t i) {
        if (n - i < 3 || b[i + 1] != '[') return ScanStep::stop;
        const uint8_t* params = b + i + 2;
        const size_t most = n - i - 2 < scanParamsMost + 1 ? n - i - 2 : scanParamsMost + 1;
        size_t k = 0;
        while (k < most && isParameter(params[k])) ++k;
        if (k == most) return ScanStep::stop;  // split by the block's end, or too long
        const uint8_t final = params[k];
        if (final == 'm') {
            ScanMemo::Entry e{};
            if (!readEntry(e, params, k)) return ScanStep::stop;
            colourChange(i, k + 3, e);
            return ScanStep::next;
        }
        return finalTaken(final) ? ScanStep::next : ScanStep::stop;
    }

    // The final byte of a sequence the scan passes as it is. In a file's
    // bytes a bar is no final byte here: the display reads it as a pipe
    // code first.
    bool finalTaken(uint8_t final) const { return final >= 0x40 && final <= 0x7E && !(fileBytes && final == '|'); }
};

// Takes art from the start of `b` as far as it is text, whole colour
// changes with no reverse and other whole sequences of parameter bytes, as
// the local screen reads them between sequences: the caller gets the bytes
// as they are, each colour change its terminal would read otherwise as its
// form (worked out from the attribute in `s`), and the local screen's part
// goes to its backlog (stretches of the source from `sourceAt`, or copies
// with noSource). It stops before any other ESC and before a sequence the
// block's end splits; returns the bytes taken. Only while the caller's
// terminal holds the local screen's colours.
//
// With fileBytes, the bytes are a file's as the display reads them when
// nothing is pending in its window: pipe codes (whole in the block) change
// the colours, NULs are left out, line feeds are counted off
// `lineFeedsLeft` and the scan stops before the one that brings the More
// prompt.
template <bool fileBytes>
size_t scanArt(ArtColours& s, const uint8_t* b, size_t n, CallerBytes caller, void* context, uint64_t sourceAt,
               unsigned* lineFeedsLeft) {
    Scan<fileBytes> scan(b, n, s.attr, caller, context);
    size_t piece = 0;  // where the stretch not yet held starts
    auto holdUpTo = [&](size_t end) {
        if (end <= piece) return;
        if (sourceAt != noSource)
            deferLocalSource(sourceAt + piece, end - piece);
        else
            deferLocalBlock(b + piece, end - piece);
    };
    // The bytes before i to both sides, before a NUL or a pipe code that
    // neither gets as it is.
    auto passUpTo = [&](size_t i) {
        scan.out.add(b + scan.from, i - scan.from, n - scan.from);
        holdUpTo(i);
    };
    size_t taken = n;
    // The bytes it acts on are found 64 at a time and the sequences they
    // start read one by one: the search does not wait for each sequence's
    // length.
    for (size_t base = 0; base < n && taken == n; base += 64) {
        uint64_t specials = specialsIn<fileBytes>(b + base, n - base < 64 ? n - base : 64);
        while (specials != 0) {
            const size_t i = base + static_cast<size_t>(std::countr_zero(specials));
            specials &= specials - 1;
            const uint8_t c = b[i];
            // An ESC, most of them (the only ones without fileBytes).
            if (!fileBytes || c == esc) {
                if (scan.sequenceAt(i) == ScanStep::stop) {
                    taken = i;
                    break;
                }
                continue;
            }
            if (c == '\n') {
                // The one that brings the More prompt is left to the
                // display's window: what comes right after it (a pipe code
                // is acted on before the prompt) is the window's to decide.
                if (*lineFeedsLeft <= 1) {
                    taken = i;
                    break;
                }
                --*lineFeedsLeft;
                continue;
            }
            if (c == 0) {  // left out on both sides
                passUpTo(i);
                scan.from = piece = i + 1;
                continue;
            }
            // A bar.
            if (n - i < 3) {  // the code's bytes are not all here
                taken = i;
                break;
            }
            if (!isPipeCode(b[i + 1], b[i + 2])) continue;
            passUpTo(i);
            const uint8_t attr = pipeCodeAttribute(b[i + 1], b[i + 2], scan.attr);
            if (attr != scan.attr) {
                const PairForms::Form& f = pairForms.of(scan.attr, attr);
                scan.out.addShort(f.bytes, f.lengthAndOne - 1u);
                scan.attr = attr;
                deferLocalAttribute(attr);
            }
            scan.from = piece = i + 3;
        }
    }
    scan.out.add(b + scan.from, taken - scan.from, n - scan.from);
    scan.out.flush();
    holdUpTo(taken);
    s.attr = scan.attr;
    return taken;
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
            const size_t taken = scanArt<false>(s, bytes + i, n - i, caller, context,
                                                sourceAt == noSource ? noSource : sourceAt + i, nullptr);
            if (taken > 0) {
                i += taken;
                continue;
            }
        }
        drawLocalBacklog();
        i += heldStep(s, bytes + i, n - i, caller, context);
        startArt(s);
    }
}

size_t passArtFile(ArtColours& s, const uint8_t* bytes, size_t n, CallerBytes caller, void* context,
                   uint64_t sourceAt, unsigned& lineFeedsLeft) {
    if (callerScreen.localMode || s.length != 0 || !s.betweenSequences || !callerScreen.coloursKnown) return 0;
    return scanArt<true>(s, bytes, n, caller, context, sourceAt, &lineFeedsLeft);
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
