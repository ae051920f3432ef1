// Many copies of the door on one store and one bulletin file, confirming
// their postings at the same moment: the store ends as one whole record and
// the bulletin as one whole posting, both from the same writer, and quitting
// afterwards changes neither.
#include "tests/faults/faults_support.h"

#include <filesystem>
#include <memory>

using namespace faults;

namespace {

// Line lengths differ from writer to writer, so a bulletin made of one
// writer's start and another's tail shows.
std::string lineOf(int writer, int line) {
    return "writer " + std::to_string(writer) + " line " + std::to_string(line) + " " +
           std::string(static_cast<size_t>(writer), static_cast<char>('a' + writer % 26));
}

std::vector<std::string> postingOf(int writer) {
    std::vector<std::string> lines;
    for (int l = 1; l <= 5; ++l) lines.push_back(lineOf(writer, l));
    return lines;
}

// A board of `copies` nodes (VIVID drop files, handles "Author<n>"), each
// copy at its confirmation prompt with its own five lines typed.
struct Nodes {
    Board board{"1"};
    std::vector<std::unique_ptr<DoorProcess>> doors;
    std::vector<Screens> screens;

    explicit Nodes(int copies) : screens(static_cast<size_t>(copies)) {
        for (int n = 1; n <= copies; ++n) board.vivid(n, "Author" + std::to_string(n));
        for (int n = 1; n <= copies; ++n) {
            doors.push_back(std::make_unique<DoorProcess>(socketCaller(board, {"/H3", "/N" + std::to_string(n)})));
            doors.back()->start();
        }
    }
    size_t size() const { return doors.size(); }
    DoorProcess& door(size_t i) { return *doors[i]; }

    void atConfirmation() {
        for (size_t i = 0; i < size(); ++i)
            ASSERT_TRUE(waitCallerScreen(door(i), screens[i], "(Q) Quit")) << i + 1 << "\n" << dump(screens[i].caller);
        for (size_t i = 0; i < size(); ++i) door(i).sendCaller("E");
        for (size_t i = 0; i < size(); ++i) {
            ASSERT_TRUE(waitCallerScreen(door(i), screens[i], "5 lines max.")) << i + 1;
            std::string typed;
            for (const auto& line : postingOf(static_cast<int>(i) + 1)) typed += line + "\r";
            door(i).sendCaller(typed);
        }
        for (size_t i = 0; i < size(); ++i)
            ASSERT_TRUE(waitCallerScreen(door(i), screens[i], "Are you sure?")) << i + 1 << "\n"
                                                                               << dump(screens[i].caller);
    }
    // All confirm at once; each then shows its main screen again.
    void confirmAll() {
        for (size_t i = 0; i < size(); ++i) door(i).sendCaller("Y");
        for (size_t i = 0; i < size(); ++i) {
            const std::string mine = lineOf(static_cast<int>(i) + 1, 1);
            ASSERT_TRUE(waitUntil(door(i), screens[i], [&] {
                return e2e::row(screens[i].caller, 3).find(mine) != std::string::npos &&
                       shows(screens[i].caller, "(Q) Quit");
            })) << i + 1 << "\n" << dump(screens[i].caller);
        }
    }
    void quitAll() {
        for (size_t i = 0; i < size(); ++i) door(i).sendCaller("Q");
        for (size_t i = 0; i < size(); ++i) EXPECT_EQ(door(i).waitExit(exitMs), 0) << i + 1;
    }
};

// The writer whose whole record the store holds; 0 (and a failure) when it
// is not one writer's whole record.
int soleWriter(const std::string& record, int copies) {
    EXPECT_EQ(record.size(), recordSize);
    if (record.size() != recordSize) return 0;
    const std::string author = fieldText(record, authorOffset);
    EXPECT_EQ(author.rfind("Author", 0), 0u) << author;
    if (author.rfind("Author", 0) != 0) return 0;
    const int writer = std::stoi(author.substr(6));
    EXPECT_GE(writer, 1);
    EXPECT_LE(writer, copies);
    for (int l = 1; l <= 5; ++l)
        EXPECT_EQ(fieldText(record, storeLayout::lineOffset(l)), lineOf(writer, l)) << "line " << l;
    return writer;
}

TEST(ConcurrentStore, ThirtyTwoCopiesConfirmingAndQuittingLeaveOneWritersRecordAndBulletin) {
    constexpr int copies = 32;
    Nodes nodes(copies);
    ASSERT_NO_FATAL_FAILURE(nodes.atConfirmation());
    ASSERT_NO_FATAL_FAILURE(nodes.confirmAll());
    const std::string confirmed = nodes.board.store();
    const int writer = soleWriter(confirmed, copies);
    ASSERT_NE(writer, 0);
    EXPECT_EQ(nodes.board.dir.read("bulletin.ans"),
              e2e::expectedBulletin(nodes.board, postingOf(writer), "Author" + std::to_string(writer)));
    // All at once: Quit writes nothing, so the latest posting stays.
    nodes.quitAll();
    EXPECT_EQ(nodes.board.store(), confirmed);
}

// The bulletin was emptied and rewritten in place, so two nodes confirming
// together could leave one posting followed by the tail of another's longer
// one. Several rounds of sixteen: every round leaves one whole posting, the
// same writer's in the store and in the bulletin, and no scratch file.
TEST(ConcurrentStore, SixteenNodesConfirmingAtOnceLeaveOneWholeBulletin) {
    constexpr int copies = 16;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Nodes nodes(copies);
        ASSERT_NO_FATAL_FAILURE(nodes.atConfirmation());
        ASSERT_NO_FATAL_FAILURE(nodes.confirmAll());
        const int writer = soleWriter(nodes.board.store(), copies);
        ASSERT_NE(writer, 0);
        EXPECT_EQ(nodes.board.dir.read("bulletin.ans"),
                  e2e::expectedBulletin(nodes.board, postingOf(writer), "Author" + std::to_string(writer)));
        nodes.quitAll();
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(nodes.board.dir.path())) {
            (void)entry;
            ++files;
        }
        // The art, top, bottom, orvo.cfg, orvo.dat, the bulletin and the drop files.
        EXPECT_EQ(files, 6u + copies) << "a scratch bulletin was left behind";
    }
}

}  // namespace
