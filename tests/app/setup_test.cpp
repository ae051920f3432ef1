// Setup mode: the screen it shows, the store it writes byte for byte, and the
// store left alone when an art file is missing.
#include <gtest/gtest.h>

#include <string>

#include "app/message_store.h"
#include "door/door_state.h"
#include "sysop/console.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "tests/harness/store_layout.h"
#include "tests/harness/temp_dir.h"

namespace {

using storeLayout::authorOffset;
using storeLayout::bottomOffset;
using storeLayout::pathOffset;
using storeLayout::recordSize;
using storeLayout::topOffset;

// A record image: all zero, with each given text stored as its length byte
// and its bytes at the field's offset.
struct RecordImage {
    // Bytes that no put touches stay zero, so comparing with an image also checks the unused part
    // of each field.
    std::string bytes = storeLayout::emptyRecord();
    void put(std::size_t offset, const std::string& text) { storeLayout::put(bytes, offset, text); }
};

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Runs setup in a folder of its own with no caller session. The art files have to be written
// before runSetupWithKeys, which queues the whole input first and then lets setup run to its end.
class Setup : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        dir.enter();
    }
    int runSetupWithKeys(const std::string& keys) {
        fake.pushKeys(keys);
        return exitCodeOf([] { runSetup(); });
    }
    TempDir dir;
    FakePlatform fake;
};

TEST_F(Setup, ShowsTheCentredTextAsksForThePathAndReportsTheLoads) {
    // Both art files must exist, or setup stops before the last rows checked here.
    dir.write("top.ans", "T1\r\n");
    dir.write("bottom.ans", "B1\r\n");
    ASSERT_EQ(runSetupWithKeys("c:\\plov\\plov.ans\r"), 0);

    // The 16 characters of the title stand in columns 32 to 47.
    EXPECT_EQ(consoleRow(1), spaces(31) + "Orvo's PLOV Init");
    EXPECT_EQ(consoleRow(2), "");
    EXPECT_EQ(consoleRow(3), spaces(6) + "Ya know.. This is a _very_ simple program. the hardest part is the");
    EXPECT_EQ(consoleRow(4), spaces(6) + "Comm routines which was covered by a door driver. and youll prolly");
    EXPECT_EQ(consoleRow(5), spaces(5) + "never see this config part again so why waste exe space with pretty");
    EXPECT_EQ(consoleRow(6), spaces(11) + "init options? this gets the job done nice and easy. :)");
    EXPECT_EQ(consoleRow(7), "");
    EXPECT_EQ(consoleRow(8), "Where do you want the file to be made? eg: c:\\plov\\plov.ans");
    EXPECT_EQ(consoleRow(9), "Des: c:\\plov\\plov.ans");
    EXPECT_EQ(consoleRow(10), "Loading top.ans..loaded");
    EXPECT_EQ(consoleRow(11), "loading bottom.ans..loaded");
    EXPECT_EQ(consoleRow(12), "");

    // The 20 characters are padded with 40 spaces to 60. On row 24 they start at column 16, and
    // consoleRow leaves out the blanks at the end.
    EXPECT_EQ(doorConfig.statusMessage, "Init'ing Orvo's PLOV" + spaces(40));
    EXPECT_EQ(consoleRow(24).substr(15), "Init'ing Orvo's PLOV");
}

TEST_F(Setup, WritesAFreshStoreByteForByteOverAnOldOne) {
    // An old, longer store with a message and an author: replaced whole.
    RecordImage old;
    old.put(0, "an old message");
    old.put(authorOffset, "Old Caller");
    dir.write("orvo.dat", old.bytes + std::string(100, 'x'));
    dir.write("top.ans", "top one\r\ntop two\r\n");  // two lines: 3 to 5 stay empty
    // A field has one length byte, so 255 characters is the most it can hold; the other 45 must
    // not turn up as the next line.
    std::string longLine(300, 'L');
    // CR LF, a lone CR and a lone LF each end one line. Of the seven lines here, the first five
    // are kept.
    dir.write("bottom.ans", "b1\r\n" + longLine + "\r\nb3\rb4\nb5\r\nb6 ignored\r\nb7 ignored\r\n");

    ASSERT_EQ(runSetupWithKeys("c:\\plov\\plov.ans\r"), 0);

    RecordImage want;
    want.put(topOffset, "top one");
    // Fields lie 256 bytes apart: a length byte and room for 255 characters.
    want.put(topOffset + 256, "top two");
    want.put(bottomOffset, "b1");
    want.put(bottomOffset + 256, std::string(255, 'L'));  // cut at 255, the rest skipped
    want.put(bottomOffset + 512, "b3");
    want.put(bottomOffset + 768, "b4");
    want.put(bottomOffset + 1024, "b5");
    want.put(pathOffset, "c:\\plov\\plov.ans");
    std::string got = dir.read("orvo.dat");
    ASSERT_EQ(got.size(), recordSize);
    // Compared byte by byte so that a failure names the offset. The image has no message or
    // author, so the old ones must be gone as well.
    for (std::size_t i = 0; i < recordSize; ++i)
        ASSERT_EQ(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want.bytes[i])) << "byte " << i;

    // The record in memory is the one written.
    EXPECT_EQ(messageRecord.author, "");
    EXPECT_EQ(messageRecord.topLines[1], "top two");
    EXPECT_EQ(messageRecord.bulletinPath, "c:\\plov\\plov.ans");
}

TEST_F(Setup, CtrlZEndsTheArtFileAndAnEmptyPathIsAccepted) {
    // "two" has no line end before the Ctrl-Z but still counts as a line, while "three" and "four"
    // are never read.
    dir.write("top.ans", "one\r\ntwo\x1Athree\r\nfour\r\n");
    // An empty art file is valid and gives five empty lines, unlike a missing one.
    dir.write("bottom.ans", "");
    ASSERT_EQ(runSetupWithKeys("\r"), 0);
    EXPECT_EQ(messageRecord.topLines[0], "one");
    EXPECT_EQ(messageRecord.topLines[1], "two");
    for (int i = 2; i < 5; ++i) EXPECT_EQ(messageRecord.topLines[i], "") << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(messageRecord.bottomLines[i], "") << i;
    EXPECT_EQ(messageRecord.bulletinPath, "");
    EXPECT_EQ(dir.read("orvo.dat").size(), recordSize);
}

TEST_F(Setup, ErasedPathCharactersDoNotReachTheStore) {
    dir.write("top.ans", "");
    dir.write("bottom.ans", "");
    ASSERT_EQ(runSetupWithKeys("c:\\plovXYZ\b\b\b\r"), 0);
    RecordImage want;
    want.put(pathOffset, "c:\\plov");
    std::string got = dir.read("orvo.dat");
    ASSERT_EQ(got.size(), recordSize);
    // The whole field is compared, not just its text. The path fills bytes 1 to 7 behind the
    // length byte, so an erased "XYZ" left in bytes 8 to 10 would show.
    EXPECT_EQ(got.substr(pathOffset, 256), want.bytes.substr(pathOffset, 256));
}

TEST_F(Setup, MissingArtFileStopsWithRuntimeError2AndLeavesTheStore) {
    struct Case { const char* present; const char* lastRowStart; };
    const Case cases[] = {
        {"bottom.ans", "Loading top.ans.."},   // top.ans missing
        {"top.ans", "loading bottom.ans.."},   // bottom.ans missing
    };
    for (const Case& c : cases) {
        // Clears the previous round's screen, whose rows the search below could otherwise match.
        resetProgramState();
        // A new folder for each case, so the art file of the case before cannot stand in for the
        // missing one.
        TempDir scratch;
        scratch.enter();
        scratch.write(c.present, "a line\r\n");
        scratch.write("orvo.dat", "the old store");
        fake.pushKeys("c:\\plov\\plov.ans\r");
        EXPECT_EQ(exitCodeOf([] { runSetup(); }), 2) << c.present;
        EXPECT_EQ(scratch.read("orvo.dat"), "the old store") << c.present;
        // The report follows the step that failed, on the next line.
        int stepRow = 0;
        // The match is exact, so a row that goes on with "loaded" does not count as the step that
        // failed.
        for (int r = 1; r <= 23; ++r)
            if (consoleRow(r) == c.lastRowStart) stepRow = r;
        // With no match stepRow stays 0, and the next check would read row 1 instead.
        ASSERT_NE(stepRow, 0) << c.present;
        // rfind with position 0 tests how the row begins; what follows the error number is left
        // open.
        EXPECT_EQ(consoleRow(stepRow + 1).rfind("Runtime error 2", 0), 0u) << consoleRow(stepRow + 1);
    }
}

TEST_F(Setup, MissingArtFileCreatesNoStore) {
    dir.write("bottom.ans", "");
    // The path is already entered when top.ans turns out to be missing, so orvo.dat must not be
    // created before the art is loaded.
    EXPECT_EQ(runSetupWithKeys("x\r"), 2);
    EXPECT_FALSE(dir.exists("orvo.dat"));
}

}  // namespace
