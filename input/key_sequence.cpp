#include "input/key_sequence.h"

#include "support/strings.h"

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

KeyStep csiFinal(const KeySequence& s, uint8_t final) {
    NavKey nav = NavKey::none;
    if (s.length == 0) nav = navOfFinal(final, true);
    else if (s.plainNumber && final == '~') nav = navOfTilde(s.number);
    return finish(0, nav);
}

KeyStep csiByte(KeySequence& s, uint8_t byte) {
    if (byte >= 0x40 && byte <= 0x7E) return csiFinal(s, byte);
    if (byte < 0x20 || byte > 0x3F) return finish(byte);  // cannot continue it
    if (s.length == keySequenceLongest) return finish(0);  // given up
    ++s.length;
    if (isDigit(byte) && s.plainNumber) {
        const unsigned n = s.number * 10u + (byte - '0');
        s.number = static_cast<uint8_t>(n > 99 ? 99 : n);  // any big number maps to none
    } else {
        s.plainNumber = false;
    }
    return goOn;
}

}  // namespace

KeyStep keySequenceFeed(KeySequence& s, uint8_t byte) {
    s.last = byte;
    switch (s.state) {
    case KeySequence::State::afterEsc:
        if (byte == '[') { s.state = KeySequence::State::csi; return goOn; }
        if (byte == 'O') { s.state = KeySequence::State::ss3; return goOn; }
        return finish(byte);
    case KeySequence::State::csi:
        return csiByte(s, byte);
    case KeySequence::State::ss3:
        if (byte >= 0x40 && byte <= 0x7E) return finish(0, navOfFinal(byte, false));
        return finish(byte);
    }
    return finish(byte);
}

KeyStep keySequenceCutOff(const KeySequence& s) { return finish(s.last); }
