/*
 * Checks how a message becomes one log line: a prefix naming the node, then the text without
 * colour codes or control bytes, in UTF-8. The first two tests pass the node with the call. The
 * last passes 0, so the number comes from the node set beforehand or from the command line, and it
 * resets that shared node at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/board_log.h"
#include "tests/harness/command_line.h"

namespace {

std::string lineOf(const std::string& text, bool pipeCoded, int node = 3) {
    char out[300];
    // The string is built from the returned length, so a message with nothing left gives 0 and an
    // empty line.
    std::size_t n = boardLogLine(text.data(), text.size(), pipeCoded, node, out, sizeof out);
    return std::string(out, n);
}

TEST(BoardLog, MessagesBecomeOnePlainLine) {
    const struct {
        const char* what;
        std::string text;
        bool pipeCoded;
        std::string line;
    } cases[] = {
        {"pipe codes and the line end go", "|03u|11nable to find |07orvo.cfg|11!\r\n", true,
         "orvo: node 3: unable to find orvo.cfg!"},
        {"a bar at the end takes what is left", "done |0", true, "orvo: node 3: done"},
        {"controls are blanks, runs of them one", "one\r\n\r\ntwo\x1b[2J", false, "orvo: node 3: one two [2J"},
        {"CP437 text as UTF-8", "caf\x82 \xC4\xC4", false, "orvo: node 3: caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80"},
        {"plain text keeps its bars", "a|b", false, "orvo: node 3: a|b"},
        {"nothing left: no line", "|07\r\n", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lineOf(c.text, c.pipeCoded), c.line) << c.what;
}

TEST(BoardLog, ALongMessageIsCutToTheBuffer) {
    char out[40];
    std::string text(200, 'x');
    // The prefix takes 14 of the 40 bytes and the result stays below 40, so at most 25 of the 200
    // x's fit.
    std::size_t n = boardLogLine(text.data(), text.size(), false, 1, out, sizeof out);
    EXPECT_LT(n, sizeof out);
    EXPECT_EQ(std::string(out, 14), "orvo: node 1: ");
}

// The node the lines name: before the door knows its node, what the command
// line's /N will give (node 1 without one); then the door's, whatever the
// command line said.
TEST(BoardLog, LinesNameTheNodeTheDoorSet) {
    const struct {
        const char* what;
        std::vector<std::string> words;
        int doorNode;
        std::string prefix;
    } cases[] = {
        {"no /N, no node yet", {"/L"}, 0, "orvo: node 1: "},
        {"/N before the door knows", {"/L", "-n7"}, 0, "orvo: node 7: "},
        {"the door's node wins", {"/N7"}, 12, "orvo: node 12: "},
    };
    for (const auto& c : cases) {
        const CommandLine line(c.words);
        // Set on every pass, 0 included, because the value outlasts a case; 0 lets /N or the
        // default 1 decide.
        setBoardLogNode(c.doorNode);
        EXPECT_EQ(lineOf("x", false, 0).substr(0, c.prefix.size()), c.prefix) << c.what;
    }
    setBoardLogNode(0);
}

}  // namespace
