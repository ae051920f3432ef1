// The telnet codec: decoding tables, answers to negotiations, splits at every
// byte, the encoder.
#include <gtest/gtest.h>

#include <string>

#include "support/telnet.h"

namespace {

using namespace telnet;

struct Decoded {
    std::string data;
    std::string replies;
};

// Decodes the chunks in order through one codec.
Decoded decode(TelnetCodec& codec, std::initializer_list<std::string> chunks) {
    Decoded d;
    for (const std::string& chunk : chunks) {
        std::string out(chunk.size(), '\0');
        uint8_t answers[512];
        TelnetReplies replies{answers, sizeof answers};
        const size_t n = telnetDecode(codec, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(),
                                      reinterpret_cast<uint8_t*>(out.data()), replies);
        d.data += out.substr(0, n);
        d.replies.append(reinterpret_cast<char*>(answers), replies.length);
    }
    return d;
}

Decoded decode(const std::string& bytes) {
    TelnetCodec codec;
    return decode(codec, {bytes});
}

std::string cmd(uint8_t verb, uint8_t option) { return {char(IAC), char(verb), char(option)}; }

TEST(TelnetDecode, Table) {
    const std::string iac(1, char(IAC));
    struct Case { const char* name; std::string in; std::string out; };
    const Case cases[] = {
        {"plain", "hello", "hello"},
        {"iac iac is one 255", "a" + iac + iac + "b", "a\xFF" "b"},
        {"two-byte command dropped", "a" + iac + char(NOP) + "b", "ab"},
        {"go-ahead dropped", "a" + iac + char(249) + "b", "ab"},
        {"negotiation dropped", "a" + cmd(WONT, 31) + "b", "ab"},
        {"subnegotiation dropped", "a" + iac + char(SB) + "\x18\x00VT100" + iac + char(SE) + "b", "ab"},
        {"iac iac inside subnegotiation", "a" + iac + char(SB) + "\x18" + iac + iac + "x" + iac + char(SE) + "b", "ab"},
        {"cr nul", std::string("a\r\0b", 4), "a\rb"},
        {"cr lf", "a\r\nb", "a\rb"},
        {"cr alone", "a\rb", "a\rb"},
        {"cr cr lf", "\r\r\n", "\r\r"},
        {"lf alone kept", "a\nb", "a\nb"},
        {"nul alone kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"cr then command", "\r" + iac + char(NOP) + "\n", "\r\n"},
        {"stray se", "a" + iac + char(SE) + "b", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.in).data, c.out);
    }
}

// The client's requests: options the door offers or accepts are agreed to,
// the rest refused; nothing is answered when the state asked for is the one
// in force, so there is no loop.
TEST(TelnetDecode, AnswersNegotiations) {
    struct Case { const char* name; std::string in; std::string replies; };
    const Case cases[] = {
        {"do echo", cmd(DO, optEcho), cmd(WILL, optEcho)},
        {"do sga", cmd(DO, optSuppressGoAhead), cmd(WILL, optSuppressGoAhead)},
        {"do ttype refused", cmd(DO, 24), cmd(WONT, 24)},
        {"will naws refused", cmd(WILL, 31), cmd(DONT, 31)},
        {"will binary accepted", cmd(WILL, optBinary), cmd(DO, optBinary)},
        {"dont when off: silent", cmd(DONT, optEcho), ""},
        {"wont when off: silent", cmd(WONT, 31), ""},
        {"do twice: one answer", cmd(DO, optEcho) + cmd(DO, optEcho), cmd(WILL, optEcho)},
        {"on then dont between keys", cmd(DO, optEcho) + "x" + cmd(DONT, optEcho),
         cmd(WILL, optEcho) + cmd(WONT, optEcho)},
        {"on, off, on between keys", cmd(DO, optEcho) + "x" + cmd(DONT, optEcho) + "y" + cmd(DO, optEcho),
         cmd(WILL, optEcho) + cmd(WONT, optEcho) + cmd(WILL, optEcho)},
        {"refused again after a key", cmd(DO, 24) + "x" + cmd(DO, 24), cmd(WONT, 24) + cmd(WONT, 24)},
        {"sides answered apart", cmd(DO, optBinary) + cmd(WILL, optBinary), cmd(WILL, optBinary) + cmd(DO, optBinary)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.in).replies, c.replies);
    }
}

// A client's quick DO 0, DONT 0 got WILL 0, WONT 0 in one batch; a peer that
// answers every change of state answered both (DO 0, DONT 0), the door
// flipped twice again, and the two never fell quiet.
TEST(TelnetDecode, ContraryRequestsInOneBatchSettleWithoutALoop) {
    struct Case { const char* name; std::string client; std::string firstAnswers; };
    const Case cases[] = {
        {"do, dont", cmd(DO, optBinary) + cmd(DONT, optBinary), cmd(WILL, optBinary)},
        {"will, wont", cmd(WILL, optBinary) + cmd(WONT, optBinary), cmd(DO, optBinary)},
        {"dont first", cmd(DONT, optSuppressGoAhead) + cmd(DO, optSuppressGoAhead) + cmd(DONT, optSuppressGoAhead),
         cmd(WILL, optSuppressGoAhead)},
        {"two options interleaved", cmd(DO, optBinary) + cmd(DO, optSuppressGoAhead) + cmd(DONT, optBinary) +
                                        cmd(DONT, optSuppressGoAhead),
         cmd(WILL, optBinary) + cmd(WILL, optSuppressGoAhead)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetCodec door, peer;
        std::string toDoor = c.client;
        std::string first = decode(door, {toDoor}).replies;
        EXPECT_EQ(first, c.firstAnswers);
        std::string toPeer = first;
        int rounds = 0;
        for (; rounds < 16 && !toPeer.empty(); ++rounds) {
            toDoor = decode(peer, {toPeer}).replies;
            toPeer = decode(door, {toDoor}).replies;
        }
        EXPECT_LT(rounds, 16) << "the two codecs kept negotiating";
        // The state the door's answer named stands on both ends.
        for (int option : {int(optBinary), int(optSuppressGoAhead)}) {
            EXPECT_EQ(door.ours[option], peer.his[option]) << option;
            EXPECT_EQ(door.his[option], peer.ours[option]) << option;
        }
    }
}

TEST(TelnetDecode, AnswersToTheOfferAreNotAnsweredAgain) {
    TelnetCodec codec;
    uint8_t offer[telnetOfferLength];
    ASSERT_EQ(telnetOffer(codec, offer), telnetOfferLength);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(offer), telnetOfferLength),
              cmd(WILL, optEcho) + cmd(WILL, optSuppressGoAhead) + cmd(WILL, optBinary) + cmd(DO, optBinary) +
                  cmd(DO, optTerminalType));
    // A client agreeing to everything, then refusing binary and the
    // terminal type from its side.
    Decoded d = decode(codec, {cmd(DO, optEcho) + cmd(DO, optSuppressGoAhead) + cmd(DO, optBinary) +
                               cmd(WONT, optBinary) + cmd(WONT, optTerminalType) + "x"});
    EXPECT_EQ(d.replies, "");
    EXPECT_EQ(d.data, "x");
    EXPECT_EQ(codec.ours[optEcho], TelnetCodec::Side::on);
    EXPECT_EQ(codec.his[optBinary], TelnetCodec::Side::off);
}

// The client's terminal type: asked for once the client agrees (to the
// offer or on its own), its first answer kept whole wherever the reads cut
// it; a second answer, an answer never asked for, or other subnegotiations
// leave it as it is.
TEST(TelnetDecode, TheTerminalTypeIsAskedOnceAndItsFirstAnswerKept) {
    const std::string iac(1, char(IAC)), se = iac + char(SE);
    const std::string ask = iac + char(SB) + char(optTerminalType) + char(subSend) + se;
    auto is = [&](const std::string& name) { return iac + char(SB) + char(optTerminalType) + char(subIs) + name + se; };
    struct Case { const char* name; bool offered; std::string in; std::string replies; const char* type; };
    const Case cases[] = {
        {"agreed to the offer", true, cmd(WILL, optTerminalType) + is("xterm") + "a", ask, "xterm"},
        {"offered by the client", false, cmd(WILL, optTerminalType) + is("VT100") + "a", cmd(DO, optTerminalType) + ask,
         "VT100"},
        {"refused", true, cmd(WONT, optTerminalType) + is("xterm") + "a", "", ""},
        {"never asked", false, is("xterm") + "a", "", ""},
        {"second answer ignored", true, cmd(WILL, optTerminalType) + is("screen") + is("xterm") + "a", ask, "screen"},
        {"asked once only", true,
         cmd(WILL, optTerminalType) + "a" + cmd(WONT, optTerminalType) + "b" + cmd(WILL, optTerminalType) + "c",
         ask + cmd(DONT, optTerminalType) + cmd(DO, optTerminalType), ""},
        {"other subnegotiation first", true,
         cmd(WILL, optTerminalType) + iac + char(SB) + "\x1f\x00\x50" + se + is("ansi") + "a", ask, "ansi"},
        {"control bytes left out", true, cmd(WILL, optTerminalType) + is("x\x1b[2Jy") + "a", ask, "x[2Jy"},
        {"cut to its longest", true, cmd(WILL, optTerminalType) + is(std::string(60, 'v')) + "a", ask,
         "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t cut = 0; cut < c.in.size(); ++cut) {
            TelnetCodec codec;
            uint8_t offer[telnetOfferLength];
            if (c.offered) telnetOffer(codec, offer);
            const Decoded d = cut == 0 ? decode(codec, {c.in}) : decode(codec, {c.in.substr(0, cut), c.in.substr(cut)});
            EXPECT_EQ(d.data.back(), c.in.back()) << cut;
            EXPECT_EQ(d.replies, c.replies) << cut;
            EXPECT_STREQ(telnetTerminalType(codec), c.type) << cut;
        }
    }
}

TEST(TelnetDecode, SplitAtEveryByteGivesTheSameResult) {
    const std::string iac(1, char(IAC));
    const std::string stream = "ab" + cmd(DO, 24) + "c" + iac + iac + "d" + iac + char(SB) + "\x1f\x00\x50" + iac +
                               iac + iac + char(SE) + std::string("e\r\0f\r\ng", 7) + iac + char(NOP) + "h";
    const Decoded whole = decode(stream);
    EXPECT_EQ(whole.data, "abc\xFF" "de\rf\rgh");
    EXPECT_EQ(whole.replies, cmd(WONT, 24));
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        TelnetCodec codec;
        const Decoded split = decode(codec, {stream.substr(0, cut), stream.substr(cut)});
        EXPECT_EQ(split.data, whole.data);
        EXPECT_EQ(split.replies, whole.replies);
    }
}

// Each read gets exactly the answer room the header asks for. A read holding
// only the option byte of a negotiation, and a full read that starts with such
// a tail and is packed with negotiations, lost their last answer.
TEST(TelnetDecode, ANegotiationSplitAcrossReadsIsAnsweredInTheRoomGiven) {
    auto decodeExact = [](TelnetCodec& codec, const std::string& chunk, std::string& answers) {
        std::string out(chunk.size(), '\0');
        std::string room(telnetReplyRoom(chunk.size()), '\0');
        TelnetReplies replies{reinterpret_cast<uint8_t*>(room.data()), room.size()};
        telnetDecode(codec, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(),
                     reinterpret_cast<uint8_t*>(out.data()), replies);
        answers.append(room.data(), replies.length);
    };
    {
        TelnetCodec codec;
        std::string answers;
        decodeExact(codec, {char(IAC), char(WILL)}, answers);
        decodeExact(codec, {char(108)}, answers);
        EXPECT_EQ(answers, cmd(DONT, 108));
    }
    {
        TelnetCodec codec;
        std::string answers;
        decodeExact(codec, {char(IAC), char(DO)}, answers);
        std::string full(1, char(24));
        while (full.size() + 3 <= 4096) full += cmd(WILL, static_cast<uint8_t>(100 + full.size() % 100));
        decodeExact(codec, full, answers);
        ASSERT_GE(answers.size(), 3u);
        EXPECT_EQ(answers.size(), 3 * (1 + (full.size() - 1) / 3));
        EXPECT_EQ(answers.substr(0, 3), cmd(WONT, 24));
    }
}

TEST(TelnetEncode, DoublesOnly255) {
    std::string out;
    for (int b : {0, int('A'), int('\r'), 0xFE, 0xFF, 0x0A}) {
        uint8_t bytes[2];
        out.append(reinterpret_cast<char*>(bytes), telnetEncode(static_cast<uint8_t>(b), bytes));
    }
    EXPECT_EQ(out, std::string("\0A\r\xFE\xFF\xFF\n", 7));
}

// The block form gives what the byte form gives byte by byte: 255s at the
// start and the end, side by side, alone, none at all, and 255s far apart
// and close together in blocks longer than one step of the block search.
TEST(TelnetEncode, BlockDoublesEvery255AndCopiesTheRunsBetween) {
    std::string sparse(300, 'x'), dense(300, '\xFE');
    sparse[0] = sparse[97] = sparse[299] = '\xFF';
    for (size_t i = 0; i < dense.size(); i += 3) dense[i] = '\xFF';
    const std::string cases[] = {"", "plain text", "\xFF", "\xFF\xFF\xFF", "\xFF" "ab", "ab\xFF", "a\xFF\xFF" "b",
                                 std::string(100, 'y') + "\xFF" + std::string(100, 'z'), sparse, dense};
    for (const std::string& in : cases) {
        std::string expected;
        for (char c : in) {
            uint8_t bytes[2];
            expected.append(reinterpret_cast<char*>(bytes), telnetEncode(static_cast<uint8_t>(c), bytes));
        }
        std::string out(2 * in.size() + 1, '\x55');
        const size_t n = telnetEncode(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                                      reinterpret_cast<uint8_t*>(out.data()));
        EXPECT_EQ(out.substr(0, n), expected) << "input of " << in.size() << " bytes";
        EXPECT_EQ(out[n], '\x55') << "written past the count";
        const size_t firstIac = in.find('\xFF');
        EXPECT_EQ(telnetPlainRun(reinterpret_cast<const uint8_t*>(in.data()), in.size()),
                  firstIac == std::string::npos ? in.size() : firstIac);
    }
}

}  // namespace
