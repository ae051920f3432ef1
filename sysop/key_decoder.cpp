#include "sysop/key_decoder.h"

#include "support/cp437.h"
#include "support/key_codes.h"

namespace {


struct FinalKey {
    uint8_t final;
    uint8_t scan;
};

// ESC [ <final>
constexpr FinalKey csiFinals[] = {
    {'A', scanUp}, {'B', scanDown}, {'C', scanRight}, {'D', scanLeft}, {'H', scanHome}, {'F', scanEnd},
    {'P', scanF1}, {'Q', scanF2},   {'R', scanF3},    {'S', scanF4},
};

// ESC O <final>
constexpr FinalKey ss3Finals[] = {
    {'A', scanUp}, {'B', scanDown}, {'C', scanRight}, {'D', scanLeft}, {'H', scanHome},
    {'F', scanEnd}, {'P', scanF1},  {'Q', scanF2},    {'R', scanF3},   {'S', scanF4},
};

// ESC [ [ <final>: the Linux console's F1-F5.
constexpr FinalKey bracketFinals[] = {
    {'A', scanF1}, {'B', scanF2}, {'C', scanF3}, {'D', scanF4}, {'E', scanF5},
};

// ESC [ <number> ~
struct TildeKey {
    uint8_t number;
    uint8_t scan;
};
constexpr TildeKey tildeKeys[] = {
    {1, scanHome},  {2, scanInsert}, {3, scanDelete}, {4, scanEnd},  {5, scanPgUp},  {6, scanPgDn},
    {7, scanHome},  {8, scanEnd},    {11, scanF1},    {12, scanF2},  {13, scanF3},   {14, scanF4},
    {15, scanF5},   {17, scanF6},    {18, scanF7},    {19, scanF8},  {20, scanF9},   {21, scanF10},
};

// Alt with a letter: the scan code of the letter's key, A to Z.
constexpr uint8_t altLetters[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};

template <typename Table>
uint8_t lookUp(const Table& table, uint8_t final) {
    for (const auto& k : table)
        if (k.final == final) return k.scan;
    return 0;
}

uint8_t tildeScan(uint16_t number) {
    for (const auto& k : tildeKeys)
        if (k.number == number) return k.scan;
    return 0;
}

}  // namespace

uint8_t altLetterScanCode(uint8_t letter) {
    if (letter >= 'a' && letter <= 'z') return altLetters[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return altLetters[letter - 'A'];
    return 0;
}

void KeyDecoder::put(uint8_t k) {
    if (count == sizeof keys) return;  // nobody reads: the oldest stay
    keys[(head + count) % sizeof keys] = k;
    ++count;
}

void KeyDecoder::putExtended(uint8_t scan) {
    if (count + 2 > static_cast<int>(sizeof keys)) return;
    put(0);
    put(scan);
}

uint8_t KeyDecoder::takeKey() {
    if (count == 0) return 0;
    uint8_t k = keys[head];
    head = static_cast<uint8_t>((head + 1) % sizeof keys);
    --count;
    return k;
}

void KeyDecoder::feed(uint8_t byte, uint64_t nowMs) {
    switch (state) {
    case State::ground: ground(byte, nowMs); break;
    case State::escape: escape(byte, nowMs); break;
    case State::csi: csi(byte); break;
    case State::ss3: ss3(byte); break;
    case State::csiBracket: csiBracket(byte); break;
    case State::utf8: utf8(byte, nowMs); break;
    }
}

void KeyDecoder::ground(uint8_t byte, uint64_t nowMs) {
    if (byte == keyEscape) {
        state = State::escape;
        escapeAt = nowMs;
        return;
    }
    if (byte == 127) {
        put(8);
        return;
    }
    if (byte == 0) {
        // Ctrl-@ (Ctrl-Space): a PC keyboard gives it as the extended key 0, 3.
        // A bare 0 would make the next byte a scan code.
        putExtended(scanCtrlAt);
        return;
    }
    if (byte < 0x80) {
        put(byte);
        return;
    }
    // The lead byte of a UTF-8 character; stray continuation bytes are dropped.
    if (byte >= 0xC2 && byte <= 0xF4) {
        utf8Left = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        codePoint = byte & (0x3F >> utf8Left);
        state = State::utf8;
    }
}

void KeyDecoder::utf8(uint8_t byte, uint64_t nowMs) {
    if ((byte & 0xC0) != 0x80) {  // broken sequence: drop it, take the byte afresh
        state = State::ground;
        ground(byte, nowMs);
        return;
    }
    codePoint = (codePoint << 6) | (byte & 0x3F);
    if (--utf8Left > 0) return;
    state = State::ground;
    int c = unicodeToCp437(codePoint);
    if (c > 0) put(static_cast<uint8_t>(c));
}

void KeyDecoder::escape(uint8_t byte, uint64_t nowMs) {
    param = 0;
    secondParam = false;
    if (byte == '[') {
        state = State::csi;
        return;
    }
    if (byte == 'O') {
        state = State::ss3;
        return;
    }
    state = State::ground;
    if (uint8_t scan = altLetterScanCode(byte)) {
        putExtended(scan);
        return;
    }
    put(keyEscape);  // ESC then something else: the ESC key, then that byte
    ground(byte, nowMs);
}

void KeyDecoder::csi(uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        if (!secondParam && param < 1000) param = static_cast<uint16_t>(param * 10 + (byte - '0'));
        return;
    }
    if (byte == ';') {
        secondParam = true;  // modifiers (Shift, Ctrl) do not change the key
        return;
    }
    if (byte == '[' && param == 0 && !secondParam) {
        state = State::csiBracket;
        return;
    }
    if (byte < 0x40 || byte > 0x7E) {
        if (byte < 0x20) state = State::ground;  // a control byte breaks it off
        return;                                  // intermediates are skipped
    }
    state = State::ground;
    uint8_t scan = byte == '~' ? tildeScan(param) : lookUp(csiFinals, byte);
    if (scan) putExtended(scan);  // unknown sequences give nothing
}

void KeyDecoder::ss3(uint8_t byte) {
    if (byte >= '0' && byte <= '9') return;  // modifier digits
    state = State::ground;
    if (uint8_t scan = lookUp(ss3Finals, byte)) putExtended(scan);
}

void KeyDecoder::csiBracket(uint8_t byte) {
    state = State::ground;
    if (uint8_t scan = lookUp(bracketFinals, byte)) putExtended(scan);
}

int KeyDecoder::msUntilTimeout(uint64_t nowMs) const {
    if (state != State::escape && state != State::csi && state != State::ss3 && state != State::csiBracket)
        return -1;
    uint64_t due = escapeAt + escapeWaitMs;
    return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

void KeyDecoder::tick(uint64_t nowMs) {
    int left = msUntilTimeout(nowMs);
    if (left != 0) return;
    State was = state;
    state = State::ground;
    switch (was) {
    case State::escape: put(keyEscape); break;
    case State::ss3: putExtended(altLetterScanCode('O')); break;  // ESC O alone: Alt-O
    case State::csi:  // a sequence that never ended: the ESC key and what came
        if (param == 0 && !secondParam) {
            put(keyEscape);
            put('[');
        }
        break;
    default: break;
    }
}
