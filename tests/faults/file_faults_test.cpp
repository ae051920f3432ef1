// Files that fail under the door: the bulletin on a full disk or in a folder
// that is not there, a drop file the board keeps locked, a truncated store.
#include "tests/faults/faults_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

using namespace faults;

namespace {

// Posts one line and confirms; returns the door's exit code.
int postAndConfirm(DoorProcess& door, Screens& sc) {
    if (!waitCallerScreen(door, sc, "(Q) Quit")) return -2;
    door.sendCaller("E");
    if (!waitCallerScreen(door, sc, "5 lines max.")) return -3;
    door.sendCaller("a line for the bulletin\r\r");
    if (!waitCallerScreen(door, sc, "Are you sure?")) return -4;
    door.sendCaller("Y");
    return door.waitExit(exitMs);
}

TEST(FileFaults, BulletinThatCannotBeWrittenIsARuntimeErrorAndLeavesTheStore) {
    struct Case { const char* name; const char* path; int code; };
    const Case cases[] = {
        {"full disk", "/dev/full", 101},
        {"missing folder", "no/such/folder/bulletin.ans", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board("3", c.path);
        board.doorSys();
        const std::string before = board.store();
        ASSERT_EQ(before.size(), recordSize);
        DoorProcess door(socketCaller(board));
        door.start();
        Screens sc;
        EXPECT_EQ(postAndConfirm(door, sc), c.code) << dump(sc.caller);
        EXPECT_EQ(board.store(), before);
    }
}

// Another process holds the file under an exclusive lock for a while.
class Locker {
public:
    Locker(const std::string& path, int seconds) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int fd = open(path.c_str(), O_RDONLY);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            ssize_t w = write(ready[1], "x", 1);
            (void)w;
            sleep(static_cast<unsigned>(seconds));
            _exit(0);
        }
        close(ready[1]);
        char c;
        locked_ = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~Locker() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

TEST(FileFaults, DropFileLockedForTwoSecondsIsReadOnceReleased) {
    Board board;
    board.doorSys();
    Locker locker(board.dir.file("DOOR.SYS"), 2);
    ASSERT_TRUE(locker.locked());
    const auto start = std::chrono::steady_clock::now();
    DoorProcess door(socketCaller(board));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
}

TEST(FileFaults, DropFileLockedForTenSecondsEndsWithTheRetryMessage) {
    Board board;
    board.doorSys();
    Locker locker(board.dir.file("DOOR.SYS"), 10);
    ASSERT_TRUE(locker.locked());
    const auto start = std::chrono::steady_clock::now();
    DoorProcess door(socketCaller(board, {"/H3"}, true));
    door.start();
    EXPECT_EQ(door.waitExit(exitMs), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(4));
    EXPECT_LT(took, std::chrono::seconds(10)) << "gave up before the lock went";
    // One row more than the view, so its closing line feed scrolls nothing away.
    VtermScreen sysop(26, 80);
    sysop.feedUtf8(door.sysopOutput());
    EXPECT_EQ(sysop.rowText(1), "Error accessing file!") << dump(sysop);
    EXPECT_EQ(door.callerOutput(), "") << "the line was never opened";
}

TEST(FileFaults, TruncatedStoreIsARuntimeError) {
    for (size_t length : {size_t(0), size_t(1), size_t(4352)}) {
        SCOPED_TRACE(length);
        Board board;
        board.doorSys();
        board.dir.write("orvo.dat", board.store().substr(0, length));
        DoorProcess door(socketCaller(board));
        door.start();
        EXPECT_EQ(door.waitExit(exitMs), 100);
        EXPECT_EQ(board.store().size(), length);
    }
}

}  // namespace
