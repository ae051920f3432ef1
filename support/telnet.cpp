#include "support/telnet.h"

#include <cstring>

using namespace telnet;

namespace {

using Side = TelnetCodec::Side;
using State = TelnetCodec::State;

// The door performs these options for the client.
bool weOffer(uint8_t option) {
    return option == optEcho || option == optSuppressGoAhead || option == optBinary;
}

// The door lets the client perform these.
bool weAccept(uint8_t option) {
    return option == optBinary || option == optSuppressGoAhead || option == optTerminalType;
}

void reply(TelnetReplies& r, uint8_t verb, uint8_t option) {
    if (r.length + 3 > r.capacity) return;
    r.data[r.length++] = IAC;
    r.data[r.length++] = verb;
    r.data[r.length++] = option;
}

// One side of one option as a negotiation finds it.
struct SideRef {
    Side& side;
    uint32_t& answeredIn;
    bool allowed;           // the door agrees to this side being on
    uint8_t agree, refuse;  // the verbs this side answers with
};

// Whether to answer a request (DO or WILL: enable) or a refusal (DONT or
// WONT) for one side, and the side's new state. Answers go out only for a
// change of state, or to refuse a request for an option the door declines.
bool negotiate(Side& side, bool enable, bool allowed) {
    switch (side) {
    case Side::wantOn:  // the answer to our offer: agreed or refused, never answered
        side = enable ? Side::on : Side::off;
        return false;
    case Side::on:
        if (enable) return false;
        side = Side::off;
        return true;
    case Side::off:
        if (!enable) return false;
        if (allowed) side = Side::on;
        return true;
    }
    return false;
}

void onSide(TelnetCodec& c, SideRef s, bool enable, uint8_t option, TelnetReplies& r) {
    // Answered already in this burst: what follows is the peer's answer to
    // our answer, or a contrary request crossing it; either way the state
    // our answer named stands, so an answering peer cannot keep us going.
    if (s.answeredIn == c.burst && s.side != Side::wantOn) return;
    const Side was = s.side;
    if (!negotiate(s.side, enable, s.allowed)) return;
    reply(r, s.side == Side::on ? s.agree : s.refuse, option);
    // A refusal of a declined option changes nothing and makes no peer
    // answer back, so it is given to every request.
    if (s.side == was) return;
    s.answeredIn = c.burst;
    c.answeredInBurst = true;
}

// A client that has agreed to tell its terminal type is asked for it, once.
void askTerminalType(TelnetCodec& c, TelnetReplies& r) {
    if (c.typeAsked || c.his[optTerminalType] != Side::on || r.length + 6 > r.capacity) return;
    const uint8_t ask[6] = {IAC, SB, optTerminalType, subSend, IAC, SE};
    for (uint8_t b : ask) r.data[r.length++] = b;
    c.typeAsked = true;
}

void onOption(TelnetCodec& c, uint8_t option, TelnetReplies& r) {
    SideRef ours{c.ours[option], c.oursAnswered[option], weOffer(option), WILL, WONT};
    SideRef his{c.his[option], c.hisAnswered[option], weAccept(option), DO, DONT};
    switch (c.verb) {
    case DO: onSide(c, ours, true, option, r); break;
    case DONT: onSide(c, ours, false, option, r); break;
    case WILL:
        onSide(c, his, true, option, r);
        if (option == optTerminalType) askTerminalType(c, r);
        break;
    case WONT: onSide(c, his, false, option, r); break;
    default: break;
    }
}

// A data byte from the client ends the burst of negotiation.
void endBurst(TelnetCodec& c) {
    if (!c.answeredInBurst) return;
    c.answeredInBurst = false;
    if (++c.burst == 0) {  // wrapped: no stale mark may match the new burst
        c.oursAnswered.fill(0);
        c.hisAnswered.fill(0);
        c.burst = 1;
    }
}

// The byte after IAC.
State afterIac(TelnetCodec& c, uint8_t b, uint8_t* out, size_t& n) {
    switch (b) {
    case IAC: endBurst(c); out[n++] = IAC; return State::data;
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
        case State::afterCr:
            if (b == 0 || b == '\n') { c.state = State::data; break; }
            [[fallthrough]];
        case State::data:
            if (b == IAC) c.state = State::afterIac;
            else {
                endBurst(c);
                out[n++] = b;
                c.state = b == '\r' ? State::afterCr : State::data;
            }
            break;
        case State::afterIac: c.state = afterIac(c, b, out, n); break;
        case State::option:
            onOption(c, b, replies);
            c.state = State::data;
            break;
        case State::sub:
            // The option byte: only the terminal type's answer is read.
            if (b == IAC) c.state = State::subIac;
            else if (b == optTerminalType && c.typeAsked && !c.typeKnown) c.state = State::typeSub;
            else c.state = State::subSkip;
            break;
        case State::subSkip: if (b == IAC) c.state = State::subIac; break;
        case State::subIac: c.state = b == SE ? State::data : State::subSkip; break;
        case State::typeSub:
            if (b == IAC) c.state = State::subIac;
            else if (b == subIs) {
                c.typeLength = 0;
                c.state = State::typeName;
            } else c.state = State::subSkip;
            break;
        case State::typeName:
            if (b == IAC) c.state = State::typeNameIac;
            else if (b > ' ' && b < 127 && c.typeLength < TelnetCodec::typeLongest)
                c.type[c.typeLength++] = static_cast<char>(b);
            break;
        case State::typeNameIac:
            if (b == SE) {
                c.type[c.typeLength] = '\0';
                c.typeKnown = true;
                c.state = State::data;
            } else c.state = b == IAC ? State::typeName : State::subSkip;
            break;
        }
    }
    return n;
}

size_t telnetEncode(uint8_t byte, uint8_t out[2]) {
    out[0] = byte;
    if (byte != IAC) return 1;
    out[1] = IAC;
    return 2;
}

size_t telnetPlainRun(const uint8_t* p, size_t n) {
    const void* hit = n > 0 ? std::memchr(p, IAC, n) : nullptr;
    return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - p) : n;
}

size_t telnetEncode(const uint8_t* in, size_t n, uint8_t* out) {
    size_t written = 0;
    while (n > 0) {
        const size_t run = telnetPlainRun(in, n);
        std::memcpy(out + written, in, run);
        written += run;
        if (run == n) break;
        out[written++] = IAC;  // the 255 at in[run], doubled
        out[written++] = IAC;
        in += run + 1;
        n -= run + 1;
    }
    return written;
}

size_t telnetOffer(TelnetCodec& c, uint8_t out[telnetOfferLength]) {
    const uint8_t offer[telnetOfferLength] = {IAC, WILL, optEcho,   IAC, WILL, optSuppressGoAhead, IAC, WILL,
                                              optBinary, IAC, DO, optBinary, IAC, DO, optTerminalType};
    for (size_t i = 0; i < telnetOfferLength; ++i) out[i] = offer[i];
    c.ours[optEcho] = Side::wantOn;
    c.ours[optSuppressGoAhead] = Side::wantOn;
    c.ours[optBinary] = Side::wantOn;
    c.his[optBinary] = Side::wantOn;
    c.his[optTerminalType] = Side::wantOn;
    return telnetOfferLength;
}
