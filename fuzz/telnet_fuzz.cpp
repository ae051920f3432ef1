// The telnet decoder over any bytes from the client. Input: a flag byte (bit
// 0: the door made its opening offer first; bits 1 to 7: the seed of the cuts)
// then the client's bytes. Checks: the bytes cut into pieces at any points
// decode as they do in one piece; data without IAC or CR passes unchanged;
// answers fit the room the header promises (the buffers are sized exactly,
// so the address sanitizer sees any overrun); and two codecs answering each
// other fall quiet.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/telnet.h"

namespace {
struct Decoded {
    std::vector<uint8_t> data, replies;
};

void decodePiece(TelnetCodec& codec, const uint8_t* in, std::size_t n, Decoded& d) {
    std::vector<uint8_t> out(n), room(telnetReplyRoom(n));
    TelnetReplies replies{room.data(), room.size()};
    std::size_t got = telnetDecode(codec, in, n, out.data(), replies);
    if (got > n) fuzzFailure("more data bytes than bytes read");
    if (replies.length > telnetReplyRoom(n)) fuzzFailure("answers beyond the room a read needs");
    d.data.insert(d.data.end(), out.begin(), out.begin() + static_cast<long>(got));
    d.replies.insert(d.replies.end(), room.begin(), room.begin() + static_cast<long>(replies.length));
}

TelnetCodec startCodec(bool offered) {
    TelnetCodec c;
    uint8_t offer[telnetOfferLength];
    if (offered) telnetOffer(c, offer);
    return c;
}

bool sameState(const TelnetCodec& a, const TelnetCodec& b) {
    return a.state == b.state && a.ours == b.ours && a.his == b.his && a.burst == b.burst &&
           a.oursAnswered == b.oursAnswered && a.hisAnswered == b.hisAnswered &&
           (a.state != TelnetCodec::State::option || a.verb == b.verb) && a.typeAsked == b.typeAsked &&
           a.typeKnown == b.typeKnown && a.typeLength == b.typeLength && a.type == b.type;
}

// The door's answers go to a second codec standing for the client, its
// answers back, and so on; a negotiation that never ends is a fault.
void requireQuietExchange(TelnetCodec& door, std::vector<uint8_t> toClient, bool offered) {
    TelnetCodec client = startCodec(false);
    if (offered) {
        uint8_t offer[telnetOfferLength];
        TelnetCodec scratch;
        telnetOffer(scratch, offer);
        toClient.insert(toClient.begin(), offer, offer + telnetOfferLength);
    }
    for (int round = 0; round < 64; ++round) {
        if (toClient.empty()) return;
        Decoded atClient;
        decodePiece(client, toClient.data(), toClient.size(), atClient);
        if (atClient.replies.empty()) return;
        Decoded atDoor;
        decodePiece(door, atClient.replies.data(), atClient.replies.size(), atDoor);
        toClient = atDoor.replies;
    }
    fuzzFailure("two codecs kept negotiating");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    uint8_t flags = in.byte();
    bool offered = flags & 1;
    std::string bytes = in.rest();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());

    TelnetCodec whole = startCodec(offered);
    Decoded once;
    decodePiece(whole, p, bytes.size(), once);

    TelnetCodec cut = startCodec(offered);
    Decoded pieces;
    unsigned seed = flags >> 1;
    for (std::size_t at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        std::size_t n = 1 + (seed >> 16) % 7;
        if (n > bytes.size() - at) n = bytes.size() - at;
        decodePiece(cut, p + at, n, pieces);
        at += n;
    }
    if (once.data != pieces.data || once.replies != pieces.replies || !sameState(whole, cut))
        fuzzFailure("cut input decodes differently");

    if (bytes.find('\xff') == std::string::npos && bytes.find('\r') == std::string::npos &&
        once.data != std::vector<uint8_t>(p, p + bytes.size()))
        fuzzFailure("plain data did not pass unchanged");

    requireQuietExchange(whole, once.replies, offered);
    return 0;
}
