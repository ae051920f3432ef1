// The control-sequence reader: what each run of bytes reads as, written out
// as a trace (text as itself, each event in angle brackets).
#include <gtest/gtest.h>

#include <string>

#include "support/control_sequence.h"

namespace {

const std::string ESC = "\x1b";

std::string hex(uint8_t b) {
    const char digits[] = "0123456789ABCDEF";
    return std::string("\\x") + digits[b >> 4] + digits[b & 15];
}

std::string shown(uint8_t b) { return b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : hex(b); }

std::string params(const ControlSequence& s) {
    std::string out;
    for (uint8_t i = 0; i < s.count; ++i) out += (i ? "," : "") + std::to_string(s.param[i]);
    if (s.endsInSeparator) out += ";";
    return out;
}

// One event as the trace writes it.
std::string traced(const ControlSequence& s, SequenceEvent e, uint8_t b) {
    std::string out;
    switch (e) {
    case SequenceEvent::pending: break;
    case SequenceEvent::text: out += shown(b); break;
    case SequenceEvent::control: out += "<^" + std::string(1, static_cast<char>(b + 64)) + ">"; break;
    case SequenceEvent::csi:
        out += "<CSI";
        if (s.marker) out += " " + shown(s.marker);
        out += " " + params(s);
        if (s.intermediate) out += " " + shown(s.intermediate);
        out += " " + shown(s.final) + ">";
        break;
    case SequenceEvent::ss3: out += "<SS3 " + params(s) + " " + shown(s.final) + ">"; break;
    case SequenceEvent::escape: out += "<ESC " + shown(s.final) + ">"; break;
    case SequenceEvent::ignored: out += "<ignored " + shown(s.final) + ">"; break;
    case SequenceEvent::broken: out += "<broken>" + shown(b); break;
    }
    return out;
}

std::string trace(ControlSequence& s, const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) out += traced(s, controlSequenceFeed(s, b), b);
    return out;
}

// The same through the block reader.
std::string traceBlock(ControlSequence& s, const std::string& bytes) {
    std::string out;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        size_t taken = 0;
        const SequenceEvent e = controlSequenceRead(s, p + i, bytes.size() - i, taken);
        i += taken;
        out += traced(s, e, p[i - 1]);
    }
    return out;
}

std::string trace(const std::string& bytes) {
    ControlSequence s;
    std::string out = trace(s, bytes);
    if (s.inSequence()) out += "<open>";
    return out;
}

TEST(ControlSequence, ReadsEachFormOfSequence) {
    struct Case {
        std::string bytes, want;
    } cases[] = {
        {"plain", "plain"},
        {ESC + "[m", "<CSI  m>"},
        {ESC + "[1;33;44m", "<CSI 1,33,44 m>"},
        {ESC + "[;5H", "<CSI 0,5 H>"},        // an empty parameter is 0
        {ESC + "[5;m", "<CSI 5,0; m>"},       // and a last one after ";" is told apart
        {ESC + "[007A", "<CSI 7 A>"},
        {ESC + "[99999C", "<CSI 32767 C>"},   // held at the largest value
        {ESC + "[?25h", "<CSI ? 25 h>"},      // private marker
        {ESC + "[>0c", "<CSI > 0 c>"},
        {ESC + "[1 q", "<CSI 1   q>"},        // intermediate byte
        {ESC + "[0\"$p", "<CSI 0 $ p>"},      // the last intermediate is kept
        {ESC + "[[A", "<CSI  [>A"},           // "[" is a final byte too
        {ESC + "OP", "<SS3  P>"},
        {ESC + "O5Q", "<SS3 5 Q>"},           // a modifier's digits
        {ESC + "x", "<ESC x>"},
        {ESC + "[12;24R", "<CSI 12,24 R>"},   // a cursor report
        {ESC + "[5;;7m", "<CSI 5,0,7 m>"},
        {ESC + "[1;99999;2H", "<CSI 1,32767,2 H>"},
    };
    for (const Case& c : cases) EXPECT_EQ(trace(c.bytes), c.want) << c.bytes.substr(1);
    // A reader that has read a sequence before reads each the same: nothing
    // of the earlier one stays.
    ControlSequence used;
    for (const Case& c : cases) {
        trace(used, ESC + "[?9;9;9;9 q");
        EXPECT_EQ(trace(used, c.bytes), c.want) << "after another: " << c.bytes.substr(1);
    }
}

// A sequence past the bound used to end at the bound and give its last
// digits and final byte as text ("111m" typed).
TEST(ControlSequence, MalformedAndOverlongSequencesNeverReadAsText) {
    const std::string sixteen(16, '1');
    struct Case {
        std::string bytes, want;
    } cases[] = {
        {ESC + "[" + sixteen + "mA", "<CSI 32767 m>A"},               // at the bound: read
        {ESC + "[" + sixteen + "1mA", "<ignored m>A"},                // one past: swallowed whole
        {ESC + "[" + std::string(400, ';') + "HB", "<ignored H>B"},
        {ESC + "[" + std::string(20, ' ') + "qC", "<ignored q>C"},   // intermediates count too
        {ESC + "[1$2mD", "<ignored m>D"},       // a parameter after an intermediate
        {ESC + "[38:5:1mE", "<ignored m>E"},    // sub-parameters
        {ESC + "[1?mF", "<ignored m>F"},        // a marker past the first byte
        {ESC + "[12" + ESC + "[3mG", "<CSI 3 m>G"},    // ESC inside: a new sequence
        {ESC + ESC + "[2JH", "<CSI 2 J>H"},
        {ESC + "[1\r;2mI", "<^M><CSI 1,2 m>I"},        // a control byte acts, the sequence goes on
        {ESC + "\nJ", "<^J><ESC J>"},
        {ESC + "[1\x7f" "2mK", "<CSI 12 m>K"},         // DEL passed over
        {ESC + "[1\xc3" "mL", "<broken>\\xC3mL"},      // a high byte breaks it off
        {ESC + "O;M", "<broken>;M"},                   // SS3 takes digits and one final byte
        // Past the bound an SS3's digits are swallowed to its final byte,
        // as a CSI's are: once they broke it off and "2N" was typed.
        {ESC + "O" + std::string(17, '2') + "N", "<ignored N>"},
        {ESC + "[" + sixteen, "<open>"},               // waits for its final byte
    };
    for (const Case& c : cases) EXPECT_EQ(trace(c.bytes), c.want) << c.bytes.substr(1, 24);
}

TEST(ControlSequence, AWiderBoundReadsLongSequencesAndDropsParametersPastTheMost) {
    ControlSequence s;
    s.longest = 255;
    EXPECT_EQ(trace(s, ESC + "[1;" + std::string(30, '9') + ";2H"), "<CSI 1,32767,2 H>");
    std::string many;
    for (int i = 1; i <= 20; ++i) many += std::to_string(i) + ";";
    EXPECT_EQ(trace(s, ESC + "[" + many + "m"), "<CSI 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17; m>");
    EXPECT_TRUE(s.dropped);
    EXPECT_EQ(trace(s, ESC + "[" + std::string(256, '0') + "m"), "<ignored m>");
    EXPECT_EQ(s.longest, 255);  // a new sequence keeps the bound
}

TEST(ControlSequence, ASequenceSplitAtAnyByteReadsAsAWhole) {
    const std::string bytes = "a" + ESC + "[?1;22$p" + ESC + "O3R" + ESC + "[" + std::string(30, '9') + "mb" + ESC + "c";
    const std::string whole = trace(bytes);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        ControlSequence s;
        std::string first = trace(s, bytes.substr(0, cut));
        const ControlSequence between = s;  // the whole state is a value
        ControlSequence resumed = between;
        EXPECT_EQ(first + trace(resumed, bytes.substr(cut)), whole) << "cut " << cut;
        // The block reader (which takes parameters in one go) reads the same.
        ControlSequence b;
        first = traceBlock(b, bytes.substr(0, cut));
        EXPECT_EQ(first + traceBlock(b, bytes.substr(cut)), whole) << "blocks cut at " << cut;
    }
    // And every case of the tables above, in blocks of every size.
    for (const std::string& c : {ESC + "[1;;22;" + std::string(10, '9') + "m", ESC + "[1;;22;" + std::string(11, '9') + "m",
                                 ESC + "[" + std::string(17, ';') + "H",
                                 ESC + "[5" + ESC + "[1\r;2mx", ESC + "[?1;2$p" + ESC + "O12P"}) {
        const std::string want = trace(c);
        for (size_t size = 1; size <= c.size(); ++size) {
            ControlSequence b;
            std::string got;
            for (size_t at = 0; at < c.size(); at += size) got += traceBlock(b, c.substr(at, size));
            EXPECT_EQ(got, want) << "blocks of " << size;
        }
    }
}

}  // namespace
