#include "input/key_sequence.h"

#include "support/key_codes.h"

namespace {

KeyStep finish(uint8_t key, NavKey nav = NavKey::none) { return KeyStep{true, key, nav}; }

constexpr KeyStep goOn{};

// Arrows and Home/End by their final byte alone (ESC [ x, ESC O x).
NavKey navOfFinal(uint8_t final, bool csi) {
    switch (final) {
    case 'A': return NavKey::up;
    case 'B': return NavKey::down;
    case 'C': return NavKey::right;
    case 'D': return NavKey::left;
    case 'H': return NavKey::home;
    case 'F': return NavKey::end;
    case 'K': return csi ? NavKey::end : NavKey::none;
    default: return NavKey::none;
    }
}

// ESC [ n ~
NavKey navOfTilde(uint8_t number) {
    switch (number) {
    case 1: case 7: return NavKey::home;
    case 4: case 8: return NavKey::end;
    case 3: return NavKey::del;
    default: return NavKey::none;
    }
}

// A whole control sequence: the arrows and Home/End by their final byte
// alone, ESC [ n ~ by its one number; any other parameters, a private
// marker or an intermediate make it no key.
NavKey navOfCsi(const ControlSequence& s) {
    if (s.marker != 0 || s.intermediate != 0) return NavKey::none;
    if (s.length == 0) return navOfFinal(s.final, true);
    if (s.final == '~' && s.count == 1 && !s.endsInSeparator)
        return navOfTilde(static_cast<uint8_t>(s.param[0] > 99 ? 99 : s.param[0]));  // any big one is none
    return NavKey::none;
}

}  // namespace

KeyStep keySequenceFeed(KeySequence& s, uint8_t byte) {
    s.last = byte;
    if (byte == keyDelete) return finish(byte);  // the caller's Backspace or Delete
    switch (controlSequenceFeed(s.reader, byte)) {
    case SequenceEvent::pending: return goOn;
    case SequenceEvent::csi: return finish(0, navOfCsi(s.reader));
    case SequenceEvent::ss3: return finish(0, navOfFinal(s.reader.final, false));  // modifiers do not change it
    case SequenceEvent::ignored: return finish(0);  // swallowed whole
    case SequenceEvent::text:
    case SequenceEvent::control:
    case SequenceEvent::escape:
    case SequenceEvent::broken: break;
    }
    return finish(byte);
}

KeyStep keySequenceCutOff(const KeySequence& s) {
    if (s.reader.state == ControlSequence::State::swallow) return finish(0);
    return finish(s.last);
}
