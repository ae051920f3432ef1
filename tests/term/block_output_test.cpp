// The block path for art (showAnsiFile's runs through writeRawBlock, the
// driver's transmit block, the local screen's run drawing) against the byte
// path it replaces (each byte through the art's colour rule on its own): the caller receives the same bytes in the same order and
// the local screen ends the same, cell for cell.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "input/key_input.h"
#include "term/caller_screen.h"
#include "term/ansi.h"
#include "term/ansi_file.h"
#include "term/art_colours.h"
#include "term/output.h"
#include "term/pipe_codes.h"
#include "tests/harness/temp_dir.h"
#include "tests/term/term_fixture.h"

namespace {

// What a display leaves behind.
struct Outcome {
    std::string sent;
    std::vector<uint8_t> cells;
    int curX, curY, winRight;
    uint8_t attr;
    ControlSequence sequence;
    std::string echoed;
    unsigned bells;
};

std::string echoed;
void echoHook(uint8_t c) { echoed += static_cast<char>(c); }

Outcome outcome(const FakePlatform& fake) {
    Outcome o;
    o.sent = fake.sent;
    o.cells.assign(console.videoBytes(), console.videoBytes() + sizeof console.cells);
    o.curX = console.curX;
    o.curY = console.curY;
    o.winRight = console.winRight;
    o.attr = console.textAttr;
    o.sequence = localScreen.sequence;
    o.echoed = echoed;
    o.bells = console.bellCount;
    return o;
}

// The first differing cell, for the failure message.
std::string firstDifference(const Outcome& a, const Outcome& b) {
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i] != b.cells[i])
            return "cell row " + std::to_string(i / 160 + 1) + " column " + std::to_string(i % 160 / 2 + 1) +
                   (i % 2 ? " attribute" : " character");
    return "";
}

// Whether the reader stands in the same place: both between sequences, or
// in the same open sequence as far as it says anything (its state, counts
// and marks, and the parameters so far). A finished sequence leaves nothing
// that acts, since the next ESC starts afresh, and the slots past the
// parameters so far hold what earlier sequences left; the block path acts
// on whole colour changes and cursor positions without the reader.
bool sameOpenSequence(const ControlSequence& a, const ControlSequence& b) {
    if (!a.inSequence() || !b.inSequence()) return a.inSequence() == b.inSequence();
    if (a.state != b.state || a.length != b.length || a.count != b.count || a.endsInSeparator != b.endsInSeparator ||
        a.dropped != b.dropped || a.marker != b.marker || a.intermediate != b.intermediate || a.longest != b.longest)
        return false;
    for (uint8_t i = 0; i < a.count && i < ControlSequence::mostParams; ++i)
        if (a.param[i] != b.param[i]) return false;
    return true;
}

void expectSame(const Outcome& block, const Outcome& bytes) {
    EXPECT_TRUE(block.sent == bytes.sent) << "caller's bytes differ: " << block.sent.size() << " against "
                                          << bytes.sent.size();
    EXPECT_TRUE(block.cells == bytes.cells) << firstDifference(block, bytes);
    EXPECT_EQ(block.curX, bytes.curX);
    EXPECT_EQ(block.curY, bytes.curY);
    EXPECT_EQ(block.winRight, bytes.winRight);
    EXPECT_EQ(block.attr, bytes.attr);
    EXPECT_TRUE(sameOpenSequence(block.sequence, bytes.sequence)) << "the open sequence differs";
    EXPECT_TRUE(block.echoed == bytes.echoed) << "echo differs";
    EXPECT_EQ(block.bells, bytes.bells);
}

// The display one byte at a time, each through the art's colour rule alone
// (the caller's copy straight to the driver) and drawn on the local screen
// at once: a three-byte window for the pipe codes, a More prompt after 22
// line feeds.
namespace reference {

ArtColours colours;

void toDriver(void*, const uint8_t* p, size_t n) { sendRawBlock(p, n); }
void release() { releaseArt(colours, toDriver, nullptr); }
void put(uint8_t b) {
    passArt(colours, &b, 1, toDriver, nullptr);
    drawLocalBacklog();
}

bool moreStops() {
    release();
    const uint8_t attr = currentAttribute();
    writeCodes(callerScreen.morePrompt);
    setAttribute(attr);
    uint8_t key = readKey().byte;
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    if (key == 27 || key == 'N') return true;
    moveToColumn(1);
    clearToEol();
    startArt(colours);
    return false;
}

void show(const std::string& file) {
    colours = ArtColours{};
    startArt(colours);
    uint8_t w[3] = {0, 0, 0};
    int skip = 0, line = 1;
    for (unsigned char b : file) {
        w[0] = w[1];
        w[1] = w[2];
        w[2] = b;
        if (w[0] == '|' && isPipeCode(w[1], w[2])) {
            release();
            applyPipeCode(w[1], w[2]);
            startArt(colours);
            skip = 1;
        }
        if (line == 23) {
            if (moreStops()) {
                newLine();
                return;
            }
            line = 1;
        }
        if (w[0] == 10) ++line;
        if (skip == 0 && w[0] != 0) put(w[0]);
        if (skip != 0 && ++skip == 4) skip = 0;
    }
    if (skip != 2 && skip != 3 && w[1] != 0) put(w[1]);
    if (skip != 2 && w[2] != 0) put(w[2]);
    release();
}

}  // namespace reference

class BlockOutput : public TermTest {
protected:
    TempDir dir;

    void SetUp() override {
        TermTest::SetUp();
        dir.enter();
        echoed.clear();
    }
    void TearDown() override { console.echo = nullptr; }

    bool local = false;  // the sessions in local mode (nothing to the caller)

    // A fresh session with the caller's keys waiting.
    void fresh(const std::string& keys, bool withEcho) {
        startSession(local);
        echoed.clear();
        console.echo = withEcho ? echoHook : nullptr;
        if (!keys.empty()) fake.pushKeys(keys);
    }

    void compareShow(const std::string& art, const std::string& keys = "", bool withEcho = false) {
        dir.write("ART.ANS", art);
        fresh(keys, withEcho);
        showAnsiFile("ART.ANS");
        const Outcome block = outcome(fake);
        fresh(keys, withEcho);
        reference::show(art);
        expectSame(block, outcome(fake));
    }
};

std::string filler(size_t n, char c = 'x') { return std::string(n, c); }

std::string lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "Line " + std::to_string(i) + "\r\n";
    return s;
}

// Pipe codes, bars that are no code and NULs at every offset around the
// file's block reads and the 1024-byte run.
TEST_F(BlockOutput, CodesAndNulsAcrossBlockAndRunEdgesMatchTheBytePath) {
    const char* pieces[] = {"|14", "|B3", "|1", "|", "||07", "|x9", "\0|12", "|0\0", "\x1b[1;31m", "\r\n"};
    for (size_t edge : {size_t(1024), size_t(2048), size_t(4096), size_t(8192), ansiFileBlockSize,
                        2 * ansiFileBlockSize}) {
        for (int before = -4; before <= 1; ++before) {
            for (const char* piece : pieces) {
                const std::string code = piece[0] == 0 ? std::string(piece, 4) : std::string(piece);
                SCOPED_TRACE(std::to_string(edge) + std::to_string(before) + " " + code);
                const std::string art = filler(edge + before) + code + "after|15x" + filler(3000, 'y') + "|0";
                compareShow(art);
            }
        }
    }
}

// Art made of random pieces: codes one after another, codes beside NULs and
// line feeds, bars that are no code, colour sequences, plain runs of every
// length; long enough for several block reads and More prompts (answered
// with Enter), against the byte path.
TEST_F(BlockOutput, RandomPiecesOfArtMatchTheBytePath) {
    const std::string pieces[] = {"|14", "|07", "|B3", "|b7", "|23", "|24", "|1", "|", "||", "|x9", "|B8",
                                  std::string("\0", 1), std::string("|\0", 2), std::string("\0|05", 4),
                                  "\r\n", "\n", "\n|12", "|15\n", ESC + "[1;31m", ESC + "[0m", "\x1a", "\t"};
    std::mt19937 random(15);
    for (int round = 0; round < 12; ++round) {
        std::string art;
        while (art.size() < 3 * ansiFileBlockSize / 2) {
            if (random() % 3 == 0) art += filler(random() % 40, static_cast<char>('a' + random() % 26));
            else art += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        }
        SCOPED_TRACE("round " + std::to_string(round));
        compareShow(art, std::string(4000, '\r'));
        if (round % 4 == 0) {
            SCOPED_TRACE("in local mode");
            local = true;
            compareShow(art, std::string(4000, '\r'));
            EXPECT_TRUE(fake.sent.empty());
            local = false;
        }
    }
}

// Short arts of many lines (a More prompt or two, codes and NULs around
// the line feeds), against the byte path. The fault it caught: a pipe code
// right after the line feed that brings the More prompt was acted on after
// the prompt, where the display's window acts on it before.
TEST_F(BlockOutput, CodesAroundTheMorePromptsLineFeedMatchTheBytePath) {
    const std::string pieces[] = {"|14", "|07", "|B3", "|23", "|1", "|", "||", "|x9", std::string("\0", 1),
                                  std::string("|\0", 2), std::string("\0|05", 4), "\r\n", "\n", "\n|12",
                                  "|15\n", ESC + "[1;31m", ESC + "[0m", "\t"};
    std::mt19937 random(16);
    for (int round = 0; round < 800; ++round) {
        std::string art;
        const int count = 10 + static_cast<int>(random() % 120);
        for (int k = 0; k < count; ++k) {
            if (random() % 3 == 0) art += filler(random() % 10, static_cast<char>('a' + random() % 26));
            else art += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        }
        SCOPED_TRACE("round " + std::to_string(round));
        compareShow(art, std::string(100, '\r'));
        if (HasFailure()) return;
    }
}

// Art the way it is drawn: positioned rows, colour sequences cut by the
// reads, wraps, scrolls, the bottom-right cell, the controls of the writer.
TEST_F(BlockOutput, ScreensOfArtMatchTheBytePath) {
    struct Case {
        const char* what;
        std::string art;
    };
    std::string art;
    for (int screen = 0; screen < 8; ++screen) {
        art += ESC + "[2J";
        for (int row = 1; row <= 25; ++row) {
            art += ESC + "[" + std::to_string(row) + ";1H";
            for (int col = 0; col < 80; ++col) {
                if (col % 7 == 0) art += ESC + "[" + std::to_string(col % 2) + ";3" + std::to_string(col % 8) + "m";
                art += static_cast<char>(0xB0 + (row + col + screen) % 4);
            }
        }
    }
    const Case cases[] = {
        {"full screens to the bottom-right cell", art},
        {"wrapping text scrolls", filler(5000, 'w') + "\r\nend"},
        {"bottom-right cell, then more", ESC + "[25;80HAB" + ESC + "[25;79HXYZ" + ESC + "[25;80H\xdb\r\nq"},
        {"controls", "a\tb\x08\x07" "c\x0c" "d\r\ne\x01\x7f\x1b" "x" "f" + ESC + "[5C" + ESC + "[s" + ESC +
                         "[3;3Hg" + ESC + "[u" + ESC + "[Kh" + ESC + "[7mi" + ESC + "[m" + ESC + "[;;1mj"},
        {"sequence cut at the end", filler(100) + ESC + "[1;3"},
        {"long parameters", ESC + "[" + filler(300, '1') + ";32mk" + filler(50)},
        // The caller gets a colour change as the change it makes only when
        // its parameters fit what is held: 30 bytes do, 31 do not.
        {"colour changes at the held length, and other sequences",
         ESC + "[" + filler(26, '0') + "1;33ma" + ESC + "[" + filler(27, '0') + "1;34mb" + ESC + "[2;5Hc" + ESC +
             "[Jd" + ESC + "[1\r;35me" + ESC + "[?25lf" + ESC + ESC + "[36mg" + ESC + "[44;m" + ESC + "[mh"},
        // The scan knows a colour change by its bytes up to the first "m":
        // changes of up to 13 parameter bytes, one of 14, and a move with
        // an "m" in the text after it.
        {"long colour changes, and an m after a move",
         filler(20) + ESC + "[0;1;34;40ma" + ESC + "[0;1;5;37;44mb" + ESC + "[0;1;34;40;1;5mc" + ESC + "[3;1Hmm" +
             ESC + "[0;1;5;37;44md" + ESC + "[0;1;34;40me" + ESC + "[0;1;34;40;1;5mf" + ESC + "[4;1Hm" + filler(40)},
        // Two changes alike in their first eight bytes, each followed by a
        // reset whose form for the caller depends on the background before
        // it: a key that lost its last bytes takes the one for the other.
        {"long colour changes alike in their first eight bytes",
         filler(20) + ESC + "[0;1;34;40ma" + ESC + "[0;1;34;41mb" + ESC + "[0;1;34mc" + ESC + "[0;1;34;40md" + ESC +
             "[0;1;34me" + ESC + "[0;1;34;41mf" + ESC + "[0;1;34mg" + filler(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        compareShow(c.art);
        SCOPED_TRACE("with the text copy");
        compareShow(c.art, "", true);
    }
}

TEST_F(BlockOutput, MorePromptInTheMiddleMatchesTheBytePath) {
    const std::string art = "|14" + lines(30) + filler(2000) + "|09" + lines(30) + "done";
    for (const char* keys : {"YY", "yN", "\x1b"}) {
        SCOPED_TRACE(keys);
        compareShow(art, keys);
    }
}

// The local screen's run drawing against the emulator byte by byte: random
// bytes rich in plain characters, cut at random points, in text windows of
// every kind, with and without the text copy.
TEST_F(BlockOutput, LocalScreenBlocksMatchBytesInEveryWindow) {
    struct Window {
        int x1, y1, x2, y2;
    };
    const Window windows[] = {{1, 1, 80, 25}, {5, 3, 40, 10}, {1, 20, 80, 25}, {41, 1, 80, 25}, {1, 1, 80, 1},
                              {1, 1, 1, 25}};
    const std::string controls = "\x1b\t\x0c\x07\x08\n\r";
    std::mt19937 random(9);
    for (const Window& w : windows) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::to_string(w.x1) + "," + std::to_string(w.y1) + "-" + std::to_string(w.x2) + "," +
                         std::to_string(w.y2) + " round " + std::to_string(round));
            std::string bytes;
            while (bytes.size() < 6000) {
                const unsigned pick = random() % 100;
                if (pick < 80) bytes += static_cast<char>(32 + random() % 224);
                else if (pick < 88) bytes += controls[random() % controls.size()];
                else if (pick < 92) bytes += static_cast<char>(random() % 32);
                else if (pick < 97) bytes += ESC + "[" + std::to_string(random() % 50) + ";" +
                                             std::to_string(random() % 90) + "mHJKABCDsuf"[random() % 11];
                else bytes += ESC + "[25;80H";
            }
            const bool withEcho = round % 4 == 3;
            auto run = [&](bool inBlocks) {
                fresh("", withEcho);
                console.window(w.x1, w.y1, w.x2, w.y2);
                if (round % 3 == 0) console.gotoXY(w.x2 - w.x1 + 1, w.y2 - w.y1 + 1);
                size_t at = 0;
                std::mt19937 cuts(static_cast<unsigned>(round));
                while (at < bytes.size()) {
                    const size_t n = std::min<size_t>(1 + cuts() % 700, bytes.size() - at);
                    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
                    if (inBlocks) localPutBlock(p, n);
                    else
                        for (size_t i = 0; i < n; ++i) localPut(p[i]);
                    at += n;
                }
                return outcome(fake);
            };
            const Outcome block = run(true);
            expectSame(block, run(false));
        }
    }
}

// Colour and cursor position sequences the block path acts on straight from
// the bytes: none, several and empty parameters, parameters longer than the
// parameter text holds (which the byte path cuts short), positions beyond
// the screen and outside a smaller window, each with the block cut at every
// position.
TEST_F(BlockOutput, ColourAndPositionSequencesMatchTheBytePathCutAnywhere) {
    const std::string sequences[] = {
        ESC + "[m", ESC + "[1;33;44m", ESC + "[;;5m", ESC + "[7m",
        ESC + "[" + std::string(300, '1') + "m", ESC + "[" + std::string(254, ';') + "1m",
        ESC + "[0;" + std::string(252, '0') + "35m", ESC + "[" + std::string(255, '4') + "m",
        ESC + "[H", ESC + "[5;10H", ESC + "[;7H", ESC + "[30;100f", ESC + "[0;0H", ESC + "[5;H",
        ESC + "[1;2;3H", ESC + "[99999999999;0099999999999H", ESC + "[007;0012f", ESC + "[;H",
        ESC + "[" + std::string(300, '2') + "H", ESC + "[3;" + std::string(253, '0') + "H",
        ESC + "[" + std::string(255, ';') + "H",
    };
    struct Window {
        int x1, y1, x2, y2;
    };
    for (const Window& w : {Window{1, 1, 80, 25}, Window{5, 3, 40, 10}}) {
        for (const std::string& sequence : sequences) {
            SCOPED_TRACE(sequence.substr(0, 12) + "... (" + std::to_string(sequence.size()) + " bytes) in " +
                         std::to_string(w.x1) + "," + std::to_string(w.y1));
            const std::string bytes = "ab" + sequence + "cd" + ESC + "[32mef" + ESC + "[2;3Hgh";
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
            fresh("", false);
            console.window(w.x1, w.y1, w.x2, w.y2);
            for (uint8_t b : bytes) localPut(b);
            const Outcome byBytes = outcome(fake);
            for (size_t cut = 0; cut <= bytes.size(); ++cut) {
                SCOPED_TRACE("cut at " + std::to_string(cut));
                fresh("", false);
                console.window(w.x1, w.y1, w.x2, w.y2);
                localPutBlock(p, cut);
                localPutBlock(p + cut, bytes.size() - cut);
                expectSame(outcome(fake), byBytes);
            }
        }
    }
}

// The run of plain bytes found eight at a time: a byte the text state acts
// on at every offset after runs of every length, with plain bytes below 32
// (drawn as glyphs), bytes of 128 and up and a second control just behind
// it, so the first one found must be the first one there.
TEST_F(BlockOutput, PlainRunsEndAtTheFirstControlAtEveryOffset) {
    const std::string controls = "\x1b\t\x0c\x07\x08\n\r";
    const std::string plainFill = std::string("\x01\x1f\x00\x80\xff A~\x1a\x7f\x9b", 12);
    for (size_t length = 0; length <= 40; ++length) {
        for (char control : controls) {
            std::string bytes;
            for (size_t k = 0; k < length; ++k) bytes += plainFill[(k * 7 + length) % plainFill.size()];
            bytes += control;
            bytes += '\x07';
            bytes += plainFill;
            SCOPED_TRACE("run of " + std::to_string(length) + " before byte " + std::to_string(control));
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
            fresh("", false);
            for (uint8_t b : bytes) localPut(b);
            const Outcome byBytes = outcome(fake);
            for (size_t offset : {size_t{0}, size_t{1}, size_t{3}, size_t{7}}) {
                if (offset > bytes.size()) continue;
                fresh("", false);
                for (size_t i = 0; i < offset; ++i) localPut(p[i]);
                localPutBlock(p + offset, bytes.size() - offset);
                expectSame(outcome(fake), byBytes);
            }
        }
    }
}

// writeRawBlock is writeRawByte over the same bytes: to the caller (unless in
// local mode) and to the local screen.
TEST_F(BlockOutput, WriteRawBlockMatchesWriteRawByteRemoteAndLocal) {
    std::string bytes = ESC + "[1;33m" + filler(70000, '\xdb') + "\xff\0\r\n" + ESC + "[0m";
    bytes[5000] = 0;
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "remote");
        auto run = [&](bool block) {
            startSession(local);
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
            if (block) writeRawBlock(p, bytes.size());
            else
                for (char c : bytes) writeRawByte(static_cast<uint8_t>(c));
            return outcome(fake);
        };
        const Outcome block = run(true);
        const Outcome byByte = run(false);
        expectSame(block, byByte);
        EXPECT_EQ(block.sent.size(), local ? 0u : bytes.size());
    }
}

}  // namespace
