// The UTF-8 caller's output: every byte for the caller as the UTF-8 form of
// its CP437 glyph, on every output path, the local screen still CP437.
#include "term/caller_utf8.h"

#include <string>

#include "term/ansi.h"
#include "term/output.h"
#include "term/pipe_codes.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/vterm_screen.h"
#include "term/ansi_file.h"
#include "tests/term/term_fixture.h"

namespace {

std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

std::string encoded(const std::string& cp437) {
    std::string out(cp437.size() * utf8MaxPerCp437, '\0');
    const size_t n = cp437BlockToUtf8(reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size(),
                                      reinterpret_cast<uint8_t*>(out.data()));
    out.resize(n);
    return out;
}

// The table against the system's own CP437 converter (iconv, through the
// test harness): the glyph of every byte, controls and ASCII unchanged, and
// no byte 255 in the output.
TEST(CallerUtf8, EveryByteBecomesItsGlyph) {
    const std::string all = allBytes();
    EXPECT_EQ(encoded(all), cp437ToUtf8(all));
    EXPECT_EQ(encoded(all).find('\xff'), std::string::npos);
    for (int b = 0x80; b < 256; ++b) {  // the high half as the one table's forms
        char one[cp437Utf8Longest];
        const int n = cp437ToUtf8(static_cast<uint8_t>(b), one);
        EXPECT_EQ(std::string(one, static_cast<size_t>(n)), cp437ToUtf8(std::string(1, static_cast<char>(b))));
    }
}

TEST(CallerUtf8, EveryHighByteComesBackThroughTheDecoder) {
    for (int b = 0x80; b < 256; ++b) {
        SCOPED_TRACE(b);
        Utf8Decoder decoder;
        const std::string form = encoded(std::string(1, static_cast<char>(b)));
        int key = utf8NoKey;
        for (size_t i = 0; i < form.size(); ++i) {
            key = utf8Decode(decoder, static_cast<uint8_t>(form[i]));
            if (i + 1 < form.size()) {
                EXPECT_EQ(key, utf8NoKey);
            }
        }
        EXPECT_EQ(key, b);
    }
}

class Utf8Output : public TermTest {
protected:
    void SetUp() override {
        TermTest::SetUp();
        setCallerCharset(CallerCharset::utf8);
    }
};

TEST_F(Utf8Output, EveryPathSendsGlyphsAndTheLocalScreenKeepsCp437) {
    writeRaw("\xc9\xcd\xbb");
    writeRawByte(0xb0);
    writeCodes("|14caf\x82 \xfe|07");
    newLine();
    sendModem("\xe1");
    EXPECT_EQ(fake.sent, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x96\x91" + ESC + "[1;33mcaf\xc3\xa9 \xe2\x96\xa0" +
                             ESC + "[0;37;40m\r\n\xc3\x9f");
    EXPECT_EQ(consoleRow(1), "\xc9\xcd\xbb\xb0" "caf\x82 \xfe");
}

// A block longer than one translation piece, every byte in it, and byte 255
// of CP437 (a no-break space) never as 255.
TEST_F(Utf8Output, LongBlockGoesOutWholeAndInOrder) {
    std::string block;
    while (block.size() < 5000) block += allBytes().substr(32);
    writeRawBlock(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    EXPECT_EQ(fake.sent, cp437ToUtf8(block));
    EXPECT_EQ(fake.sent.find('\xff'), std::string::npos);
}

TEST_F(Utf8Output, ArtFileShowsOnAUtf8TerminalAsOnTheLocalScreen) {
    TempDir dir;
    dir.enter();
    std::string art = ESC + "[2J" + ESC + "[1;34m\xc9" + std::string(30, '\xcd') + "\xbb\r\n";
    art += "\xba |15caf\x82 \xb0\xb1\xb2\xdb " + ESC + "[s" + ESC + "[2B" + "\x9b\x9c\x9d" + ESC + "[u" + "back\r\n";
    art += "\xc8" + std::string(30, '\xcd') + "\xbc";
    dir.write("ART.ANS", art);
    clearScreen();
    showAnsiFile("ART");
    VtermScreen terminal(25, 80, VtermScreen::Kind::vtUtf8);
    terminal.feed(fake.sent);
    EXPECT_EQ(terminal.diffAgainstConsole(), "");
}

TEST_F(Utf8Output, WithoutTheSwitchEveryByteStaysAsItIs) {
    setCallerCharset(CallerCharset::cp437);
    const std::string all = allBytes();
    writeRaw(Text(all.substr(1, 255)));
    writeRawBlock(reinterpret_cast<const uint8_t*>(all.data()), all.size());
    EXPECT_EQ(fake.sent, all.substr(1) + all);
}

}  // namespace
