/*
 * Drives both directions of the attach protocol in memory, with no sockets or door loop. Handmade
 * frames go into WatcherInput, whose keys come out through a sink callback, and the updates
 * ScreenDiffer writes for a LocalConsole go into WatchedScreen, whose copy is compared with the
 * console. The valid streams are replayed in several piece sizes, because a stream socket may
 * split or join messages anywhere. The malformed cases expect a status, and on the key side also
 * the exact keys delivered before the error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sysop/attach_protocol.h"

using namespace attach;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Lays out a message as type, payload length with the low byte first, then payload: 8 bytes of
// keys get the length bytes 08 00. The length has 16 bits, so a payload above 65535 bytes would
// get a wrong one.
std::string frame(uint8_t type, const std::string& payload) {
    std::string f;
    f += static_cast<char>(type);
    f += static_cast<char>(payload.size() & 0xFF);
    f += static_cast<char>(payload.size() >> 8);
    return f + payload;
}

struct KeyLog {
    std::string keys;
    // Appends, so keys delivered over several messages or feeds add up to one string; ctx must be
    // the KeyLog itself.
    static void sink(void* ctx, const uint8_t* b, std::size_t n) {
        static_cast<KeyLog*>(ctx)->keys.append(reinterpret_cast<const char*>(b), n);
    }
};

// Feeds the bytes cut into pieces of `piece` bytes.
WatcherInput::Status feedInPieces(WatcherInput& in, const std::string& bytes, std::size_t piece, KeyLog& log) {
    // Feeding goes on after a malformed piece and only the last status is returned, so the
    // malformed cases pass only if the parser stays malformed once it has failed. Empty input
    // returns ok without a feed.
    WatcherInput::Status st = WatcherInput::Status::ok;
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
        std::size_t n = std::min(piece, bytes.size() - i);
        st = in.feed(reinterpret_cast<const uint8_t*>(bytes.data() + i), n, KeyLog::sink, &log);
    }
    return st;
}

const std::string hello = frame(msgHello, std::string(1, static_cast<char>(protocolVersion)));

TEST(WatcherInput, KeysAfterTheHelloReachTheSinkSplitAtAnyByte) {
    // The empty key message in the middle must neither deliver anything nor upset the message
    // after it. Piece sizes run from one byte up to the whole stream in a single feed.
    const std::string stream = hello + frame(msgKeys, "\x1b" "c") + frame(msgKeys, "") + frame(msgKeys, "hi there");
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        WatcherInput in;
        KeyLog log;
        EXPECT_EQ(feedInPieces(in, stream, piece, log), WatcherInput::Status::ok) << piece;
        EXPECT_EQ(log.keys, "\x1b" "chi there") << piece;
    }
}

// Whatever a watcher sends that the protocol does not allow ends it, and no
// key of it (or of anything after it) reaches the door.
TEST(WatcherInput, MalformedInputIsRefusedAndNothingAfterItIsTaken) {
    // The raw strings carry an explicit length because a zero byte would otherwise end them. Their
    // length bytes are low first, so 00 01 announces 256 bytes.
    const struct {
        const char* what;
        std::string bytes;
        std::string keysBefore;
    } cases[] = {
        {"keys before the hello", frame(msgKeys, "x"), ""},
        {"a second hello", hello + hello + frame(msgKeys, "x"), ""},
        {"another version", frame(msgHello, "\x02"), ""},
        {"a hello of two bytes", frame(msgHello, "\x01\x01"), ""},
        {"an unknown type", hello + frame('Z', "abc") + frame(msgKeys, "x"), ""},
        {"a door's message", hello + frame(msgScreen, ""), ""},
        {"keys longer than a message may be", hello + std::string("K\x00\x01", 3) + "x", ""},
        {"a length of 65535", hello + std::string("K\xff\xff", 3), ""},
        {"good keys, then garbage", hello + frame(msgKeys, "ok") + "\xff\xff\xff" + frame(msgKeys, "no"), "ok"},
    };
    for (const auto& c : cases) {
        // Fed whole, the last case has good keys and garbage in the same call, and "ok" must still
        // come out.
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.bytes.size()}) {
            WatcherInput in;
            KeyLog log;
            EXPECT_EQ(feedInPieces(in, c.bytes, piece, log), WatcherInput::Status::malformed) << c.what;
            EXPECT_EQ(log.keys, c.keysBefore) << c.what;
        }
    }
}

TEST(WatcherInput, AnUnfinishedMessageWaitsForItsRest) {
    WatcherInput in;
    KeyLog log;
    // Of these ten bytes the first feed gets nine, so "ab" has already arrived, yet no key may be
    // delivered until the message is complete.
    std::string stream = hello + frame(msgKeys, "abc");
    EXPECT_EQ(feedInPieces(in, stream.substr(0, stream.size() - 1), 100, log), WatcherInput::Status::ok);
    EXPECT_EQ(log.keys, "");
    EXPECT_EQ(feedInPieces(in, stream.substr(stream.size() - 1), 100, log), WatcherInput::Status::ok);
    EXPECT_EQ(log.keys, "abc");
}

// Row and column count from 1 and nothing is clipped, so the text must fit its row: the eight
// characters of "corner!!" at column 73 end exactly at column 80. The cursor stays where it was.
void paint(LocalConsole& c, int row, int col, const char* text, uint8_t attr) {
    for (int i = 0; text[i]; ++i) c.cells[row - 1][col - 1 + i] = Cell{static_cast<uint8_t>(text[i]), attr};
    ++c.generation;
}

// Of the cursor shape only bit 0x2000 has to match; differences in its other bits are ignored.
bool sameCells(const LocalConsole& a, const LocalConsole& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.curX == b.curX && a.curY == b.curY &&
           ((a.cursorShape & 0x2000) != 0) == ((b.cursorShape & 0x2000) != 0);
}

// The door's diffs brought to a watcher keep its copy equal to the console,
// however the stream is cut, through changes anywhere on the screen.
TEST(ScreenDiffer, AWatcherFollowsTheConsoleThroughEveryUpdate) {
    LocalConsole door;
    ScreenDiffer differ;
    std::vector<uint8_t> buf(ScreenDiffer::maxDiff + screenPayload + 16);
    std::string stream;
    // Collects the updates in one stream, so the same bytes can be replayed later in different
    // cuts.
    auto send = [&] {
        std::size_t n = differ.diff(door, buf.data(), buf.size());
        stream.append(reinterpret_cast<const char*>(buf.data()), n);
        return n;
    };
    std::size_t first = send();
    EXPECT_EQ(first, headerSize + screenPayload) << "the first update is the whole screen";

    paint(door, 1, 1, "top left", 0x1F);
    paint(door, 25, 73, "corner!!", 0x4E);  // the bottom-right cell too
    door.curX = 10;
    door.curY = 12;
    ++door.generation;
    // Sixteen changed cells at two bytes each make 32 bytes, which leaves 27 for headers,
    // positions and the cursor.
    std::size_t small = send();
    EXPECT_LT(small, 60u) << "only the changed cells";
    EXPECT_EQ(send(), 0u) << "nothing changed, nothing sent";

    // Changed cells with short unchanged gaps between them, and far apart.
    paint(door, 5, 1, "a b  c", 0x07);
    paint(door, 5, 60, "z", 0x70);
    door.cursorShape = 0x2000;
    ++door.generation;
    ++door.bellCount;
    send();
    // Every cell changed.
    for (int r = 1; r <= screenRows; ++r) {
        char row[screenColumns + 1];
        // Rows run from 'B' to 'Z' and each has its own attribute, so a row put in the wrong place
        // would show in the comparison.
        std::memset(row, 'A' + r, screenColumns);
        row[screenColumns] = 0;
        paint(door, r, 1, row, static_cast<uint8_t>(r));
    }
    std::size_t all = send();
    EXPECT_LE(all, ScreenDiffer::maxDiff);

    // Each size replays the stream from the start into a fresh copy. Only the final state is
    // compared, as the console has already moved past the earlier ones.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
        WatchedScreen w;
        for (std::size_t i = 0; i < stream.size(); i += piece) {
            std::size_t n = std::min(piece, stream.size() - i);
            ASSERT_EQ(w.feed(reinterpret_cast<const uint8_t*>(stream.data() + i), n), WatchedScreen::Status::ok);
        }
        EXPECT_TRUE(w.hasScreen());
        EXPECT_TRUE(sameCells(w.screen(), door)) << piece;
        EXPECT_EQ(w.screen().bellCount, 1u);
    }
}

TEST(WatchedScreen, TheEndAndARefusalAreTold) {
    WatchedScreen ended;
    auto end = bytesOf(frame(msgEnd, ""));
    EXPECT_EQ(ended.feed(end.data(), end.size()), WatchedScreen::Status::ended);

    WatchedScreen refused;
    auto no = bytesOf(frame(msgRefused, "not you\x1b[2J"));
    EXPECT_EQ(refused.feed(no.data(), no.size()), WatchedScreen::Status::refused);
    EXPECT_STREQ(refused.refusal(), "not you?[2J") << "no control byte reaches the watcher's terminal";
}

TEST(WatchedScreen, MalformedUpdatesAreRefused) {
    // A cell message holds row, column, then character and attribute pairs. In the second case 01
    // 50 is row 1, column 80, so the first cell fits and the second would land on column 81.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a screen too short", frame(msgScreen, std::string(10, 'x'))},
        {"cells past the row's end", frame(msgCells, std::string("\x01\x50", 2) + "a\x07" "b\x07")},
        {"cells on row 26", frame(msgCells, std::string("\x1a\x01", 2) + "a\x07")},
        {"cells on row 0", frame(msgCells, std::string("\x00\x01", 2) + "a\x07")},
        {"half a cell", frame(msgCells, std::string("\x01\x01", 2) + "a")},
        {"no cells", frame(msgCells, std::string("\x01\x01", 2))},
        {"a cursor of two bytes", frame(msgCursor, "\x01\x01")},
        {"an unknown type", frame('q', "")},
        {"a watcher's message", frame(msgKeys, "x")},
        {"a length beyond a screen", std::string("S\xff\xff", 3)},
    };
    for (const auto& c : cases) {
        WatchedScreen w;
        auto b = bytesOf(c.bytes);
        EXPECT_EQ(w.feed(b.data(), b.size()), WatchedScreen::Status::malformed) << c.what;
    }
}

}  // namespace
