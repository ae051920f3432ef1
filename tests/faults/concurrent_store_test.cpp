// Thirty-two copies of the door on one store, each posting its own message
// and quitting at the same moment: the store ends as one whole record, every
// line and the author from one writer.
#include "tests/faults/faults_support.h"

#include <memory>

using namespace faults;

namespace {

constexpr int copies = 32;

std::string lineOf(int writer, int line) {
    return "writer " + std::to_string(writer) + " line " + std::to_string(line) + " " +
           std::string(static_cast<size_t>(20 + writer), static_cast<char>('a' + writer % 26));
}

TEST(ConcurrentStore, ThirtyTwoCopiesPostingAndQuittingLeaveOneWritersRecord) {
    Board board("1");
    for (int n = 1; n <= copies; ++n) board.vivid(n, "Author" + std::to_string(n));
    std::vector<std::unique_ptr<DoorProcess>> doors;
    std::vector<Screens> screens(copies);
    for (int n = 1; n <= copies; ++n) {
        doors.push_back(std::make_unique<DoorProcess>(socketCaller(board, {"/H3", "/N" + std::to_string(n)})));
        doors.back()->start();
    }
    for (int i = 0; i < copies; ++i)
        ASSERT_TRUE(waitCallerScreen(*doors[i], screens[i], "(Q) Quit")) << i + 1 << "\n" << dump(screens[i].caller);
    for (int i = 0; i < copies; ++i) doors[i]->sendCaller("E");
    for (int i = 0; i < copies; ++i) {
        ASSERT_TRUE(waitCallerScreen(*doors[i], screens[i], "5 lines max.")) << i + 1;
        std::string typed;
        for (int l = 1; l <= 5; ++l) typed += lineOf(i + 1, l) + "\r";
        doors[i]->sendCaller(typed);
    }
    for (int i = 0; i < copies; ++i) {
        ASSERT_TRUE(waitCallerScreen(*doors[i], screens[i], "Are you sure?")) << i + 1 << "\n"
                                                                               << dump(screens[i].caller);
        doors[i]->sendCaller("Y");
    }
    for (int i = 0; i < copies; ++i)
        ASSERT_TRUE(waitCallerScreen(*doors[i], screens[i], "(Q) Quit")) << i + 1;
    // All at once: every copy writes its record back at Quit.
    for (int i = 0; i < copies; ++i) doors[i]->sendCaller("Q");
    for (int i = 0; i < copies; ++i) EXPECT_EQ(doors[i]->waitExit(exitMs), 0) << i + 1;

    const std::string record = board.store();
    ASSERT_EQ(record.size(), recordSize);
    const std::string author = fieldText(record, authorOffset);
    ASSERT_EQ(author.rfind("Author", 0), 0u) << author;
    const int writer = std::stoi(author.substr(6));
    ASSERT_GE(writer, 1);
    ASSERT_LE(writer, copies);
    for (int l = 1; l <= 5; ++l)
        EXPECT_EQ(fieldText(record, 256 * static_cast<size_t>(l - 1)), lineOf(writer, l)) << "line " << l;
}

}  // namespace
