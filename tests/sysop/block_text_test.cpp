// The local screen's block path (the text, colour changes and cursor
// positions of a block drawn with the cursor and attribute held in locals)
// against the byte-at-a-time path: the same cells, cursor, attribute and
// generation count, whatever the window and wherever a block is cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sysop/console.h"
#include "sysop/local_screen.h"

namespace {

const std::string ESC = "\x1b";

struct Screen {
    std::vector<uint8_t> cells;
    int curX, curY;
    uint8_t attr;
    uint64_t generation;
};

Screen screen(uint64_t generationAtStart) {
    return {std::vector<uint8_t>(console.videoBytes(), console.videoBytes() + sizeof console.cells), console.curX,
            console.curY, console.textAttr, console.generation - generationAtStart};
}

struct Window {
    int x1, y1, x2, y2;
};

// Draws `bytes` on a fresh screen in the window, from the cursor at
// (startX, startY) of the window: byte by byte, or in pieces cut by `cuts`.
// A fixed tail follows byte by byte, so the parser's state after the bytes
// shows in the cells too.
Screen draw(const std::string& bytes, Window w, int startX, int startY, std::mt19937* cuts) {
    console.reset();
    resetLocalScreen();
    console.window(w.x1, w.y1, w.x2, w.y2);
    console.gotoXY(startX, startY);
    const uint64_t start = console.generation;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = cuts ? std::min<size_t>(1 + (*cuts)() % 300, bytes.size() - at) : 1;
        if (cuts) localPutBlock(p + at, n);
        else localPut(p[at]);
        at += n;
    }
    for (uint8_t b : std::string("5;1H") + ESC + "[1;36mtail") localPut(b);
    return screen(start);
}

void expectSame(const Screen& block, const Screen& bytes) {
    for (size_t i = 0; i < block.cells.size(); ++i) {
        if (block.cells[i] == bytes.cells[i]) continue;
        ADD_FAILURE() << "cell row " << i / 160 + 1 << " column " << i % 160 / 2 + 1
                      << (i % 2 ? " attribute" : " character") << " differs";
        break;
    }
    EXPECT_EQ(block.curX, bytes.curX);
    EXPECT_EQ(block.curY, bytes.curY);
    EXPECT_EQ(block.attr, bytes.attr);
    // The sysop's view and the watchers redraw when the count moves.
    EXPECT_EQ(block.generation, bytes.generation);
}

// Art as drawing programs save it, and what it goes wrong with: colour
// changes every few blocks (of one to three parameters, empty ones, a
// reset, a reverse, values past the table), a cursor position at every row
// (among them rows and columns outside a smaller window, beyond the screen,
// and a third parameter), rows of 79 to 81 blocks (reaching the right edge
// and wrapping), runs reaching the bottom-right cell, and now and then a
// control byte, another sequence, or more parameter bytes than the block
// path takes.
std::string art(std::mt19937& random) {
    const std::string colours[] = {"3%m", "1;3%m", "4%;3%m", "0;1;3%;4%m", "m", ";m", "0m", "7m", "1;7m",
                                   "99;3%m", "5m", ";;3%m", "3%;m"};
    const std::string others[] = {"\r", "\n", "\t", "\b", "\x07", "\x0c", ESC + "[K", ESC + "[2C", ESC + "[s",
                                  ESC + "[u", ESC + "[?25l", ESC + "[" + std::string(17, '1') + "m",
                                  ESC + "[" + std::string(16, '0') + "1m", ESC + "[1;2;3H", ESC + "x"};
    std::string a;
    while (a.size() < 20000) {
        const int row = 1 + static_cast<int>(random() % 27), column = random() % 4 == 0 ? 70 + random() % 12 : 1;
        a += ESC + "[" + (random() % 9 == 0 ? "" : std::to_string(row)) + ";" + std::to_string(column) +
             (random() % 2 ? "H" : "f");
        const int width = 79 + static_cast<int>(random() % 3);
        for (int col = 0; col < width;) {
            std::string c = colours[random() % (sizeof colours / sizeof colours[0])];
            for (char& ch : c)
                if (ch == '%') ch = static_cast<char>('0' + random() % 8);
            a += ESC + "[" + c;
            const int blocks = 1 + static_cast<int>(random() % 9);
            for (int k = 0; k < blocks; ++k) a += "\xb0\xb1\xb2\xdb A"[random() % 6];
            col += blocks;
            if (random() % 40 == 0) a += others[random() % (sizeof others / sizeof others[0])];
        }
    }
    return a;
}

TEST(BlockText, ArtInPiecesMatchesTheBytePathInEveryWindow) {
    const Window windows[] = {{1, 1, 80, 25}, {1, 1, 80, 23}, {5, 3, 40, 10}, {41, 1, 80, 25}};
    std::mt19937 random(25);
    for (const Window& w : windows) {
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE("window " + std::to_string(w.x1) + "," + std::to_string(w.y1) + "-" + std::to_string(w.x2) +
                         "," + std::to_string(w.y2) + " round " + std::to_string(round));
            const std::string bytes = art(random);
            // From the top-left, and from the window's last cell (the held
            // corner of the full screen).
            const int startX = round % 2 ? w.x2 - w.x1 + 1 : 1, startY = round % 2 ? w.y2 - w.y1 + 1 : 1;
            std::mt19937 cuts(static_cast<unsigned>(round));
            const Screen block = draw(bytes, w, startX, startY, &cuts);
            expectSame(block, draw(bytes, w, startX, startY, nullptr));
        }
    }
}

// The block path looks a colour change up by its bytes; the same change met
// again after another colour must act on the attribute of its own time
// (what it keeps of it), and a reverse, which depends on it wholly, too.
TEST(BlockText, ColourChangeMetAgainActsOnTheAttributeOfItsTime) {
    struct Case {
        const char* before;  // sets the attribute the change finds
        const char* change;
        uint8_t attr;        // of the cell drawn after it
    } cases[] = {
        {"0;44", "1;31", 0x1C},   // blue ground kept, bold red
        {"0;42", "1;31", 0x2C},   // green ground kept
        {"0;1;33", "44", 0x1E},   // bold yellow kept, blue ground
        {"0;35", "44", 0x15},     // magenta kept
        {"0;42;31", "7", 0x42},     // red on green reversed
        {"0;44;33", "7", 0x61},     // brown on blue reversed
        {"0;1;44;33", "7", 0x61},   // bold dropped
        {"0;46", "", 0x07},        // none at all: a reset
        {"0;46", "1;", 0x3F},     // the empty one after the last ";" does nothing
    };
    for (bool inBlocks : {true, false}) {
        std::string bytes;
        for (const Case& c : cases) bytes += ESC + "[" + c.before + "m" + ESC + "[" + c.change + "mX";
        console.reset();
        resetLocalScreen();
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        if (inBlocks) localPutBlock(p, bytes.size());
        else
            for (size_t i = 0; i < bytes.size(); ++i) localPut(p[i]);
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            EXPECT_EQ(console.cells[0][i].ch, 'X');
            EXPECT_EQ(console.cells[0][i].attr, cases[i].attr)
                << (inBlocks ? "block" : "bytes") << ": ESC[" << cases[i].before << "m then ESC[" << cases[i].change
                << "m";
        }
    }
}

}  // namespace
