// The tests that run the program as another user, when the program lies in
// a folder that user cannot enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/harness/door_process.h"
#include "tests/harness/other_user.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/watcher_process.h"

namespace {

// Fault: with the build tree in a private home or a temporary folder of
// mode 0700, the watcher and the door run as another user ended with exit
// 127 (the program could not even be started), failing tests that had
// nothing to do with it.
TEST(OtherUser, AProgramInAFolderTheUserCannotEnterStillRunsAsThatUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    TempDir hidden;  // mode 0700, as mkdtemp makes it
    const std::string program = hidden.file("orvo");
    std::filesystem::copy_file(orvoBinary(), program);
    std::string whyNot;
    ASSERT_FALSE(userCanEnter(otherUserId, otherGroupId, hidden.path(), whyNot)) << "the folder is private";
    TempDir board;
    ASSERT_EQ(chmod(board.path().c_str(), 0755), 0);

    WatcherProcess::Options w;
    w.workDir = board.path();
    w.uid = otherUserId;
    w.binary = program;
    WatcherProcess watcher(w);
    watcher.start();
    EXPECT_EQ(watcher.waitExit(10000), 1) << watcher.errors();
    EXPECT_NE(watcher.errors().find("no door runs on this node"), std::string::npos) << watcher.errors();

    DoorProcess::Options d;
    d.workDir = board.path();
    d.args = {"--version"};
    d.binary = program;
    d.unprivileged = true;
    DoorProcess door(d);
    door.start();
    EXPECT_EQ(door.waitExit(10000), 0) << door.errorOutput();
}

}  // namespace
