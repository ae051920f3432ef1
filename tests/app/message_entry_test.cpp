/*
 * Checks what becomes of a caller's message: the bulletin file made from a posting, and the
 * typing, confirmation and storing that lead to it. The WriteBulletin tests skip the typing and
 * reach storePosting through postThroughTheStore, while the MessageEntry tests queue keys on the
 * fake platform and run enterMessage. Both share the global messageRecord, whose raw bytes also
 * serve as orvo.dat, so a test fills the record, writes the file and then opens the store, in that
 * order. The temporary folder must be entered before that, since the store goes by its bare name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/bulletin_file.h"
#include "app/message_entry.h"
#include "app/message_store.h"
#include "app/store_file.h"
#include "door/door_state.h"
#include "sysop/console.h"
#include "platform/program_exit.h"
#include "term/ansi.h"
#include "tests/harness/caller_session.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "tests/harness/store_layout.h"
#include "tests/harness/temp_dir.h"

namespace {

const std::string esc = "\x1b";

// Binary mode keeps the fixture's CR LF pairs as they are. A file that cannot be opened gives an
// empty string, so a wrong path shows up as a failed comparison.
std::string readSourceFile(const std::string& relative) {
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void clearRecord() { std::memset(static_cast<void*>(&messageRecord), 0, sizeof messageRecord); }

// A record with the sysop's bulletin set-up and an old message.
void fillRecord(const std::string& bulletinPath) {
    // Fields not set below must be empty, whatever the test before left in the global record.
    clearRecord();
    messageRecord.topLines[0] = esc + "[1;33mTOP ONE";
    // Index 1 stays empty, so the art has a gap between two filled lines.
    messageRecord.topLines[2] = "top three";
    messageRecord.bottomLines[1] = esc + "[0;36mbottom two";
    messageRecord.bulletinPath = bulletinPath;
    messageRecord.messageLines[0] = "old message";
    messageRecord.author = "Old Author";
}

class MessageEntry : public ::testing::Test {
protected:
    void SetUp() override {
        startCallerSession(fake);
        dir.enter();
        fillRecord(dir.file("bull.ans"));
        openStoreHolding();
    }
    // orvo.dat holding the session's record, opened as the driver opens it.
    void openStoreHolding() {
        // The record's memory image is the file's content, so every field set before this call is
        // on disk when the store opens.
        dir.write("orvo.dat", std::string(reinterpret_cast<const char*>(&messageRecord), sizeof messageRecord));
        openStore();
    }
    // Caller byte chunks, one per key wait.
    void script(const std::vector<std::string>& steps) {
        for (const auto& s : steps) fake.thenLink(s);
    }
    FakePlatform fake;
    TempDir dir;
};

// The bulletin as the door writes it: a posting stored over the session's
// record, through the store.
void postThroughTheStore(const std::vector<std::string>& lines, const std::string& author) {
    // The stream is a temporary: it closes at the end of this statement, so the bytes are in the
    // file before openStore reads it.
    std::ofstream("orvo.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(&messageRecord), sizeof messageRecord);
    openStore();
    Text posting[postingLines];
    // Lines past postingLines are dropped. With fewer lines the remaining entries keep their
    // default, which the bulletin shows as blank lines.
    for (size_t i = 0; i < lines.size() && i < postingLines; ++i) posting[i] = lines[i];
    storePosting(posting, Text(author));
}

TEST(WriteBulletin, MatchesTheFixture) {
    FakePlatform fake;
    startCallerSession(fake);
    TempDir dir;
    dir.enter();
    fillRecord(dir.file("bull.ans"));
    // A line of 70 characters, the width of an entry field, then a very short one and one with a
    // pipe code. The last two of the five lines stay blank.
    postThroughTheStore({std::string(70, 'M'), "x", "|04red"}, "Tester");
    EXPECT_EQ(dir.read("bull.ans"), readSourceFile("tests/app/fixtures/bulletin.ans"));
}

TEST(WriteBulletin, EmptyArtLinesAreLeftOutButTheFixedLinesStay) {
    FakePlatform fake;
    startCallerSession(fake);
    TempDir dir;
    dir.enter();
    // The expected bulletin is 451 bytes, so any of the 5000 old bytes left behind it would break
    // the comparison.
    dir.write("bull.ans", std::string(5000, 'z'));  // replaced whole
    clearRecord();
    messageRecord.bulletinPath = dir.file("bull.ans");
    postThroughTheStore({}, "");
    const std::string blank(78, ' ');
    // Five blank lines of 78 spaces stand for the empty posting, and the empty author leaves
    // nothing between the last colour code and the line end.
    EXPECT_EQ(dir.read("bull.ans"), "\r\n" + esc + "[0;1m" + blank + "\r\n" + blank + "\r\n" + blank + "\r\n" + blank +
                                        "\r\n" + blank + "\r\n\r\n" + std::string(15, ' ') + esc +
                                        "[0;34mPosted by: " + esc + "[0;1m\r\n");
}

TEST(WriteBulletin, AMissingFolderIsARuntimeErrorAndTheStoreStays) {
    FakePlatform fake;
    startCallerSession(fake);
    TempDir dir;
    dir.enter();
    fillRecord(dir.file("no such folder/bull.ans"));
    // postThroughTheStore first writes these same bytes to orvo.dat, so this is what the disk
    // holds when the posting fails.
    const std::string before(reinterpret_cast<const char*>(&messageRecord), sizeof messageRecord);
    int code = exitCodeOf([] { postThroughTheStore({"lost"}, "Tester"); });
    EXPECT_TRUE(code == rtPathNotFound || code == rtFileNotFound) << code;
    EXPECT_EQ(dir.read("orvo.dat"), before);
}

// An empty path is the standard output, which is the sysop's screen here;
// the bulletin never goes to the caller.
TEST(WriteBulletin, AnEmptyPathWritesToTheLocalConsoleOnly) {
    FakePlatform fake;
    startCallerSession(fake);
    TempDir dir;
    dir.enter();
    clearRecord();
    console.reset();
    postThroughTheStore({"hello"}, "Tester");
    EXPECT_EQ(fake.sent, "");
    bool found = false;
    // The row is not fixed here, so the whole screen is searched. The two texts are looked for
    // separately because the bulletin has a colour code between them.
    for (int r = 1; r <= 25; ++r)
        if (consoleRow(r).find("Posted by: ") != std::string::npos && consoleRow(r).find("Tester") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(MessageEntry, ThreeLinesABlankOneAndYesStoreAndWriteTheMessage) {
    bool promptShown = false;
    script({"first line\r", "second\r", "third\r"});
    // The step between the blank line and the answer runs inside enterMessage, while the prompt is
    // on the screen. The flag carries the result out to the check below.
    fake.thenLink("\r").thenDo([&] {
        promptShown = consoleRow(15) == std::string(27, ' ') + "   Are you sure? [N]";
    }).thenLink("y");
    enterMessage();
    EXPECT_TRUE(promptShown);
    EXPECT_EQ(messageRecord.messageLines[0], "first line");
    EXPECT_EQ(messageRecord.messageLines[1], "second");
    EXPECT_EQ(messageRecord.messageLines[2], "third");
    EXPECT_EQ(messageRecord.messageLines[3], "");
    EXPECT_EQ(messageRecord.messageLines[4], "");
    // Nobody typed this name; it comes from the caller session.
    EXPECT_EQ(messageRecord.author, "Tester");

    // The screen: the typed lines redrawn on black, the blank fourth field
    // still blue, the old message and "Posted by" line gone.
    EXPECT_EQ(consoleRow(3), "     first line");
    EXPECT_EQ(consoleAttr(6, 3), 0x0F);
    EXPECT_EQ(consoleAttr(75, 3), 0x0F);
    EXPECT_EQ(consoleRow(6), "");
    EXPECT_EQ(consoleAttr(6, 6), 0x1F);
    EXPECT_EQ(consoleAttr(75, 6), 0x1F);
    EXPECT_EQ(consoleAttr(6, 7), 0x0F);  // blanked, but no fifth field was offered
    EXPECT_EQ(consoleRow(9), "");

    std::string bulletin = dir.read("bull.ans");
    const std::string blank(78, ' ');
    EXPECT_NE(bulletin.find(blank + "\r\n" + blank + "\r\n\r\n"), std::string::npos);
    EXPECT_NE(bulletin.find("Posted by: " + esc + "[0;1mTester\r\n"), std::string::npos);

    // The store holds the posting as soon as it is confirmed, the sysop's
    // lines kept.
    using namespace storeLayout;
    const std::string store = dir.read("orvo.dat");
    // Must hold before the fields are read, as the offsets below assume a full record. They count
    // lines from 1 where the arrays count from 0: lineOffset(1) is messageLines[0].
    ASSERT_EQ(store.size(), recordSize);
    EXPECT_EQ(field(store, lineOffset(1)), "first line");
    EXPECT_EQ(field(store, lineOffset(3)), "third");
    EXPECT_EQ(field(store, lineOffset(4)), "");
    EXPECT_EQ(field(store, authorOffset), "Tester");
    EXPECT_EQ(field(store, topLineOffset(1)), esc + "[1;33mTOP ONE");
    EXPECT_EQ(field(store, bottomLineOffset(2)), esc + "[0;36mbottom two");
}

TEST_F(MessageEntry, FiveLinesGoStraightToTheConfirmation) {
    // No blank line is needed after the fifth, and a capital Y confirms as well.
    script({"1\r", "2\r", "3\r", "4\r", "5\r", "Y"});
    enterMessage();
    EXPECT_EQ(messageRecord.messageLines[4], "5");
    // The fifth line ends the entry and keeps its blue field.
    EXPECT_EQ(consoleAttr(7, 7), 0x1F);
    EXPECT_EQ(consoleAttr(7, 6), 0x0F);
}

TEST_F(MessageEntry, AnyKeyButYDeclinesAndChangesNothing) {
    // Enter takes the prompt's default, N. The arrow key arrives as three bytes and must count as
    // a refusal too.
    const std::string keys[] = {"\r", "n", "N", "x", "\x1b[A", " "};
    for (const std::string& k : keys) {
        // Set up afresh for each key, so that one key wrongly taken as a yes does not upset the
        // rounds after it.
        fillRecord(dir.file("bull.ans"));
        openStoreHolding();
        const std::string before = dir.read("orvo.dat");
        script({"new text\r", "\r", k});
        enterMessage();
        EXPECT_EQ(messageRecord.messageLines[0], "old message") << k;
        EXPECT_EQ(messageRecord.author, "Old Author") << k;
        EXPECT_FALSE(dir.exists("bull.ans")) << k;
        EXPECT_EQ(dir.read("orvo.dat"), before) << k;
    }
}

TEST_F(MessageEntry, EscOnTheFirstLineStillAsksAndStoresAnEmptyMessage) {
    // The Esc comes from the local keyboard, the rest from the caller. The "abc" typed before it
    // is dropped.
    fake.thenLink("abc").thenKeys("\x1b").thenLink("y");
    enterMessage();
    for (const Text& line : messageRecord.messageLines) EXPECT_EQ(line, "");
    EXPECT_EQ(messageRecord.author, "Tester");
    EXPECT_TRUE(dir.exists("bull.ans"));
}

TEST_F(MessageEntry, PipeCodesAreAppliedInTheRedrawAndStoredAsTyped) {
    script({"|04red|15white\r", "\r", "y"});
    enterMessage();
    EXPECT_EQ(messageRecord.messageLines[0], "|04red|15white");
    EXPECT_EQ(consoleRow(3), "     redwhite");
    // Pipe codes take up no columns: "red" fills 6 to 8 and "white" starts at 9. The code's number
    // becomes the foreground, so 15 gives 0x0F.
    EXPECT_EQ(consoleAttr(6, 3), 0x04);
    EXPECT_EQ(consoleAttr(9, 3), 0x0F);
    EXPECT_NE(dir.read("bull.ans").find("|04red|15white"), std::string::npos);
}

}  // namespace
