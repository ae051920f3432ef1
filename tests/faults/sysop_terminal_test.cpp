// No control byte from a caller or a file reaches the sysop's terminal raw:
// art full of control bytes and a caller typing them in chat, and the sysop
// pty receives only what the renderer itself sends (CSI sequences, CR, LF
// and BEL) around UTF-8 glyphs.
#include "tests/faults/faults_support.h"

using namespace faults;

namespace {

// The first byte offset where out breaks the rule, or npos. The renderer
// sends ESC only as ESC [ <parameters> <final>, CR LF at its end and BEL for
// the bell; every glyph is UTF-8 with no C1 control.
size_t firstRawControl(const std::string& out) {
    size_t i = 0;
    while (i < out.size()) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') return i;
            size_t j = i + 2;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?')) ++j;
            if (j >= out.size() || out[j] < 0x40 || out[j] > 0x7E) return i;
            i = j + 1;
            continue;
        }
        if (b == '\r' || b == '\n' || b == '\a') { ++i; continue; }
        if (b < 0x20 || b == 0x7F) return i;
        if (b < 0x80) { ++i; continue; }
        int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
        if (more < 0 || i + static_cast<size_t>(more) >= out.size() + 0) return i;
        uint32_t cp = b & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(out[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp >= 0x80 && cp <= 0x9F) return i;
        i += static_cast<size_t>(more) + 1;
    }
    return std::string::npos;
}

std::string controls(bool withEsc) {
    std::string bytes;
    for (int b = 0; b < 0x20; ++b)
        if (b != 0x1A && (withEsc || b != 0x1B)) bytes += static_cast<char>(b);
    bytes += '\x7f';
    return bytes;
}

TEST(SysopTerminal, ControlBytesFromArtAndChatNeverReachItRaw) {
    Board board;
    board.doorSys();
    // Ctrl-Z would end the art file; a lone ESC starts a sequence it ends.
    board.dir.write("orvo.ans", "art " + controls(false) + " \x1b" "x end of art\r\n");
    DoorProcess door(socketCaller(board, {"/H3"}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
    ASSERT_TRUE(waitSysopScreen(door, sc, "end of art")) << dump(sc.sysop);

    door.sendSysop("\x1b" "c");  // Alt-C: chat
    ASSERT_TRUE(waitSysopScreen(door, sc, "hat mode initiated")) << dump(sc.sysop);
    door.sendCaller(controls(false) + "typed");
    ASSERT_TRUE(waitSysopScreen(door, sc, "typed")) << dump(sc.sysop);
    door.sendSysop("\x1b" "c");
    // The chat over, the screen under it is given back whole.
    ASSERT_TRUE(waitUntil(door, sc, [&] { return !shows(sc.sysop, "chat mode") && shows(sc.sysop, "(Q) Quit"); }))
        << dump(sc.sysop);
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0);

    const std::string& out = door.sysopOutput();
    // The bytes the emulator does not act on are shown as their glyphs (those
    // of 15 and 16 here; FF and the others before them act on the screen).
    EXPECT_NE(out.find("\u263C\u25BA"), std::string::npos);
    const size_t at = firstRawControl(out);
    EXPECT_EQ(at, std::string::npos) << "byte " << at << ": "
                                     << testing::PrintToString(out.substr(at == std::string::npos ? 0 : at, 16));
}

}  // namespace
