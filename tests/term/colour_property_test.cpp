// After every colour change the caller's terminal and the local screen hold
// the same attribute: random runs of the door's colour changes, pipe codes,
// art with colour sequences of its own and More prompts over it, the
// caller's screen read by libvterm as an ANSI-BBS terminal and as a VT one
// with a light default background.
#include <random>
#include <string>

#include "term/ansi.h"
#include "term/caller_screen.h"
#include "term/ansi_file.h"
#include "term/output.h"
#include "term/pipe_codes.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/vterm_screen.h"
#include "tests/term/term_fixture.h"

namespace {

using Kind = VtermScreen::Kind;
using Defaults = VtermScreen::Defaults;

struct Terminal {
    const char* name;
    Kind kind;
    Defaults defaults;
};
const Terminal terminals[] = {
    {"ANSI-BBS", Kind::ansiBbs, Defaults::dark},
    {"VT, light background", Kind::vt, Defaults::light},
};

class ColourProperty : public TermTest {
protected:
    TempDir dir;
    std::mt19937 random{22};

    void SetUp() override {
        TermTest::SetUp();
        dir.enter();
    }

    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    // A pipe code of either kind, or a bar that is none.
    std::string pipeCode() {
        static const char* codes[] = {"|00", "|07", "|08", "|15", "|04", "|12", "|16", "|19", "|23",
                                      "|B0", "|B1", "|b6", "|B7", "|1x", "|B8", "|24"};
        return codes[pick(sizeof codes / sizeof codes[0])];
    }

    // A colour sequence as art has them: resets, bright, blink, reverse,
    // colours, codes the door's screens do not know, empty parameters.
    std::string artColours() {
        static const char* params[] = {"0", "", "1", "5", "7", "22", "39", "49", "4"};
        std::string s = ESC + "[";
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i) {
            if (i) s += ';';
            const int k = pick(12);
            if (k < 9) s += params[k];
            else s += std::to_string((k == 9 ? 30 : 40) + pick(8));
        }
        return s + "m";
    }

    // Art of a few screens: short lines (no deferred wrap to tell the two
    // apart), colour sequences and pipe codes between the glyphs.
    std::string art(int lines) {
        std::string a;
        for (int l = 0; l < lines; ++l) {
            const int pieces = pick(8);
            for (int p = 0; p < pieces; ++p) {
                if (pick(3) == 0) a += pipeCode();
                else a += artColours();
                a += std::string(1 + pick(5), static_cast<char>('a' + pick(26)));
            }
            a += "\r\n";
        }
        return a;
    }

    // One step of the door: a colour change, a text with codes, a clear,
    // or art (with a More prompt when it runs past a page).
    void step(int k) {
        gotoXY(static_cast<uint8_t>(1 + k % 60), static_cast<uint8_t>(2 + (k / 60) % 20));
        switch (pick(9)) {
        case 0: setForeground(static_cast<uint8_t>(pick(16))); break;
        case 1: setBackground(static_cast<uint8_t>(pick(8))); break;
        case 2: setColours(static_cast<uint8_t>(pick(16)), static_cast<uint8_t>(pick(8))); break;
        case 3: setAttribute(static_cast<uint8_t>(pick(256))); break;
        case 4: writeCodes(Text(std::string_view(pipeCode() + pipeCode()))); break;
        case 5: clearToEol(); break;
        case 6: if (pick(4) == 0) clearScreen(); break;
        default: {
            dir.write("ART.ANS", art(pick(3) == 0 ? 30 : 3));
            fake.thenLink("\r");
            showAnsiFile("ART");
        }
        }
        writeRaw("#");  // the attribute in force, shown
    }
};

TEST_F(ColourProperty, RandomColourChangesLeaveBothScreensAlike) {
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        startSession(false);
        callerScreen.coloursKnown = false;  // a call's start: the terminal in its own colours
        clearScreen();
        std::string sentBefore;
        VtermScreen screens[] = {VtermScreen(25, 80, terminals[0].kind, terminals[0].defaults),
                                 VtermScreen(25, 80, terminals[1].kind, terminals[1].defaults)};
        const int steps = 10 + pick(40);
        for (int k = 0; k < steps; ++k) {
            step(k);
            const std::string now = fake.sent.substr(sentBefore.size());
            sentBefore = fake.sent;
            for (int t = 0; t < 2; ++t) {
                screens[t].feed(now);
                const int x = console.whereX() - 1, y = console.whereY();
                ASSERT_EQ(screens[t].attrAt(x, y), consoleAttr(x, y))
                    << terminals[t].name << ", step " << k << ", sent " << testing::PrintToString(now);
            }
        }
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(screens[t].diffAgainstConsole(1, 24), "") << terminals[t].name;
            EXPECT_EQ(screens[t].defaultCells(1, 24), "") << terminals[t].name;
        }
    }
}

}  // namespace
