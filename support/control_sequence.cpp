#include "support/control_sequence.h"

namespace {

using State = ControlSequence::State;
using Event = SequenceEvent;

// What a byte is to the reader.
enum class Kind : uint8_t {
    control,       // 0x00-0x1F but ESC
    esc,           // 0x1B
    intermediate,  // 0x20-0x2F
    digit,         // 0x30-0x39
    colon,         // 0x3A: sub-parameters, which nothing here reads
    separator,     // 0x3B
    marker,        // 0x3C-0x3F
    bracket,       // "[" (a final byte, or the start of a control sequence)
    letterO,       // "O" (a final byte, or the start of SS3)
    final,         // the other bytes 0x40-0x7E
    del,           // 0x7F
    high,          // 0x80-0xFF
};

constexpr Kind kindOf(int b) {
    if (b == 0x1B) return Kind::esc;
    if (b < 0x20) return Kind::control;
    if (b < 0x30) return Kind::intermediate;
    if (b < 0x3A) return Kind::digit;
    if (b == 0x3A) return Kind::colon;
    if (b == 0x3B) return Kind::separator;
    if (b < 0x40) return Kind::marker;
    if (b == '[') return Kind::bracket;
    if (b == 'O') return Kind::letterO;
    if (b < 0x7F) return Kind::final;
    if (b == 0x7F) return Kind::del;
    return Kind::high;
}

struct KindTable {
    Kind kind[256];
    constexpr KindTable() : kind() {
        for (int b = 0; b < 256; ++b) kind[b] = kindOf(b);
    }
};
constexpr KindTable kinds;

constexpr int kindCount = static_cast<int>(Kind::high) + 1;
constexpr int stateCount = static_cast<int>(State::swallow) + 1;

// What a byte does in a state.
enum class Action : uint8_t {
    text,          // outside any sequence
    start,         // ESC: a new sequence (giving up one under way)
    control,       // a control byte; the sequence goes on
    skip,          // passed over (DEL)
    broken,        // ends the sequence, handed back
    toCsi,         // ESC [
    toSs3,         // ESC O
    escapeFinal,   // ESC and this byte
    digit,         // a parameter's digit
    separator,     // ";"
    marker,        // a private marker (only as the first byte)
    intermediate,  // an intermediate byte
    malformed,     // a byte that makes the sequence one to swallow
    csiFinal,      // ends a control sequence
    ss3Digit,      // a modifier's digit after ESC O
    ss3Final,      // ends ESC O
    swallowed,     // inside a sequence being swallowed
    ignoredFinal,  // ends a sequence being swallowed
};

constexpr Action actionOf(State st, Kind k) {
    if (st == State::ground) return k == Kind::esc ? Action::start : Action::text;
    switch (k) {
    case Kind::control: return Action::control;
    case Kind::esc: return Action::start;
    case Kind::del: return Action::skip;
    case Kind::high: return Action::broken;
    default: break;
    }
    const bool final = k == Kind::final || k == Kind::bracket || k == Kind::letterO;
    switch (st) {
    case State::escape:
        if (k == Kind::bracket) return Action::toCsi;
        if (k == Kind::letterO) return Action::toSs3;
        return Action::escapeFinal;
    case State::csi:
        if (final) return Action::csiFinal;
        if (k == Kind::digit) return Action::digit;
        if (k == Kind::separator) return Action::separator;
        if (k == Kind::marker) return Action::marker;
        if (k == Kind::intermediate) return Action::intermediate;
        return Action::malformed;  // ":"
    case State::csiIntermediate:
        if (final) return Action::csiFinal;
        if (k == Kind::intermediate) return Action::intermediate;
        return Action::malformed;  // a parameter byte after an intermediate one
    case State::ss3:
        if (final) return Action::ss3Final;
        if (k == Kind::digit) return Action::ss3Digit;
        return Action::broken;
    case State::swallow: return final ? Action::ignoredFinal : Action::swallowed;
    case State::ground: break;
    }
    return Action::text;
}

struct Transitions {
    Action action[stateCount][256];
    constexpr Transitions() : action() {
        for (int st = 0; st < stateCount; ++st)
            for (int b = 0; b < 256; ++b) action[st][b] = actionOf(static_cast<State>(st), kinds.kind[b]);
    }
};
constexpr Transitions transitions;

// A new sequence: everything but the bound starts afresh (parameters are
// set as they come).
inline void start(ControlSequence& s) {
    s.state = State::escape;
    s.length = 0;
    s.count = 0;
    s.endsInSeparator = false;
    s.dropped = false;
    s.marker = 0;
    s.intermediate = 0;
    s.final = 0;
}

inline Event end(ControlSequence& s, uint8_t byte, Event e) {
    s.final = byte;
    s.state = State::ground;
    return e;
}

inline void addDigit(ControlSequence& s, uint8_t byte) {
    s.endsInSeparator = false;
    if (s.count == 0) {
        s.count = 1;
        s.param[0] = 0;
    }
    if (s.dropped) return;
    uint16_t& v = s.param[s.count - 1];
    const unsigned n = v * 10u + (byte - '0');
    v = static_cast<uint16_t>(n > ControlSequence::largestValue ? ControlSequence::largestValue : n);
}

inline void addSeparator(ControlSequence& s) {
    if (s.count == 0) {  // the empty parameter before it
        s.count = 1;
        s.param[0] = 0;
    }
    if (s.count < ControlSequence::mostParams) s.param[s.count++] = 0;
    else s.dropped = true;
    s.endsInSeparator = true;
}

// The byte of a control sequence that counts towards its bound.
inline Event collect(ControlSequence& s, uint8_t byte, Action a) {
    if (s.length >= s.longest) {
        s.state = State::swallow;
        return Event::pending;
    }
    ++s.length;
    switch (a) {
    case Action::digit: addDigit(s, byte); break;
    case Action::separator: addSeparator(s); break;
    case Action::marker:
        if (s.length == 1) s.marker = byte;
        else s.state = State::swallow;
        break;
    case Action::intermediate:
        s.intermediate = byte;
        s.state = State::csiIntermediate;
        break;
    default: s.state = State::swallow; break;
    }
    return Event::pending;
}

inline Event feed(ControlSequence& s, uint8_t byte) {
    const Action a = transitions.action[static_cast<int>(s.state)][byte];
    switch (a) {
    case Action::text: return Event::text;
    case Action::start: start(s); return Event::pending;
    case Action::control: return Event::control;
    case Action::skip:
    case Action::swallowed: return Event::pending;
    case Action::broken:
        // Past the bound an SS3 is swallowed whatever parameter or
        // intermediate byte comes: none of a long sequence's bytes is text.
        if (s.state == State::ss3 && byte >= 0x20 && byte <= 0x3F &&
            (s.length >= s.longest || s.length >= controlSequenceLongest)) {
            s.state = State::swallow;
            return Event::pending;
        }
        s.state = State::ground;
        return Event::broken;
    case Action::toCsi: s.state = State::csi; return Event::pending;
    case Action::toSs3: s.state = State::ss3; return Event::pending;
    case Action::escapeFinal: return end(s, byte, Event::escape);
    case Action::digit:
    case Action::separator:
    case Action::marker:
    case Action::intermediate:
    case Action::malformed: return collect(s, byte, a);
    case Action::csiFinal: return end(s, byte, Event::csi);
    case Action::ss3Digit:
        // Past the bound an SS3 key's modifier digits are swallowed to its
        // final byte, as a control sequence's are: none of them is typed.
        if (s.length >= s.longest || s.length >= controlSequenceLongest) {
            s.state = State::swallow;
            return Event::pending;
        }
        ++s.length;
        addDigit(s, byte);
        return Event::pending;
    case Action::ss3Final: return end(s, byte, Event::ss3);
    case Action::ignoredFinal: return end(s, byte, Event::ignored);
    }
    return Event::text;
}

// The run of digits and separators of a control sequence from bytes[i],
// read with the parameter under way held in locals (colour changes in art
// come every few characters); stops at any other byte and at the bound,
// which feed() then deals with. Returns where it stopped.
size_t readParams(ControlSequence& s, const uint8_t* bytes, size_t i, size_t n) {
    const size_t room = static_cast<size_t>(s.longest - s.length);
    const size_t stop = n - i < room ? n : i + room;
    if (i == stop) return i;
    unsigned count = s.count;
    if (count == 0) {
        if (bytes[i] != ';' && static_cast<uint8_t>(bytes[i] - '0') > 9) return i;
        count = 1;
        s.param[0] = 0;
    }
    unsigned value = s.param[count - 1];
    bool dropped = s.dropped;
    size_t j = i;
    for (; j < stop; ++j) {
        const unsigned d = static_cast<uint8_t>(bytes[j] - '0');
        if (d <= 9) {
            value = value * 10 + d;
            if (value > ControlSequence::largestValue) value = ControlSequence::largestValue;
            continue;
        }
        if (bytes[j] != ';') break;
        if (!dropped) s.param[count - 1] = static_cast<uint16_t>(value);
        if (count < ControlSequence::mostParams) ++count;
        else dropped = true;
        value = 0;
    }
    if (!dropped) s.param[count - 1] = static_cast<uint16_t>(value);
    if (j > i) s.endsInSeparator = bytes[j - 1] == ';';
    s.length = static_cast<uint8_t>(s.length + (j - i));
    s.count = static_cast<uint8_t>(count);
    s.dropped = dropped;
    return j;
}

}  // namespace

SequenceEvent controlSequenceFeed(ControlSequence& s, uint8_t byte) { return feed(s, byte); }

SequenceEvent controlSequenceRead(ControlSequence& s, const uint8_t* bytes, size_t n, size_t& taken) {
    for (size_t i = 0; i < n; ++i) {
        if (s.state == State::ground && bytes[i] == 0x1B && i + 1 < n && bytes[i + 1] == '[') {
            start(s);  // ESC [ in one step
            s.state = State::csi;
            if (++i + 1 == n) break;
            ++i;
        }
        if (s.state == State::csi) {
            i = readParams(s, bytes, i, n);
            if (i == n) break;
            if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) {  // its final byte, at once
                taken = i + 1;
                return end(s, bytes[i], Event::csi);
            }
        }
        const Event e = feed(s, bytes[i]);
        if (e != Event::pending) {
            taken = i + 1;
            return e;
        }
    }
    taken = n;
    return Event::pending;
}
