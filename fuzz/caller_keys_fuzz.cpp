// The caller's bytes on their way to keys: the UTF-8 decoder, the escape
// sequence reader, and both behind readKey. Input: a flag byte (bit 0: a
// UTF-8 caller; the rest seeds the cuts of the link reads), then the bytes.
// Checks:
// - the decoder gives an ASCII byte only for that byte, and a high key only
//   where the bytes just read are exactly that key's UTF-8 form; no other
//   byte ever leaks through;
// - the sequence reader ends within its bound, and a navigation key is key 0;
// - readKey, fed the bytes in random reads, returns at most one navigation
//   flag and never a key together with one.
#include <stdexcept>
#include <string>

#include "door/door_state.h"
#include "fuzz/fuzz_support.h"
#include "input/key_input.h"
#include "input/key_sequence.h"
#include "platform/program_exit.h"
#include "term/caller_utf8.h"
#include "term/output.h"

namespace {

void checkDecoder(const std::string& bytes) {
    Utf8Decoder d;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        const int key = utf8Decode(d, b);
        if (key == utf8NoKey) continue;
        if (key < 0 || key > 255) fuzzFailure("the decoder gave a key outside a byte");
        if (key < 0x80) {
            if (key != b) fuzzFailure("an ASCII key that is not the byte read");
            continue;
        }
        char form[cp437Utf8Longest];
        const size_t n = static_cast<size_t>(cp437ToUtf8(static_cast<uint8_t>(key), form));
        if (n > i + 1 || bytes.compare(i + 1 - n, n, form, n) != 0)
            fuzzFailure("a key whose UTF-8 form is not the bytes read");
    }
}

void checkSequences(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        KeySequence s;
        KeyStep step;
        size_t taken = 0;
        while (!step.done && i < bytes.size()) {
            // An ESC inside a sequence starts a new one: what follows is
            // that sequence's, counted afresh.
            if (bytes[i] == 27) taken = 0;
            step = keySequenceFeed(s, static_cast<uint8_t>(bytes[i++]));
            ++taken;
            if (s.reader.length > keySequenceLongest || s.reader.count > ControlSequence::mostParams)
                fuzzFailure("a sequence grew past its bound");
        }
        if (!step.done) step = keySequenceCutOff(s);
        // One past the bound is swallowed: none of its bytes is typed (a
        // byte that breaks it off is a key of its own, and never printable).
        if (taken > keySequenceLongest + 2u && step.key >= 0x20 && step.key < 0x7F)
            fuzzFailure("a long sequence typed one of its bytes");
        if (step.nav != NavKey::none && step.key != 0) fuzzFailure("a navigation key with a character");
    }
}

void checkReadKey(FuzzInput& in, unsigned seed, bool utf8) {
    FakePlatform fake;
    limitIdleWaits(fake);
    freshProgramState();
    startSession(false);
    sessionState.fossilActive = true;
    setCallerCharset(utf8 ? CallerCharset::utf8 : CallerCharset::cp437);
    while (!in.empty()) {
        seed = seed * 1103515245u + 12345u;
        fake.thenLink(in.take(1 + (seed >> 16) % 8));
    }
    try {
        for (int keys = 0; keys < 100000; ++keys) {
            const Key key = readKey();
            if (key.nav != NavKey::none && key.byte != 0) fuzzFailure("a key together with a navigation meaning");
        }
    } catch (const ProgramExit&) {
    } catch (const std::runtime_error&) {
        // The bytes ran out: the wait for the next key cannot end.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    const std::string bytes = FuzzInput(data + (size ? 1 : 0), size ? size - 1 : 0).rest();
    checkDecoder(bytes);
    checkSequences(bytes);
    checkReadKey(in, flags >> 1, (flags & 1) != 0);
    return 0;
}
