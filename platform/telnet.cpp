/*
 * Separates a Telnet byte stream into user data and option commands, and builds the bytes for the
 * other direction. The decoder is a state machine whose position lives in the TelnetCodec, so a
 * command split between two calls resumes where it stopped. Each option has a state for our side
 * and one for his; an opening offer marks some as wanted, and later requests move them on, with
 * any answers collected in a reply buffer for the caller.
 */
#include "platform/telnet.h"

using namespace telnet;

namespace {

using Side = TelnetCodec::Side;
using State = TelnetCodec::State;

// The door performs these options for the client.
bool weOffer(uint8_t option) {
    return option == optEcho || option == optSuppressGoAhead || option == optBinary;
}

// The door lets the client perform these.
bool weAccept(uint8_t option) { return option == optBinary || option == optSuppressGoAhead; }

// All three bytes or none: a command cut short would make the peer take the next byte sent as its
// option.
void reply(TelnetReplies& r, uint8_t verb, uint8_t option) {
    if (r.length + 3 > r.capacity) return;
    r.data[r.length++] = IAC;
    r.data[r.length++] = verb;
    r.data[r.length++] = option;
}

// A request (DO or WILL) or a refusal (DONT or WONT) for one side of an
// option. `agree`/`refuse` are the verbs this side answers with.
void negotiate(Side& side, bool enable, bool allowed, uint8_t agree, uint8_t refuse, uint8_t option,
               TelnetReplies& r) {
    // An answer goes out only when a request changes or refuses a settled state. A repeated DO for
    // an option already on gets silence, which keeps two ends from acknowledging each other for
    // ever.
    if (enable) {
        switch (side) {
        case Side::off:
            if (allowed) { side = Side::on; reply(r, agree, option); }
            else reply(r, refuse, option);
            break;
        case Side::wantOn: side = Side::on; break;  // the answer to our offer
        case Side::on: break;
        }
    } else {
        switch (side) {
        case Side::on: side = Side::off; reply(r, refuse, option); break;
        case Side::wantOn: side = Side::off; break;  // our offer refused
        case Side::off: break;
        }
    }
}

// The option may be any byte value, so both tables are indexed over 0 to 255.
void onOption(TelnetCodec& c, uint8_t option, TelnetReplies& r) {
    switch (c.verb) {
    case DO: negotiate(c.ours[option], true, weOffer(option), WILL, WONT, option, r); break;
    case DONT: negotiate(c.ours[option], false, weOffer(option), WILL, WONT, option, r); break;
    case WILL: negotiate(c.his[option], true, weAccept(option), DO, DONT, option, r); break;
    case WONT: negotiate(c.his[option], false, weAccept(option), DO, DONT, option, r); break;
    default: break;
    }
}

// The byte after IAC.
State afterIac(TelnetCodec& c, uint8_t b, uint8_t* out, size_t& n) {
    switch (b) {
    case IAC: out[n++] = IAC; return State::data;
    case SB: return State::sub;
    case WILL: case WONT: case DO: case DONT: c.verb = b; return State::option;
    default: return State::data;  // a two-byte command (NOP, GA, AYT, ...): dropped
    }
}

}  // namespace

size_t telnetDecode(TelnetCodec& c, const uint8_t* in, size_t count, uint8_t* out, TelnetReplies& replies) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = in[i];
        switch (c.state) {
        // CR LF and CR NUL both come out as a lone CR; any other byte after a CR is handled as
        // ordinary input.
        case State::afterCr:
            if (b == 0 || b == '\n') { c.state = State::data; break; }
            [[fallthrough]];
        case State::data:
            if (b == IAC) c.state = State::afterIac;
            else {
                out[n++] = b;
                c.state = b == '\r' ? State::afterCr : State::data;
            }
            break;
        case State::afterIac: c.state = afterIac(c, b, out, n); break;
        case State::option:
            onOption(c, b, replies);
            c.state = State::data;
            break;
        case State::sub: if (b == IAC) c.state = State::subIac; break;
        // A doubled IAC returns to the subnegotiation, so in IAC IAC SE the SE is content and does
        // not end it.
        case State::subIac: c.state = b == SE ? State::data : State::sub; break;
        }
    }
    // Each input byte yields at most one output byte, so out needs room for count bytes.
    return n;
}

size_t telnetEncode(uint8_t byte, uint8_t out[2]) {
    out[0] = byte;
    if (byte != IAC) return 1;
    out[1] = IAC;
    return 2;
}

size_t telnetOffer(TelnetCodec& c, uint8_t out[12]) {
    const uint8_t offer[12] = {IAC, WILL, optEcho, IAC, WILL, optSuppressGoAhead,
                               IAC, WILL, optBinary, IAC, DO, optBinary};
    for (size_t i = 0; i < 12; ++i) out[i] = offer[i];
    // Marked as wanted so that the peer's agreement is taken as the answer and not answered again.
    c.ours[optEcho] = Side::wantOn;
    c.ours[optSuppressGoAhead] = Side::wantOn;
    c.ours[optBinary] = Side::wantOn;
    c.his[optBinary] = Side::wantOn;
    return 12;
}
