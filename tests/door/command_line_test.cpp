#include "door/command_line.h"

#include <cstdlib>

#include "term/caller_screen.h"
#include "door/config_file.h"
#include "platform/link_setting.h"
#include "tests/door/door_fixture.h"
#include "term/output.h"

namespace {

using CommandLineSwitches = DoorTest;

TEST_F(CommandLineSwitches, Table) {
    const std::string forty(40, 'x');
    const std::string sixty(60, 'D');
    struct Case {
        std::vector<std::string> params;
        const char* configDir;  // line 2 as the configuration file left it
        int node;
        bool localLogin;
        std::string dir;
    } cases[] = {
        {{}, "C:\\BBS", 1, false, "C:\\BBS\\"},
        {{}, "C:\\BBS\\", 1, false, "C:\\BBS\\"},
        {{}, "", 1, false, "\\"},
        {{}, sixty.c_str(), 1, false, sixty + "\\"},  // a long folder is kept whole
        {{"-l"}, "D\\", 1, true, "D\\"},
        {{"/L"}, "D\\", 1, true, "D\\"},
        {{"/n3"}, "D\\", 3, false, "D\\"},
        {{"-N3"}, "D\\", 3, false, "D\\"},
        {{"/N0"}, "D\\", 1, false, "D\\"},
        {{"/N"}, "D\\", 1, false, "D\\"},
        {{"/Nabc"}, "D\\", 1, false, "D\\"},
        {{"/N300"}, "D\\", 44, false, "D\\"},  // low 8 bits
        {{"/N256"}, "D\\", 1, false, "D\\"},   // low 8 bits are 0: node 1
        {{"/N5", "/N7"}, "D\\", 7, false, "D\\"},
        // The folder as the board typed it, whole: it was upper-cased and
        // cut to 32 characters, and then named no folder that is there.
        {{"/Pc:\\bbs\\node1"}, "D\\", 1, false, "c:\\bbs\\node1\\"},
        {{"-P/home/bbs/node2/"}, "D\\", 1, false, "/home/bbs/node2/\\"},
        {{"/P" + forty}, "D\\", 1, false, forty + "\\"},
        {{"/P" + std::string(200, 'p')}, "D\\", 1, false, std::string(200, 'p') + "\\"},
        {{"/P" + std::string(600, 'p')}, "D\\", 1, false, std::string(600, 'p') + "\\"},  // past 255 too
        {{"/P"}, "D\\", 1, false, "\\"},
        {{"/Pa", "/Pb"}, "D\\", 1, false, "b\\"},
        {{"/L", "INIT"}, "D\\", 1, true, "D\\"},
        {{"INIT", "x", "-", "/", "/Q", "/Lrest", "L"}, "D\\", 1, true, "D\\"},
        {{"/H", "/Habc", "-H-1"}, "D\\", 1, false, "D\\"},  // no descriptor named: ignored
        // The table holds 15 parameters; a 16th is not looked at.
        {{"a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "/N4", "/N9"}, "D\\", 4, false,
         "D\\"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& p : c.params) trace += p + " ";
        SCOPED_TRACE(trace);
        CommandLine line(c.params);
        startLines[2] = c.configDir;
        doorConfig.dropFilePath = "CONFIG\\";
        callerScreen.localMode = true;
        callerInfo.nodeNumber = 0;
        EXPECT_EQ(exitCodeOf(parseCommandLine), -1);
        EXPECT_EQ(callerInfo.nodeNumber, c.node);
        EXPECT_EQ(sessionState.localLoginRequested, c.localLogin);
        EXPECT_FALSE(callerScreen.localMode);
        EXPECT_EQ(std::string(startLines[2].view()), c.dir);
        EXPECT_EQ(doorConfig.dropFilePath, "CONFIG\\");  // the configuration's copy is not touched
    }
}

TEST_F(CommandLineSwitches, CharsetSwitches) {
    const struct {
        std::vector<std::string> params;
        bool utf8, ask;
    } cases[] = {
        {{}, false, false},          {{"/U"}, true, false},        {{"-u"}, true, false},
        {{"/a"}, false, true},       {{"-A", "/U"}, true, true},   {{"/Ux", "/Arest"}, true, true},
        {{"U", "A", "INIT"}, false, false},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& p : c.params) trace += p + " ";
        SCOPED_TRACE(trace);
        CommandLine line(c.params);
        setCallerCharset(CallerCharset::utf8);  // left over: the parse starts afresh
        sessionState.askCharset = true;
        parseCommandLine();
        EXPECT_EQ(callerCharset() == CallerCharset::utf8, c.utf8);
        EXPECT_EQ(sessionState.askCharset, c.ask);
    }
}

// The switch hands the descriptor to the link as its override; opening the
// link then takes that descriptor (tests/platform/posix_link_test.cpp).
TEST_F(CommandLineSwitches, HandleSwitchMakesTheDescriptorTheCallersLink) {
    CommandLine line({"/l", "-H7"});
    parseCommandLine();
    EXPECT_TRUE(sessionState.localLoginRequested);
    ASSERT_EQ(fake.callsNamed("setHandleOverride").size(), 1u);
    EXPECT_EQ(fake.handleOverride, 7);
}

TEST_F(CommandLineSwitches, HelpShowsTheScreenAndEndsWithCodeZero) {
    CommandLine line({"/L", "/N5", "/?", "/N9"});
    startLines[2] = "D";
    EXPECT_EQ(exitCodeOf(parseCommandLine), 0);
    // Switches before the help have been applied; those after it have not.
    EXPECT_TRUE(sessionState.localLoginRequested);
    EXPECT_EQ(callerInfo.nodeNumber, 5);
    EXPECT_EQ(fake.sent, "");

    // The usage line holds the program's own full path, so it may be long
    // enough to wrap: the expected screen rows are the lines cut at 80
    // columns, as the console's writer wraps them.
    const std::string path(paramStr(0).view());
    const std::vector<std::string> lines = {
        "",
        "[command line help]",
        "",
        " usage: " + path + " [{-/}][command][paramaters]",
        "",
        " note: both \"/\" and \"-\" will work as the command line prefix",
        "",
        " Paramaters:",
        "",
        "   /L               : local mode (no modem i/o)",
        "   /N<node #>       : load node <node #>",
        "   /P<path>         : specify drop file path",
        "   /?               : this help screen",
        "   /H<handle>       : use an open handle as the caller's link",
        "   /U               : the caller's terminal is UTF-8",
        "   /A               : ask the caller's terminal for UTF-8",
        "",
    };
    std::vector<std::string> expected;
    for (const std::string& line : lines) {
        for (size_t at = 0; at < line.size(); at += screenColumns) expected.push_back(line.substr(at, screenColumns));
        // An empty line, and a line that filled its last row (the cursor
        // wrapped before the CR LF), leave one empty row.
        if (line.empty() || line.size() % screenColumns == 0) expected.push_back("");
    }
    ASSERT_LT(expected.size(), 24u) << "the help screen would scroll";
    for (int r = 1; r <= static_cast<int>(expected.size()); ++r) EXPECT_EQ(consoleRow(r), expected[r - 1]) << "row " << r;
    EXPECT_EQ(console.whereY(), static_cast<int>(expected.size()) + 1);
    // Colours: the brackets dark grey, the title's capitals light cyan, the
    // plain lines light grey.
    EXPECT_EQ(consoleAttr(1, 2), 8);
    EXPECT_EQ(consoleAttr(2, 2), 11);
    EXPECT_EQ(consoleAttr(3, 2), 3);
    EXPECT_EQ(consoleAttr(9, 4), 11);  // the program's path
    EXPECT_EQ(consoleAttr(4, 10), 7);
}

}  // namespace

namespace {

// Read before anything else to place the sysop's view: only where standard
// input/output surely is not the caller's link may the view start there.
TEST(StdioIsNotCallerLink, Table) {
    const struct {
        std::vector<std::string> params;
        bool notLink;
    } cases[] = {
        {{}, false},
        {{"/N2", "/Pdrop"}, false},
        {{"INIT"}, true},
        {{"init"}, true},
        {{"x", "INIT"}, false},  // setup mode is the first word only
        {{"/L"}, true},
        {{"-l"}, true},
        {{"/?"}, true},
        {{"/H3"}, true},
        {{"/H0"}, false},
        {{"/H1"}, false},
        {{"/H"}, false},
        {{"/Hx3"}, false},  // ignored, as the parser ignores it
        {{"/H3", "/H0"}, false},
        {{"/H0", "/H4"}, true},
        {{"L", "/", "H3"}, false},
    };
    for (const auto& c : cases) {
        CommandLine line(c.params);
        std::string words;
        for (const auto& p : c.params) words += p + " ";
        EXPECT_EQ(stdioIsNotCallerLink(), c.notLink) << words;
    }
    // Link settings in the environment that keep off standard input/output
    // count only without /H, which beats them.
    const struct {
        std::vector<std::string> params;
        bool notLink;
    } withEnvironment[] = {{{}, true}, {{"/N2"}, true}, {{"/H0"}, false}, {{"/H5"}, true}, {{"/L"}, true}};
    for (const auto& c : withEnvironment) {
        CommandLine line(c.params);
        EXPECT_EQ(stdioIsNotCallerLink(true), c.notLink) << (c.params.empty() ? "" : c.params[0]);
    }
}

TEST(EnvironmentKeepsLinkOffStdio, OnlyWhenEveryPortsLinkIsElsewhere) {
    const struct {
        const char* all;  // ORVO_LINK, null: unset
        const char* port; // ORVO_LINK2, null: unset
        bool off;
    } cases[] = {
        {nullptr, nullptr, false}, {"stdio", nullptr, false}, {"fd:0", nullptr, false}, {"fd:1", nullptr, false},
        {"fd:3", nullptr, true}, {"listen:2323", nullptr, true}, {"device:/dev/ttyS0", nullptr, true},
        {"bogus", nullptr, false}, {"fd:3", "fd:4", false},  // a port of its own may be anything
        {nullptr, "fd:4", false},
    };
    for (const auto& c : cases) {
        if (c.all) setenv("ORVO_LINK", c.all, 1); else unsetenv("ORVO_LINK");
        if (c.port) setenv("ORVO_LINK2", c.port, 1); else unsetenv("ORVO_LINK2");
        EXPECT_EQ(environmentKeepsLinkOffStdio(), c.off) << (c.all ? c.all : "-") << " " << (c.port ? c.port : "-");
    }
    unsetenv("ORVO_LINK");
    unsetenv("ORVO_LINK2");
}

}  // namespace
