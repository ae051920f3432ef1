// Files the door cannot open for another reason than a lock: unreadable
// drop files and configuration (retried as if locked, then an exit of 0),
// art the door may only read, art it may not read at all.
#include "tests/faults/faults_support.h"
#include "tests/harness/other_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

using namespace faults;

namespace {

// A door run as the other user (root reads whatever the mode says) in a
// board it may enter.
DoorProcess::Options asOtherUser(const Board& board) {
    auto options = socketCaller(board);
    options.unprivileged = true;
    return options;
}

// DOOR.SYS or orvo.cfg that the door may not read was retried 5,000 times
// as if another program held it, then ended with 0 ("all went well") and
// "Error accessing file!" on the local console only, or a false
// "not initalized" warning first. It is the run-time error naming the file
// and the system's reason at once.
TEST(OpenFaults, UnreadableInputIsARuntimeErrorNamingTheFileAndTheReason) {
    struct Case {
        const char* name;
        const char* file;
        const char* line;
    } cases[] = {
        {"DOOR.SYS", "DOOR.SYS", "orvo: node 1: Runtime error 5: File access denied (.\\DOOR.SYS: Permission denied)"},
        {"orvo.cfg", "orvo.cfg", "orvo: node 1: Runtime error 5: File access denied (orvo.cfg: Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        board.doorSys();
        chmod(board.dir.path().c_str(), 0755);
        std::string whyNot;
        if (geteuid() == 0 && !canRunAsOtherUser(orvoBinary(), board.dir.path(), whyNot)) GTEST_SKIP() << whyNot;
        chmod(board.dir.file(c.file).c_str(), 0);
        DoorProcess door(asOtherUser(board));
        const auto start = std::chrono::steady_clock::now();
        door.start();
        EXPECT_EQ(door.waitExit(exitMs), 5);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "retried as a lock";
        const std::string log = door.errorOutput();
        EXPECT_NE(log.find(std::string(c.line) + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("initalized"), std::string::npos) << log;
        EXPECT_EQ(door.callerOutput(), "");
    }
}

// orvo.ans installed by root (0644) was left out for a door run as the
// board's user: it was opened for writing. And art the door may not read
// at all was left out without a word.
TEST(OpenFaults, ArtIsOpenedForReadingAndUnreadableArtIsNamedInTheLog) {
    for (bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "read-only art" : "unreadable art");
        Board board;
        board.doorSys();
        chmod(board.dir.path().c_str(), 0777);
        std::string whyNot;
        if (geteuid() == 0 && !canRunAsOtherUser(orvoBinary(), board.dir.path(), whyNot)) GTEST_SKIP() << whyNot;
        board.dir.write("orvo.ans", "ART THE BOARD INSTALLED\r\n");
        chmod(board.dir.file("orvo.ans").c_str(), readable ? 0444 : 0);
        chmod(board.dir.file("orvo.dat").c_str(), 0666);
        DoorProcess door(asOtherUser(board));
        door.start();
        Screens sc;
        ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << door.errorOutput();
        EXPECT_EQ(shows(sc.caller, "ART THE BOARD INSTALLED"), readable) << dump(sc.caller);
        door.sendCaller("q");
        EXPECT_EQ(door.waitExit(exitMs), 0);
        const bool named = door.errorOutput().find("orvo: node 1: orvo.ans left out: File access denied\n") !=
                           std::string::npos;
        EXPECT_EQ(named, !readable) << door.errorOutput();
    }
}

}  // namespace
