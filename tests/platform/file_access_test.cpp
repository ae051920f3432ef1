// The presence tests and the retrying open, against files that another
// process holds under an exclusive lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "sysop/console.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "tests/harness/temp_dir.h"

namespace {

// Another process that holds a file under an exclusive lock until the test
// lets it go, or until releaseAfterMs passes (when not 0).
class LockHolder {
public:
    LockHolder(const std::string& path, int releaseAfterMs = 0) {
        int ready[2], control[2];
        if (pipe(ready) != 0 || pipe(control) != 0) ADD_FAILURE() << "pipe";
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(control[1]);
            int fd = open(path.c_str(), O_RDONLY);
            char ok = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 1 : 0;
            if (write(ready[1], &ok, 1) != 1) _exit(2);
            pollfd p{control[0], POLLIN, 0};
            poll(&p, 1, releaseAfterMs > 0 ? releaseAfterMs : -1);  // ends when the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(control[0]);
        control_ = control[1];
        char ok = 0;
        if (read(ready[0], &ok, 1) != 1 || ok != 1) ADD_FAILURE() << "the holder could not lock " << path;
        close(ready[0]);
    }
    ~LockHolder() { release(); }
    void release() {
        if (pid_ <= 0) return;
        close(control_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int control_ = -1;
};

// True when another process could take an exclusive lock on the file now,
// that is when this process holds no lock on it.
bool otherProcessCanLockExclusively(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(path.c_str(), O_RDONLY);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Counts the retry waits.
class CountingPlatform : public FakePlatform {
public:
    void delayMs(unsigned ms) override {
        ++delays;
        FakePlatform::delayMs(ms);
    }
    unsigned delays = 0;
};

// A platform whose 1 ms wait takes a real millisecond, for a lock another
// process lets go of after a real time.
class SleepingPlatform : public FakePlatform {
public:
    void delayMs(unsigned ms) override {
        ++delays;
        usleep(ms * 1000);
    }
    unsigned delays = 0;
};

class FileAccess : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        dir.enter();
        dir.write("orvo.cfg", "line one\r\nline two\r\n");
        mkdir((dir.path() + "/folder").c_str(), 0755);
    }
    void TearDown() override { fileMode = accessReadWrite | shareCompat; }
    TempDir dir;
};

TEST_F(FileAccess, PresenceOfFilesFoldersAndMissingNames) {
    FakePlatform fake;
    struct Case { const char* name; bool exists; bool bySearch; };
    const Case cases[] = {
        {"orvo.cfg", true, true},
        {"ORVO.CFG", true, true},       // the door's upper-cased names find lower-case files
        {".\\Orvo.Cfg", true, true},
        {"orvo.dat", false, false},
        {"folder", false, false},       // a folder is no file for either test
        {"nowhere\\orvo.cfg", false, false},
        {"", false, false},             // an empty name is no file, not the console
    };
    for (const Case& c : cases) {
        fileMode = accessReadWrite | shareDenyNone;
        EXPECT_EQ(fileExists(c.name), c.exists) << c.name;
        EXPECT_EQ(fileMode, accessReadWrite | shareCompat) << "open mode after fileExists of " << c.name;
        EXPECT_EQ(fileExistsBySearch(c.name), c.bySearch) << c.name;
    }
}

TEST_F(FileAccess, NameLongerThanTheDriverHoldsIsAbsentForFileExistsOnly) {
    FakePlatform fake;
    std::string name(65, 'n');
    dir.write(name, "x");
    EXPECT_FALSE(fileExists(name.c_str()));
    EXPECT_TRUE(fileExistsBySearch(name.c_str()));
    std::string fits(64, 'f');
    dir.write(fits, "x");
    EXPECT_TRUE(fileExists(fits.c_str()));
}

TEST_F(FileAccess, FileHeldExclusivelyByAnotherProcessIsAbsentButFoundBySearch) {
    FakePlatform fake;
    {
        LockHolder holder(dir.file("orvo.cfg"));
        EXPECT_FALSE(fileExists("orvo.cfg"));
        EXPECT_TRUE(fileExistsBySearch("orvo.cfg"));
    }
    EXPECT_TRUE(fileExists("orvo.cfg"));
}

TEST_F(FileAccess, RetryingOpenWaitsForAFileReleasedWithinTheRetries) {
    SleepingPlatform sleeping;
    LockHolder holder(dir.file("orvo.cfg"), 200);
    TextFile file;
    file.assign("ORVO.CFG");
    resetWithRetry(file);
    EXPECT_TRUE(file.isOpen());
    EXPECT_GE(sleeping.delays, 20u) << "the open did not wait for the lock";
    EXPECT_LT(sleeping.delays, 5000u);
    Text line;
    EXPECT_EQ(file.readLine(line), 0);
    EXPECT_EQ(line, "line one");
    EXPECT_EQ(fileMode, accessReadWrite | shareDenyNone);
    EXPECT_EQ(file.close(), 0);
}

// The open of a free file once paused 1 ms after it succeeded: two such
// pauses, for orvo.cfg and the drop file, were most of the door's start-up.
TEST_F(FileAccess, RetryingOpenOfAFreeFileDoesNotWait) {
    CountingPlatform fake;
    TextFile file;
    file.assign("orvo.cfg");
    resetWithRetry(file);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(fake.delays, 0u);
    EXPECT_EQ(file.close(), 0);
}

TEST_F(FileAccess, RetryingOpenGivesUpAfter5000FailuresWithExitCode0) {
    CountingPlatform fake;
    LockHolder holder(dir.file("orvo.cfg"));
    TextFile file;
    file.assign("orvo.cfg");
    EXPECT_EQ(exitCodeOf([&] { resetWithRetry(file); }), 0);
    EXPECT_EQ(fake.delays, 4999u);  // a wait between each two of the 5000 tries
    EXPECT_EQ(consoleRow(1), "Error accessing file!");
    EXPECT_EQ(console.whereX(), 1);
    EXPECT_EQ(console.whereY(), 2);
    EXPECT_EQ(consoleAttr(1, 1), 7);  // a plain line: the console's own colour
    EXPECT_FALSE(file.isOpen());
}

// Every failure was retried as if a lock held the file, and ended with 0
// ("all went well"): a missing file, one the door may not read, no free
// descriptor. Only another program's lock is waited for; anything else is
// the run-time error naming the file at once.
TEST_F(FileAccess, RetryingOpenOfAMissingFileIsARuntimeErrorAtOnce) {
    CountingPlatform fake;
    TextFile file;
    file.assign("door.sys");
    EXPECT_EQ(exitCodeOf([&] { resetWithRetry(file); }), rtFileNotFound);
    EXPECT_EQ(fake.delays, 0u);
    EXPECT_EQ(consoleRow(2), "Runtime error 2: File not found (door.sys)");
}

// A FIFO under the name blocked the open for ever; a device (a drop file
// linked to /dev/zero) was read without end. Neither is retried: the
// run-time error says at once what the file is.
TEST_F(FileAccess, RetryingOpenOfAFifoOrDeviceIsAnErrorNamingItAtOnce) {
    ASSERT_EQ(mkfifo(dir.file("door.fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("door.zero").c_str()), 0);
    for (const char* name : {"door.fifo", "door.zero"}) {
        SCOPED_TRACE(name);
        resetProgramState();
        CountingPlatform fake;
        TextFile file;
        file.assign(name);
        EXPECT_EQ(exitCodeOf([&] { resetWithRetry(file); }), rtAccessDenied);
        EXPECT_EQ(fake.delays, 0u);
        bool named = false;
        for (int r = 1; r <= 25; ++r)
            if (consoleRow(r).find(std::string(name) + " is a FIFO or a device, not a file") != std::string::npos)
                named = true;
        EXPECT_TRUE(named);
        EXPECT_TRUE(fileExistsBySearch(name)) << "present, only not a file";
    }
}

TEST_F(FileAccess, RecordFileOpenedAfterTheRetryingOpenIsSharedWithOtherCopies) {
    FakePlatform fake;
    dir.write("orvo.dat", std::string(4353, '\0'));
    TextFile text;
    text.assign("orvo.cfg");
    resetWithRetry(text);
    RecordFile store;
    store.assign("orvo.dat", 4353);
    ASSERT_EQ(store.reset(), 0);
    EXPECT_TRUE(otherProcessCanLockExclusively(dir.file("orvo.dat")));
    EXPECT_EQ(store.close(), 0);
    EXPECT_EQ(text.close(), 0);
}

}  // namespace
