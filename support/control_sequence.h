// The one reader of escape and control sequences, for what the door draws
// on the sysop's screen and for what terminals send as keys. It takes one
// byte at a time and keeps all its state in ControlSequence, so input may be
// split at any byte; it never allocates.
//
//   ESC [ P... I... F   a control sequence: parameter bytes 0x30-0x3F (the
//                       numbers and their ";" separators, a private marker
//                       "<", "=", ">" or "?" first), intermediate bytes
//                       0x20-0x2F, then a final byte 0x40-0x7E
//   ESC O d... F        SS3: digits (a key's modifier) and one final byte
//   ESC F               ESC and one byte that starts neither of them
//
// Inside a sequence, a control byte (below 0x20) is handed out on its own
// and the sequence goes on, as terminals act on it; another ESC gives the
// sequence up and starts a new one; DEL is passed over. A byte that cannot
// be in a sequence (0x80 and above; in SS3 anything but a digit or a final
// byte) breaks it off and is handed back. A control sequence with more than
// controlSequenceLongest parameter and intermediate bytes, or with a
// parameter byte after an intermediate one, a ":" or a private marker past
// its first byte, is swallowed to its final byte and reported as ignored:
// none of it ever reads as text.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t controlSequenceLongest = 16;

// What one byte did.
enum class SequenceEvent : uint8_t {
    pending,  // it belongs to a sequence that goes on (or starts one: ESC)
    text,     // a byte outside any sequence (ESC never is one)
    control,  // a control byte inside a sequence; the sequence goes on
    csi,      // it ends a control sequence: see final, marker, the parameters
    ss3,      // it ends ESC O: see final (and the parameters of its digits)
    escape,   // the byte after an ESC that starts no sequence: see final
    ignored,  // it ends a sequence too long or malformed to act on
    broken,   // it cannot be in a sequence: the sequence is dropped, the
              // byte is handed back as outside any sequence
};

struct ControlSequence {
    enum class State : uint8_t { ground, escape, csi, csiIntermediate, ss3, swallow };
    // Each parameter byte may start a new parameter: one more than there
    // are bytes.
    static constexpr uint8_t mostParams = controlSequenceLongest + 1;
    static constexpr uint16_t largestValue = 32767;  // a bigger number is held here

    State state = State::ground;
    uint8_t longest = controlSequenceLongest;  // the bound
    uint8_t length = 0;        // parameter and intermediate bytes so far
    uint8_t count = 0;         // parameters so far (an empty one counts, as 0)
    bool endsInSeparator = false;  // the last parameter byte was ";"
    bool dropped = false;      // parameters past mostParams came (and went)
    uint8_t marker = 0;        // the private marker, or 0
    uint8_t intermediate = 0;  // the last intermediate byte, or 0
    uint8_t final = 0;         // the final byte once the sequence is done
    uint16_t param[mostParams] = {};

    bool inSequence() const { return state != State::ground; }
    // Parameter i, or orElse when it is missing or empty (0).
    uint16_t value(uint8_t i, uint16_t orElse = 0) const {
        return i < count && param[i] != 0 ? param[i] : orElse;
    }
    bool operator==(const ControlSequence&) const = default;
};

// Reads one byte.
SequenceEvent controlSequenceFeed(ControlSequence& sequence, uint8_t byte);

// Reads bytes from a block until one does something (any event but
// pending); `taken` counts the bytes read, that one included. Pending when
// the block ended first. The same as feeding them one at a time.
SequenceEvent controlSequenceRead(ControlSequence& sequence, const uint8_t* bytes, size_t n, size_t& taken);
