// Telnet on a raw link: the caller's bytes with the protocol taken out, and
// the door's bytes made safe for it.
//
// The decoder is one state machine whose whole state lives in TelnetCodec, so
// a command may arrive split at any byte across reads. It removes commands,
// option negotiations and subnegotiations, turns IAC IAC into one 255 byte and
// CR NUL / CR LF into CR, and answers the client's negotiations: options the
// door offers are accepted, every other one refused. A client that agrees to
// tell its terminal type is asked for it once, and its first answer is kept.
//
// Answers never loop, even with a peer that answers our answers: a request
// for the state already in force is not answered, and once a side of an
// option has changed state it answers nothing more on that side until the
// client sends data again (a request for a declined option is refused every
// time: that changes nothing, so no peer answers it back). A peer that flips an option back and forth in one
// burst (DO, DONT, ...) gets the first answer only and keeps the state that
// answer named; the commands that follow in the same burst are the peer's
// answers to ours, or requests it will repeat once it has seen our answer.
// A client that negotiates between keystrokes gets every change answered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace telnet {
constexpr uint8_t SE = 240, NOP = 241, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255;
constexpr uint8_t optBinary = 0, optEcho = 1, optSuppressGoAhead = 3, optTerminalType = 24;
constexpr uint8_t subIs = 0, subSend = 1;
}  // namespace telnet

struct TelnetCodec {
    enum class State : uint8_t { data, afterCr, afterIac, option, sub, subSkip, subIac, typeSub, typeName, typeNameIac };
    // One side of one option: off, on, or asked for and not yet answered.
    enum class Side : uint8_t { off, on, wantOn };

    State state = State::data;
    uint8_t verb = 0;  // WILL/WONT/DO/DONT awaiting its option byte
    std::array<Side, 256> ours{};  // options the door performs
    std::array<Side, 256> his{};   // options the client performs
    // The burst of negotiation under way: it ends at the client's next data
    // byte. A side whose answered-in mark equals `burst` has been answered in
    // it and answers nothing more until the burst ends.
    uint32_t burst = 1;
    bool answeredInBurst = false;
    std::array<uint32_t, 256> oursAnswered{};
    std::array<uint32_t, 256> hisAnswered{};
    // The client's terminal type, asked for once when it agreed to tell it;
    // its first answer is kept (printable ASCII, at most typeLongest bytes).
    static constexpr size_t typeLongest = 40;
    bool typeAsked = false;
    bool typeKnown = false;
    uint8_t typeLength = 0;
    std::array<char, typeLongest + 1> type{};
};

// Where the decoder puts its answers to the client (raw protocol bytes).
struct TelnetReplies {
    uint8_t* data;
    size_t capacity;
    size_t length = 0;
};

// The answer room a read of n bytes needs: each answer is three bytes for an
// option byte, and the first option byte of a read may end a negotiation
// begun in the read before, so a one-byte read can need three; the one
// request for the terminal type adds six.
constexpr size_t telnetReplyRoom(size_t n) { return n + 2 + 6; }

// Decodes n bytes of the link into out (room for n bytes); returns the number
// of data bytes. Answers to negotiations are appended to replies, which needs
// telnetReplyRoom(n) bytes free; an answer without room is lost.
size_t telnetDecode(TelnetCodec& codec, const uint8_t* in, size_t n, uint8_t* out, TelnetReplies& replies);

// One byte for the link: 255 doubled. Returns the count written to out (1 or 2).
size_t telnetEncode(uint8_t byte, uint8_t out[2]);

// How many bytes from p on hold no 255 (n when none does): found with one
// block search.
size_t telnetPlainRun(const uint8_t* p, size_t n);

// n bytes for the link, 255 doubled, into out (room for 2n bytes): the runs
// between the 255s are found with a block search and copied whole. Returns
// the count written to out.
size_t telnetEncode(const uint8_t* in, size_t n, uint8_t* out);

// The door's opening offer (WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY,
// DO BINARY, DO TERMINAL-TYPE), noted in the codec as asked for. Writes
// telnetOfferLength bytes and returns that.
constexpr size_t telnetOfferLength = 15;
size_t telnetOffer(TelnetCodec& codec, uint8_t out[telnetOfferLength]);

// The terminal type the client named, or "" while none is known.
inline const char* telnetTerminalType(const TelnetCodec& codec) { return codec.typeKnown ? codec.type.data() : ""; }
