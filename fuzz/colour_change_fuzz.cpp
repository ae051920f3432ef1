// The colour-change path: the door's colour changes, pipe codes, art with
// colour sequences of its own and More prompts over it, in any order. After
// every step the attribute the caller's terminal holds (a model of an ANSI
// terminal reading what the caller was sent: 0, 1, 22, 5, 25, 30-39, 40-49,
// the rest of the codes doing nothing to the colours) is the console's, and
// never the terminal's own default foreground or background.
//
// The input is a list of steps, each one byte for its kind and the bytes its
// kind takes. The art of a step is built from whole pieces (colour sequences
// of up to four codes, cursor moves, pipe codes, text, line ends), so no
// sequence in it is cut or past the bounds of the two readers.
#include <string>

#include "door/door_state.h"
#include "fuzz/fuzz_support.h"
#include "sysop/console.h"
#include "term/ansi.h"
#include "term/ansi_file.h"
#include "term/output.h"
#include "term/pipe_codes.h"

namespace {

constexpr int unset = -1;  // the terminal's own colour

// The caller's terminal as far as colours go, read from the bytes it gets.
struct TerminalModel {
    int fg = unset, bg = unset;
    bool bold = false, blink = false;
    int state = 0;  // 0 text, 1 after ESC, 2 inside ESC [
    std::string params;
    size_t read = 0;  // how much of the caller's bytes has been read

    void sgr(int code) {
        if (code == 0) {
            fg = bg = unset;
            bold = blink = false;
        } else if (code == 1) bold = true;
        else if (code == 22) bold = false;
        else if (code == 5) blink = true;
        else if (code == 25) blink = false;
        else if (code >= 30 && code <= 37) fg = code - 30;
        else if (code == 39) fg = unset;
        else if (code >= 40 && code <= 47) bg = code - 40;
        else if (code == 49) bg = unset;
    }
    void finish() {
        int value = 0;
        for (char c : params) {
            if (c == ';') {
                sgr(value);
                value = 0;
            } else {
                value = value * 10 + (c - '0');
            }
        }
        sgr(value);
    }
    void put(uint8_t b) {
        if (b == 27) {  // a new sequence, whatever was open
            state = 1;
            return;
        }
        if (state == 1) {
            state = b == '[' ? 2 : 0;
            params.clear();
            return;
        }
        if (state != 2) return;
        if ((b >= '0' && b <= '9') || b == ';') {
            if (params.size() < 64) params += static_cast<char>(b);
            return;
        }
        if (b == 'm') finish();
        state = 0;
    }
    void readFrom(const std::string& sent) {
        for (; read < sent.size(); ++read) put(static_cast<uint8_t>(sent[read]));
    }
};

// PC colour of an ANSI one.
constexpr int pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void requireSameAttribute(const TerminalModel& t, const char* step) {
    if (t.fg == unset || t.bg == unset) fuzzFailure(step);
    const uint8_t attr = console.textAttr;
    const bool same = pcOfAnsi[t.fg] == (attr & 7) && t.bold == ((attr & 8) != 0) &&
                      pcOfAnsi[t.bg] == ((attr >> 4) & 7) && t.blink == ((attr & 0x80) != 0);
    if (!same) fuzzFailure(step);
}

// A character of a pipe code, or of a bar that is none.
char codeChar(uint8_t b) { return "0123456789Bbx|"[b % 14]; }

// A piece of art from the input.
std::string artPiece(FuzzInput& in, int& lineEnds) {
    const uint8_t b = in.byte();
    switch (b % 6) {
    case 0: {
        std::string s = "\x1b[";
        const int n = 1 + (b >> 3) % 4;
        for (int i = 0; i < n; ++i) {
            if (i) s += ';';
            const uint8_t code = in.byte() % 50;
            if (code != 0 || (in.byte() & 1)) s += std::to_string(code);  // an empty one reads as 0
        }
        return s + "m";
    }
    case 1: {
        const char finals[] = {'H', 'J', 'K', 'A', 'B', 'C', 'D', 's', 'u'};
        return "\x1b[" + std::to_string(in.byte() % 30) + finals[(b >> 3) % 9];
    }
    case 2: return std::string("|") + codeChar(in.byte()) + codeChar(in.byte());
    case 3: ++lineEnds; return "\r\n";
    default: return std::string(1 + (b >> 3) % 8, static_cast<char>('a' + b % 26));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    InScratchFolder here;
    FakePlatform fake;
    limitIdleWaits(fake);
    freshProgramState();
    startSession(false);
    TerminalModel terminal;
    // A call's first screen: the clear names the colours.
    clearScreen();
    terminal.readFrom(fake.sent);
    requireSameAttribute(terminal, "the first clear left the terminal's own colours");
    for (int steps = 0; !in.empty() && steps < 64; ++steps) {
        const uint8_t kind = in.byte();
        const uint8_t b = in.byte();
        switch (kind % 7) {
        case 0: setForeground(b & 15); break;
        case 1: setBackground(b & 7); break;
        case 2: setColours(b & 15, (b >> 4) & 7); break;
        case 3: setAttribute(b); break;
        case 4: {
            const char text[] = {'|', codeChar(b), codeChar(in.byte()), 'x'};
            writeCodes(Text(std::string_view(text, sizeof text)));
            break;
        }
        case 5:
            if (b & 1) clearToEol();
            else clearScreen();
            break;
        default: {
            std::string art;
            int lineEnds = 0;
            for (int n = 0; n < b % 64 && !in.empty(); ++n) art += artPiece(in, lineEnds);
            writeScratchFile("ART.ANS", art);
            feedKeys(fake, std::string(static_cast<size_t>(lineEnds / 22 + 1), '\r'), true);
            if (!runToTheEnd([] { showAnsiFile("ART.ANS"); }, "the display did not end")) return 0;
        }
        }
        terminal.readFrom(fake.sent);
        requireSameAttribute(terminal, "the caller's colours and the console's differ after a step");
    }
    return 0;
}
