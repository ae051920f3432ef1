// The local screen's backlog: what is held (bytes, stretches of a source,
// attributes) draws exactly as drawing it at once would, in its order and
// before anything drawn after it, however full the store gets and whatever
// the source can still give.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/term/term_fixture.h"

namespace {

// The local screen as a test compares it.
struct Drawn {
    std::vector<uint8_t> cells;
    int curX, curY;
    uint8_t attr;
    bool operator==(const Drawn&) const = default;
};
Drawn drawn() {
    return Drawn{std::vector<uint8_t>(console.videoBytes(), console.videoBytes() + sizeof console.cells), console.curX,
                 console.curY, console.textAttr};
}

// A source over a string, which may have been cut short since.
struct StringSource {
    std::string bytes;
    size_t cutAt = std::string::npos;
    static size_t read(void* self, uint64_t at, uint8_t* out, size_t n) {
        auto* s = static_cast<StringSource*>(self);
        const size_t end = s->cutAt < s->bytes.size() ? s->cutAt : s->bytes.size();
        if (at >= end) return 0;
        const size_t k = n < end - at ? n : static_cast<size_t>(end - at);
        std::memcpy(out, s->bytes.data() + at, k);
        return k;
    }
};

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class LocalBacklog : public TermTest {
protected:
    void TearDown() override {
        setLocalBacklogSource(nullptr, nullptr);
        TermTest::TearDown();
    }
};

// Random art cut into pieces of every kind, held and drawn at the end,
// against the same pieces drawn one by one as they come: attributes after
// bytes and stretches (which ride on them: a stretch that follows on from
// the one before is not merged across one), one after another, and first.
TEST_F(LocalBacklog, HeldPiecesDrawAsTheyWouldAtOnce) {
    std::mt19937 random(7);
    const std::string alphabet = "ab\xdb\xb1 \r\n\x1b[;0123456789mHJK\t\x08";
    for (int round = 0; round < 40; ++round) {
        StringSource source;
        for (int i = 0; i < 3000; ++i) source.bytes += alphabet[random() % alphabet.size()];
        struct Piece {
            int kind;  // 0 bytes, 1 a stretch of the source, 2 an attribute
            size_t at, n;
            uint8_t attr;
        };
        std::vector<Piece> pieces;
        if (round % 2 == 0) pieces.push_back({2, 0, 0, static_cast<uint8_t>(random())});
        for (size_t at = 0; at < source.bytes.size();) {
            const size_t n = std::min<size_t>(1 + random() % 200, source.bytes.size() - at);
            pieces.push_back({static_cast<int>(random() % 2), at, n, 0});
            if (random() % 3 == 0) pieces.push_back({2, 0, 0, static_cast<uint8_t>(random())});
            if (random() % 5 == 0) pieces.push_back({2, 0, 0, static_cast<uint8_t>(random())});
            at += n;
        }
        SCOPED_TRACE("round " + std::to_string(round));

        console.reset();
        resetLocalScreen();
        for (const Piece& p : pieces) {
            if (p.kind == 2)
                console.textAttr = p.attr;
            else
                localPutBlock(bytesOf(source.bytes) + p.at, p.n);
        }
        const Drawn atOnce = drawn();

        console.reset();
        resetLocalScreen();
        setLocalBacklogSource(StringSource::read, &source);
        for (const Piece& p : pieces) {
            if (p.kind == 0) deferLocalBlock(bytesOf(source.bytes) + p.at, p.n);
            if (p.kind == 1) deferLocalSource(p.at, p.n);
            if (p.kind == 2) deferLocalAttribute(p.attr);
        }
        EXPECT_TRUE(localBacklogHeld());
        drawLocalBacklog();
        EXPECT_FALSE(localBacklogHeld());
        EXPECT_TRUE(drawn() == atOnce);
    }
}

TEST_F(LocalBacklog, WhatIsDrawnAfterComesAfterWhatIsHeld) {
    StringSource source{"source"};
    setLocalBacklogSource(StringSource::read, &source);
    deferLocalBlock(bytesOf("held "), 5);
    deferLocalSource(0, 6);
    deferLocalAttribute(0x1E);
    EXPECT_EQ(consoleRow(1), "") << "nothing drawn while it is held";
    localPut(' ');
    localPutBlock(bytesOf("after"), 5);
    EXPECT_EQ(consoleRow(1), "held source after");
    EXPECT_EQ(console.cells[0][12].attr, 0x1E);
    EXPECT_EQ(console.cells[0][0].attr, 0x07);
}

// More pieces and bytes than the store holds: it is drawn to make room,
// nothing is lost and the order stays.
TEST_F(LocalBacklog, AFullStoreIsDrawnFirstAndNothingIsLost) {
    StringSource source;
    for (size_t i = 0; i < localBacklogPieces + 10; ++i) source.bytes += static_cast<char>('a' + i % 26);
    setLocalBacklogSource(StringSource::read, &source);
    const std::string big(localBacklogBytes / 2 + 100, 'x');
    for (size_t i = 0; i < source.bytes.size(); ++i) {
        deferLocalSource(i, 1);
        deferLocalAttribute(static_cast<uint8_t>(i % 2 ? 0x1F : 0x07));
    }
    deferLocalBlock(bytesOf(big), big.size());
    deferLocalBlock(bytesOf(big), big.size());  // past the store's bytes
    deferLocalBlock(bytesOf("END"), 3);
    drawLocalBacklog();
    // Screens of text went by; the last row holds the end of the x's.
    EXPECT_EQ(consoleRow(25).substr(consoleRow(25).size() - 3), "END");
    EXPECT_EQ(console.textAttr, (source.bytes.size() - 1) % 2 ? 0x1F : 0x07);
}

// The file was cut short while it was shown: the stretches it cannot give
// any more are left out, the rest is drawn.
TEST_F(LocalBacklog, WhatTheSourceNoLongerHasIsLeftOut) {
    StringSource source{"0123456789"};
    setLocalBacklogSource(StringSource::read, &source);
    deferLocalSource(0, 4);
    deferLocalBlock(bytesOf("-"), 1);
    deferLocalSource(4, 6);
    deferLocalBlock(bytesOf("!"), 1);
    source.cutAt = 7;
    drawLocalBacklog();
    EXPECT_EQ(consoleRow(1), "0123-456!");
}

TEST_F(LocalBacklog, ANewSourceDrawsWhatTheOldOneHeld) {
    StringSource first{"first"}, second{"second"};
    setLocalBacklogSource(StringSource::read, &first);
    deferLocalSource(0, 5);
    setLocalBacklogSource(StringSource::read, &second);
    EXPECT_FALSE(localBacklogHeld());
    deferLocalSource(0, 6);
    setLocalBacklogSource(nullptr, nullptr);
    EXPECT_EQ(consoleRow(1), "firstsecond");
}

}  // namespace
