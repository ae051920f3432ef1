// The sysop terminal's key decoder over any bytes. Input: a seed byte for the
// gaps between bytes (0 to 100 ms, so lone ESCs time out and sequences come
// in time or late), then the bytes. The decoder is driven as the key wait
// drives it: a due time-out is given its tick before the next byte. Checks:
// the queue stays in bounds, a time-out is never further off than the ESC
// wait and nothing waits once it has passed, and every 0 in the keys is the
// start of an extended key, followed by a scan code the decoder knows.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sysop/key_decoder.h"

namespace {
bool knownScanCode(uint8_t s) {
    return s == 3 ||                                                                 // Ctrl-@
           (s >= 16 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) ||  // Alt with a letter
           (s >= 59 && s <= 68) ||                                                   // F1 to F10
           s == 71 || s == 72 || s == 73 || s == 75 || s == 77 || s == 79 || s == 80 || s == 81 || s == 82 ||
           s == 83;  // cursor and editing keys
}

void checkQueue(const KeyDecoder& d, uint64_t now) {
    if (d.count > sizeof d.keys || d.head >= sizeof d.keys) fuzzFailure("the key queue left its bounds");
    int wait = d.msUntilTimeout(now);
    if (wait < -1 || wait > static_cast<int>(KeyDecoder::escapeWaitMs)) fuzzFailure("a time-out beyond the ESC wait");
}

void drain(KeyDecoder& d, std::vector<uint8_t>& keys) {
    while (d.hasKey()) keys.push_back(d.takeKey());
}

// Gives a due time-out its tick, as the key wait does when poll() times out.
void tickIfDue(KeyDecoder& d, uint64_t now) {
    int wait = d.msUntilTimeout(now);
    if (wait < 0) return;
    uint64_t due = now + static_cast<uint64_t>(wait);
    d.tick(due);
    checkQueue(d, due);
    if (d.msUntilTimeout(due) != -1) fuzzFailure("something still waits after its time-out");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const unsigned gaps[8] = {0, 0, 0, 1, 5, 24, 26, 100};
    FuzzInput in(data, size);
    unsigned seed = in.byte();
    KeyDecoder d;
    std::vector<uint8_t> keys;
    uint64_t now = 1000;
    while (!in.empty()) {
        seed = seed * 1103515245u + 12345u;
        unsigned gap = gaps[(seed >> 16) & 7];
        int wait = d.msUntilTimeout(now);
        if (wait >= 0 && static_cast<unsigned>(wait) <= gap) tickIfDue(d, now);
        now += gap;
        d.feed(in.byte(), now);
        checkQueue(d, now);
        // Now and then nobody reads for a while, so the queue fills.
        if ((seed >> 24) % 4 != 0) drain(d, keys);
    }
    tickIfDue(d, now);
    drain(d, keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != 0) continue;
        if (i + 1 == keys.size() || !knownScanCode(keys[i + 1]))
            fuzzFailure("a 0 key not followed by a scan code: the next key would be taken as one");
        ++i;
    }
    return 0;
}
