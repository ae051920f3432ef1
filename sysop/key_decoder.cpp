#include "sysop/key_decoder.h"

#include "support/cp437.h"
#include "support/key_codes.h"

namespace {

struct FinalKey {
    uint8_t final;
    uint8_t scan;
};

// ESC [ <final> and ESC O <final>: the same keys either way.
constexpr FinalKey letterFinals[] = {
    {'A', scanUp}, {'B', scanDown}, {'C', scanRight}, {'D', scanLeft}, {'H', scanHome}, {'F', scanEnd},
    {'P', scanF1}, {'Q', scanF2},   {'R', scanF3},    {'S', scanF4},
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

namespace {

// The letter of Alt sent with the eighth bit set, or 0.
uint8_t metaLetter(uint32_t code) {
    if (code < 0x80 || code > 0xFF) return 0;
    const uint8_t letter = static_cast<uint8_t>(code & 0x7F);
    return altLetterScanCode(letter) ? letter : 0;
}

}  // namespace

void KeyDecoder::feed(uint8_t byte, uint64_t nowMs) {
    if (consoleFunctionKey) {
        consoleFunctionKey = false;
        if (uint8_t scan = lookUp(bracketFinals, byte)) putExtended(scan);
        return;
    }
    if (!sequence.inSequence()) {
        ground(byte, nowMs);
        return;
    }
    const bool escAlone = sequence.state == ControlSequence::State::escape;
    if (byte == keyEscape && escAlone) put(keyEscape);  // ESC ESC: the first is the ESC key
    const SequenceEvent e = controlSequenceFeed(sequence, byte);
    if (e == SequenceEvent::pending) return;
    if (e == SequenceEvent::control || e == SequenceEvent::broken) {
        // A byte that breaks the sequence off: after a lone ESC, the ESC key
        // and then that byte; any other sequence is dropped.
        sequence.state = ControlSequence::State::ground;
        if (escAlone) put(keyEscape);
        ground(byte, nowMs);
        return;
    }
    sequenceEnded(e, byte, nowMs);
}

void KeyDecoder::sequenceEnded(SequenceEvent e, uint8_t byte, uint64_t nowMs) {
    const ControlSequence& s = sequence;
    switch (e) {
    case SequenceEvent::escape:
        if (uint8_t scan = altLetterScanCode(byte)) {
            putExtended(scan);
            return;
        }
        put(keyEscape);  // ESC then something else: the ESC key, then that byte
        ground(byte, nowMs);
        return;
    case SequenceEvent::csi: {
        if (s.marker != 0 || s.intermediate != 0) return;
        if (s.final == '[' && s.count == 0) {
            consoleFunctionKey = true;
            return;
        }
        // Modifiers (Shift, Ctrl) after the first ";" do not change the key.
        const uint8_t scan = s.final == '~' ? tildeScan(s.value(0)) : lookUp(letterFinals, s.final);
        if (scan) putExtended(scan);  // unknown sequences give nothing
        return;
    }
    case SequenceEvent::ss3:
        if (uint8_t scan = lookUp(letterFinals, s.final)) putExtended(scan);
        return;
    default: return;  // too long or malformed: nothing
    }
}

void KeyDecoder::ground(uint8_t byte, uint64_t nowMs) {
    if (byte >= 0x80 || lead != 0) {
        text(byte, nowMs);
        return;
    }
    if (byte == keyEscape) {
        controlSequenceFeed(sequence, byte);
        escapeAt = nowMs;
        return;
    }
    if (byte == keyDelete) {
        put(keyBackspace);
        return;
    }
    if (byte == 0) {
        // Ctrl-@ (Ctrl-Space): a PC keyboard gives it as the extended key 0, 3.
        // A bare 0 would make the next byte a scan code.
        putExtended(scanCtrlAt);
        return;
    }
    put(byte);
}

// The lead byte under way came alone: a terminal that sends Meta as the
// eighth bit sent Alt with a letter.
void KeyDecoder::leadAlone() {
    if (uint8_t letter = metaLetter(lead)) putExtended(altLetterScanCode(letter));
    lead = 0;
    utf8 = Utf8Decoder{};
}

// UTF-8 text, and the eight-bit Meta keys.
void KeyDecoder::text(uint8_t byte, uint64_t nowMs) {
    const bool continuation = byte >= 0x80 && byte < 0xC0;
    if (lead != 0 && !continuation) {
        leadAlone();
        ground(byte, nowMs);
        return;
    }
    const int32_t code = utf8Feed(utf8, byte);
    if (code != utf8Nothing) {
        lead = 0;
        if (int c = unicodeToCp437(static_cast<uint32_t>(code)); c > 0) put(static_cast<uint8_t>(c));
        else if (uint8_t letter = metaLetter(static_cast<uint32_t>(code))) putExtended(altLetterScanCode(letter));
        return;
    }
    if (utf8.missing != 0 && !continuation) {  // a lead byte: wait for the rest
        lead = byte;
        escapeAt = nowMs;
        return;
    }
    if (!continuation) {  // a byte that never begins a character
        lead = byte;
        leadAlone();
    }
}

int KeyDecoder::msUntilTimeout(uint64_t nowMs) const {
    if (!sequence.inSequence() && !consoleFunctionKey && lead == 0) return -1;
    uint64_t due = escapeAt + escapeWaitMs;
    return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

void KeyDecoder::tick(uint64_t nowMs) {
    int left = msUntilTimeout(nowMs);
    if (left != 0) return;
    if (lead != 0) {
        leadAlone();
        return;
    }
    consoleFunctionKey = false;
    const ControlSequence was = sequence;
    sequence.state = ControlSequence::State::ground;
    switch (was.state) {
    case ControlSequence::State::escape: put(keyEscape); break;
    case ControlSequence::State::ss3: putExtended(altLetterScanCode('O')); break;  // ESC O alone: Alt-O
    case ControlSequence::State::csi:  // a sequence that never ended: the ESC key and what came
        if (was.length == 0) {
            put(keyEscape);
            put('[');
        }
        break;
    default: break;
    }
}
