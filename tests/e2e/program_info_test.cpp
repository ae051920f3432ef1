// "--version" and "--help": answered on standard output before any door
// start-up, with or without a door folder around.
#include "tests/harness/board_session.h"

#include "app/version.h"

using namespace e2e;

namespace {

// "orvo --help" in a board's folder once started a caller session on the
// sysop's own terminal (the drop file said COM1, the link was stdio). Now
// neither option reads a file or touches the terminal's modes.
TEST(ProgramInfo, AnsweredOnStandardOutputWithoutASession) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool boardFolder;
        std::vector<std::string> expected;  // texts the output holds
    } cases[] = {
        {"version, no orvo.cfg", {"--version"}, false, {std::string("orvo ") + ORVO_VERSION + "\r\n"}},
        {"help, no orvo.cfg", {"--help"}, false, {"Usage: orvo [INIT]", "--attach [NODE]", "ORVO_LINK", "ORVO_TELNET"}},
        {"help in a board folder", {"--help"}, true, {"Usage: orvo", "/H<fd>", "4 DOOR32.SYS"}},
        {"help after a switch", {"/N2", "--help"}, true, {"Usage: orvo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        if (c.boardFolder) {
            board.doorSys("DOOR.SYS", "COM1:", 60, "\r\n");
            ASSERT_EQ(board.init(), 0);
        } else {
            std::remove(board.dir.file("orvo.cfg").c_str());
        }
        DoorProcess door(optionsIn(board, DoorProcess::Link::stdioPty, c.args));
        door.start();
        EXPECT_EQ(door.waitExit(exitMs), 0);
        door.pump(50);
        const std::string& out = door.callerOutput();
        for (const auto& text : c.expected) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        // No screen was drawn and no warning given: plain text only.
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_EQ(out.find("initalized"), std::string::npos) << out;
        termios now{};
        ASSERT_TRUE(door.callerTermios(now));
        EXPECT_TRUE(sameModes(now, door.callerTermiosAtStart()));
    }
}

}  // namespace
