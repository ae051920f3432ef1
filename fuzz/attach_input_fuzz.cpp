// What a watcher sends the door over the attach socket, through the door's
// `WatcherInput` and on into the key decoder as the door feeds it. Input: a
// seed byte for the cuts, then the watcher's bytes. Checks: the bytes cut
// into pieces anywhere give the same outcome and the same keys as in one
// piece; no key comes before a valid hello or after a fault; the keys are
// exactly the payloads of the well-formed key messages before the first
// fault (re-parsed here by a plain reference reader); the key decoder's
// queue stays in bounds.
#include <string>

#include "fuzz/fuzz_support.h"
#include "sysop/attach_protocol.h"
#include "sysop/key_decoder.h"

namespace {

struct Outcome {
    std::string keys;
    bool malformed = false;
};

void collect(void* ctx, const uint8_t* b, std::size_t n) {
    auto* keys = static_cast<std::string*>(ctx);
    if (n == 0 || n > attach::maxKeysPayload) fuzzFailure("a key message beyond its bounds reached the door");
    keys->append(reinterpret_cast<const char*>(b), n);
}

Outcome run(const std::string& bytes, unsigned seed) {
    attach::WatcherInput in;
    Outcome o;
    std::size_t i = 0;
    while (i < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        std::size_t piece = seed == 0 ? bytes.size() : 1 + (seed >> 16) % 40;
        if (piece > bytes.size() - i) piece = bytes.size() - i;
        auto st = in.feed(reinterpret_cast<const uint8_t*>(bytes.data() + i), piece, collect, &o.keys);
        if (st == attach::WatcherInput::Status::malformed) o.malformed = true;
        else if (o.malformed) fuzzFailure("a watcher went on after a fault");
        i += piece;
    }
    return o;
}

// The protocol as its header states it, read the plain way.
Outcome reference(const std::string& b) {
    Outcome o;
    bool greeted = false;
    std::size_t i = 0;
    while (i < b.size()) {
        if (b.size() - i < 3) return o;  // an unfinished header waits
        uint8_t type = static_cast<uint8_t>(b[i]);
        std::size_t len = static_cast<uint8_t>(b[i + 1]) | (static_cast<std::size_t>(static_cast<uint8_t>(b[i + 2])) << 8);
        if (len > attach::maxKeysPayload) {
            o.malformed = true;
            return o;
        }
        if (b.size() - i - 3 < len) return o;  // an unfinished payload waits
        const std::string payload = b.substr(i + 3, len);
        if (type == attach::msgHello && !greeted && len == 1 && payload[0] == attach::protocolVersion) {
            greeted = true;
        } else if (type == attach::msgKeys && greeted) {
            o.keys += payload;
        } else {
            o.malformed = true;
            return o;
        }
        i += 3 + len;
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    unsigned seed = in.byte();
    const std::string bytes = in.rest();
    Outcome whole = run(bytes, 0);
    Outcome cut = run(bytes, seed | 1);
    if (whole.keys != cut.keys || whole.malformed != cut.malformed)
        fuzzFailure("cut input gives another outcome than whole input");
    Outcome ref = reference(bytes);
    if (ref.keys != whole.keys || ref.malformed != whole.malformed)
        fuzzFailure("the door's reading differs from the protocol's");
    KeyDecoder d;
    uint64_t now = 1000;
    for (char c : whole.keys) {
        d.feed(static_cast<uint8_t>(c), now++);
        if (d.count > sizeof d.keys || d.head >= sizeof d.keys) fuzzFailure("the key queue left its bounds");
        if (seed & 2) d.takeKey();
    }
    return 0;
}
