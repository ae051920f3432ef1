// Files that fail under the door: the bulletin on a full disk or in a folder
// that is not there, a store whose write fails, a drop file the board keeps
// locked, a store another program keeps locked, a truncated store, FIFOs
// and devices where files should be.
#include "tests/faults/faults_support.h"
#include "tests/harness/other_user.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>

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

// The files in a board's folder, by name.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A board that already shows an older posting in its bulletin.
struct PostedBoard : Board {
    const std::string oldBulletin = "the bulletin of an earlier posting\r\n";
    std::string before;
    std::vector<std::string> files;
    PostedBoard() {
        doorSys();
        dir.write("bulletin.ans", oldBulletin);
        before = store();
    }
    void expectUntouched() {
        EXPECT_EQ(store(), before) << "the old record whole";
        EXPECT_EQ(dir.read("bulletin.ans"), oldBulletin) << "the old bulletin whole";
    }
};

// A full disk: the new bulletin cannot be written, so neither file changes
// and no half-written scratch file is left.
TEST(FileFaults, FullDiskStopsThePostingWithBothFilesAsTheyWere) {
    PostedBoard board;
    SmallFilesystem disk(board.dir.path(), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no small filesystem here: " << disk.reason();
    disk.fill("filler");
    const auto files = filesIn(board.dir.path());
    DoorProcess door(socketCaller(board));
    door.start();
    Screens sc;
    EXPECT_EQ(postAndConfirm(door, sc), 101) << dump(sc.caller);
    board.expectUntouched();
    EXPECT_EQ(filesIn(board.dir.path()), files);
}

// The store's own write stops part way (past a file-size limit of 4000
// bytes, inside the 4353-byte record): the record already there is put
// back whole, and the bulletin is not replaced.
TEST(FileFaults, StoreWriteStoppingPartWayLeavesTheOldRecordWhole) {
    PostedBoard board;
    auto options = socketCaller(board);
    options.fileSizeLimit = 4000;
    DoorProcess door(options);
    door.start();
    Screens sc;
    EXPECT_EQ(postAndConfirm(door, sc), 101) << dump(sc.caller);
    board.expectUntouched();
    // The write's failure is what ends it, not the system's SIGXFSZ that
    // came with it (which would be 153).
    EXPECT_NE(door.errorOutput().find("Runtime error 101"), std::string::npos) << door.errorOutput();
    EXPECT_NE(door.errorOutput().find("orvo.dat"), std::string::npos) << door.errorOutput();
}

// A board that runs its doors under a file-size limit and whose log (the
// door's standard error) has reached it: the door's log line (here: the
// watchers' folder is a file) cannot be added. The system says so with
// SIGXFSZ as well as with the write's failure, and the door took the signal
// for one sent to end it: it ended at its next wait with 153, the caller
// cut off at the menu. A log line that cannot be written is lost; the call
// goes on.
TEST(FileFaults, BoardLogAtTheFileSizeLimitDoesNotEndTheCall) {
    Board board;
    board.doorSys();
    board.dir.write(".orvo-attach", "a file where the watchers' folder would be");
    auto options = socketCaller(board);
    const std::string earlier = std::string(63, '.') + "\n";
    options.fileSizeLimit = static_cast<long>(earlier.size());
    options.earlierLog = earlier;
    DoorProcess door(options);
    door.start();
    Screens sc;
    ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
    door.settle(300);
    door.sendCaller("Q");
    EXPECT_EQ(door.waitExit(exitMs), 0) << "the caller quits as usual";
    EXPECT_EQ(door.errorOutput(), earlier) << "the log as it was: full";
}

// A store the door may only read is the run-time error of its open, before
// the caller can type a posting that could not be kept.
TEST(FileFaults, ReadOnlyStoreIsARuntimeErrorAtStartUp) {
    PostedBoard board;
    chmod(board.dir.path().c_str(), 0755);
    chmod(board.dir.file("orvo.dat").c_str(), 0444);
    std::string whyNot;
    if (geteuid() == 0 && !canRunAsOtherUser(orvoBinary(), board.dir.path(), whyNot)) GTEST_SKIP() << whyNot;
    auto options = socketCaller(board);
    options.unprivileged = true;  // root writes whatever the mode says
    DoorProcess door(options);
    door.start();
    EXPECT_EQ(door.waitExit(exitMs), 5);
    EXPECT_NE(door.errorOutput().find("orvo.dat"), std::string::npos) << door.errorOutput();
    board.expectUntouched();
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
    // It was in no log at all.
    EXPECT_NE(door.errorOutput().find("orvo: node 1: Error accessing file! (.\\DOOR.SYS is held locked by another program)\n"),
              std::string::npos)
        << door.errorOutput();
}

// Another program holds orvo.dat under an exclusive lock past the retry,
// at start-up or when the caller confirms: the screen just stopped. Now the
// caller gets the farewell, the sysop a report that says why, and the files
// stay as they were.
TEST(FileFaults, StoreLockedPastTheRetryGivesTheFarewellAndAReport) {
    for (bool atConfirmation : {false, true}) {
        SCOPED_TRACE(atConfirmation ? "locked at the confirmation" : "locked at start-up");
        PostedBoard board;
        std::unique_ptr<Locker> locker;
        if (!atConfirmation) locker = std::make_unique<Locker>(board.dir.file("orvo.dat"), 12);
        DoorProcess door(socketCaller(board, {"/H3"}, true));
        door.start();
        Screens sc;
        if (atConfirmation) {
            ASSERT_TRUE(waitCallerScreen(door, sc, "(Q) Quit")) << dump(sc.caller);
            door.sendCaller("Ea line never kept\r\r");
            ASSERT_TRUE(waitCallerScreen(door, sc, "Are you sure?")) << dump(sc.caller);
            locker = std::make_unique<Locker>(board.dir.file("orvo.dat"), 12);
            door.sendCaller("Y");
        }
        ASSERT_TRUE(locker->locked());
        EXPECT_EQ(door.waitExit(exitMs), 5);
        EXPECT_NE(door.callerOutput().find("Returning to the board.."), std::string::npos);
        EXPECT_NE(door.sysopOutput().find("orvo.dat is held locked by another program"), std::string::npos);
        board.expectUntouched();
    }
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

// A FIFO or a device under the name of each file the door reads: a FIFO
// blocked the door for ever in its open, a drop file linked to /dev/zero
// spun at full speed for ever. Each is a run-time error at start-up whose
// report names the file.
TEST(FileFaults, FifoOrDeviceAsAnInputFileIsAnErrorNamingIt) {
    struct Case {
        const char* file;
        bool setup;  // read by setup mode
    };
    const Case cases[] = {{"DOOR.SYS", false}, {"orvo.cfg", false}, {"orvo.dat", false},
                          {"orvo.ans", false}, {"top.ans", true},   {"bottom.ans", true}};
    for (const Case& c : cases) {
        for (bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (fifo ? " as a FIFO" : " linked to /dev/zero"));
            Board board;
            board.e2e::Board::doorSys("DOOR.SYS", "COM0:", 60, "\r\n");  // local: no link needed
            const std::string path = board.dir.file(c.file);
            std::remove(path.c_str());
            if (fifo) ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            else ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            std::string errors;
            const int code = runPiped(board.dir.path(), c.setup ? std::vector<std::string>{"INIT"}
                                                                 : std::vector<std::string>{},
                                      c.setup ? "bulletin.ans\n" : "", {}, &errors);
            EXPECT_EQ(code, 5) << errors;
            std::string lower = errors;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
            std::string name = c.file;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_NE(lower.find(name + " is a fifo or a device"), std::string::npos) << errors;
        }
    }
}

}  // namespace
