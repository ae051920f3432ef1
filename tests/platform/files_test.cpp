#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <cctype>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sysop/console.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "tests/harness/temp_dir.h"

namespace {

std::string resolved(const std::string& dosName) {
    char out[1024];
    EXPECT_TRUE(resolveDosPath(dosName.data(), dosName.size(), out, sizeof out)) << dosName;
    return out;
}

// Reads every line until eof, as the door's readers do.
std::vector<std::string> readAll(const std::string& path, int capacity) {
    TextFile f;
    f.assign(Text(path));
    EXPECT_EQ(f.reset(), 0);
    std::vector<std::string> lines;
    for (int guard = 0; guard < 100; ++guard) {
        bool atEnd = false;
        EXPECT_EQ(f.eof(atEnd), 0);
        if (atEnd) break;
        Text line;
        EXPECT_EQ(f.readLine(line, capacity), 0);
        lines.emplace_back(line.view());
    }
    EXPECT_EQ(f.close(), 0);
    return lines;
}

struct ReaderCase {
    const char* what;
    std::string bytes;
    int capacity;
    std::vector<std::string> lines;
};

TEST(TextFileReader, LineEndsCtrlZAndLongLines) {
    const std::string longLine(300, 'x');
    // A CR as the last byte of one buffer fill and its LF as the first of the next.
    const std::string acrossFill = std::string(4095, 'a') + "\r\nnext";
    const std::vector<ReaderCase> cases = {
        {"CR LF", "one\r\ntwo\r\n", 255, {"one", "two"}},
        {"LF", "one\ntwo\n", 255, {"one", "two"}},
        {"CR", "one\rtwo\r", 255, {"one", "two"}},
        {"mixed, empty lines kept", "a\r\n\nb\r\rc", 255, {"a", "", "b", "", "c"}},
        {"no final line end", "one\r\ntwo", 255, {"one", "two"}},
        {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", 255, {"one", "tw"}},
        {"Ctrl-Z right after a line end", "one\r\n\x1A", 255, {"one"}},
        {"empty file", "", 255, {}},
        {"long line cut, rest skipped", longLine + "\r\nnext\r\n", 255, {std::string(255, 'x'), "next"}},
        {"capacity of the field", "abcdefgh\nij\n", 5, {"abcde", "ij"}},
        {"CR LF split across fills", acrossFill, 255, {std::string(255, 'a'), "next"}},
        // A line without end (a file that keeps growing) is given up in
        // bounded time: past the skip limit the file counts as ended.
        {"a long line within the skip limit", std::string(maxLineSkip, 'z') + "\r\nnext", 255,
         {std::string(255, 'z'), "next"}},
        {"a line past the skip limit ends the file", std::string(maxLineSkip + 300, 'y') + "\r\nnever read\r\n",
         255, {std::string(255, 'y')}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        dir.write("t.txt", c.bytes);
        EXPECT_EQ(readAll(dir.file("t.txt"), c.capacity), c.lines) << c.what;
    }
}

TEST(TextFileReader, ReadingAtTheEndGivesAnEmptyLine) {
    TempDir dir;
    dir.write("t.txt", "only");
    TextFile f;
    f.assign(Text(dir.file("t.txt")));
    ASSERT_EQ(f.reset(), 0);
    Text line;
    ASSERT_EQ(f.readLine(line), 0);
    EXPECT_EQ(line, "only");
    line = "stale";
    EXPECT_EQ(f.readLine(line), 0);
    EXPECT_EQ(line, "");
    bool atEnd = false;
    EXPECT_EQ(f.eof(atEnd), 0);
    EXPECT_TRUE(atEnd);
}

TEST(TextFileErrors, OpenAndUseErrors) {
    TempDir dir;
    dir.write("there.txt", "x\r\n");
    TextFile f;
    f.assign(Text(dir.file("missing.txt")));
    EXPECT_EQ(f.reset(), rtFileNotFound);
    f.assign(Text(dir.file("nofolder/missing.txt")));
    EXPECT_EQ(f.reset(), rtPathNotFound);
    f.assign(Text(dir.path()));
    EXPECT_EQ(f.reset(), rtAccessDenied);  // a folder is no file

    Text line;
    TextFile closed;
    EXPECT_EQ(closed.readLine(line), rtFileNotOpen);
    EXPECT_EQ(closed.close(), rtFileNotOpen);

    TextFile reading;
    reading.assign(Text(dir.file("there.txt")));
    ASSERT_EQ(reading.reset(), 0);
    EXPECT_EQ(reading.writeLine(Text("no")), rtFileNotOpenForOutput);
    EXPECT_EQ(reading.close(), 0);
}

TEST(TextFileWriter, WritesCrLfLines) {
    TempDir dir;
    dir.write("out.txt", "old contents that are longer");
    TextFile f;
    f.assign(Text(dir.file("OUT.TXT")));  // found without regard to case
    ASSERT_EQ(f.rewrite(), 0);
    EXPECT_EQ(f.writeLine(Text("first")), 0);
    EXPECT_EQ(f.write(Text("sec")), 0);
    EXPECT_EQ(f.writeLine(Text("ond")), 0);
    EXPECT_EQ(f.writeLine(), 0);
    Text line;
    EXPECT_EQ(f.readLine(line), rtFileNotOpenForInput);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(dir.read("out.txt"), "first\r\nsecond\r\n\r\n");
}

TEST(TextFileWriter, LargeOutputSurvivesTheBuffer) {
    TempDir dir;
    TextFile f;
    f.assign(Text(dir.file("big.txt")));
    ASSERT_EQ(f.rewrite(), 0);
    std::string expected;
    Text row(std::string(200, 'r'));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(f.writeLine(row), 0);
        expected += std::string(200, 'r') + "\r\n";
    }
    ASSERT_EQ(f.close(), 0);
    EXPECT_EQ(dir.read("big.txt"), expected);
}

TEST(TextFileWriter, FullDiskIsReportedAtClose) {
    TextFile f;
    f.assign(Text("/dev/full"));
    ASSERT_EQ(f.rewrite(), 0);
    EXPECT_EQ(f.writeLine(Text("lost")), 0);  // still in the buffer
    EXPECT_EQ(f.close(), rtDiskWriteError);
    EXPECT_FALSE(f.isOpen());
}

// Opening a FIFO for reading waited for a writer for ever, and a device
// such as /dev/zero gave lines without end. Reading opens refuse anything
// but a regular file at once, and say why; writing to a device still works.
TEST(NotAFile, FifosAndDevicesAreRefusedForReading) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
    dir.write("plain", "x\r\n");
    for (const char* name : {"pipe", "zero"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isSpecialFile(Text(dir.file(name))));
        TextFile text;
        text.assign(Text(dir.file(name)));
        EXPECT_EQ(text.reset(), rtAccessDenied);
        EXPECT_TRUE(text.notAFile());
        EXPECT_FALSE(text.heldByAnother());
        RecordFile record;
        record.assign(Text(dir.file(name)), 4);
        EXPECT_EQ(record.reset(), rtAccessDenied);
        EXPECT_TRUE(record.notAFile());
    }
    EXPECT_FALSE(isSpecialFile(Text(dir.file("plain"))));
    EXPECT_FALSE(isSpecialFile(Text(dir.path())));
    EXPECT_FALSE(isSpecialFile(Text(dir.file("missing"))));
    TextFile plain;
    plain.assign(Text(dir.file("plain")));
    EXPECT_EQ(plain.reset(), 0);
    EXPECT_FALSE(plain.notAFile());

    TextFile device;
    device.assign(Text("/dev/null"));
    ASSERT_EQ(device.rewriteReplacing(), 0);
    EXPECT_EQ(device.writeLine(Text("into nothing")), 0);
    EXPECT_EQ(device.close(), 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "a device is written, never replaced";
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The bulletin was emptied and rewritten in place, so a reader (or another
// node writing at the same time) could see a mix. A replacing write is seen
// whole or not at all.
TEST(TextFileReplacing, TheOldFileStaysWholeUntilTheNewOneIsInPlace) {
    TempDir dir;
    dir.write("bull.ans", "old bulletin\r\n");
    chmod(dir.file("bull.ans").c_str(), 0640);
    int reader = ::open(dir.file("bull.ans").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    {
        TextFile f;
        f.assign(Text(dir.file("BULL.ANS")));  // found without regard to case
        ASSERT_EQ(f.rewriteReplacing(), 0);
        ASSERT_EQ(f.writeLine(Text("new bulletin")), 0);
        ASSERT_EQ(f.sync(), 0);
        EXPECT_EQ(dir.read("bull.ans"), "old bulletin\r\n") << "nothing seen before close";
        ASSERT_EQ(f.close(), 0);
    }
    EXPECT_EQ(dir.read("bull.ans"), "new bulletin\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"bull.ans"});
    struct stat st;
    ASSERT_EQ(stat(dir.file("bull.ans").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's permissions";
    // A reader that had the old file open reads it whole.
    char buf[64];
    ssize_t n = ::read(reader, buf, sizeof buf);
    ::close(reader);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "old bulletin\r\n");
}

TEST(TextFileReplacing, AWriteThatEndsWithoutCloseLeavesTheOldFile) {
    TempDir dir;
    dir.write("bull.ans", "old bulletin\r\n");
    {
        TextFile f;
        f.assign(Text(dir.file("bull.ans")));
        ASSERT_EQ(f.rewriteReplacing(), 0);
        ASSERT_EQ(f.writeLine(Text("half of a new")), 0);
        ASSERT_EQ(f.sync(), 0);
    }  // an error on the way: the file object goes without close()
    EXPECT_EQ(dir.read("bull.ans"), "old bulletin\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"bull.ans"});

    TextFile missing;
    missing.assign(Text(dir.file("no/such/bull.ans")));
    EXPECT_EQ(missing.rewriteReplacing(), rtPathNotFound);
}

// A bulletin the door may write in a folder it may not (a board's text
// folder): a new file cannot be made beside it, so it is rewritten in place
// as it always was, rather than the posting failing.
TEST(TextFileReplacing, AFolderWeMayNotWriteInGetsTheFileRewrittenInPlace) {
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    mkdir(dir.file("text").c_str(), 0755);
    dir.write("text/bull.ans", "old\r\n");
    chmod(dir.file("text/bull.ans").c_str(), 0666);
    chmod(dir.file("text").c_str(), 0555);
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        TextFile f;
        f.assign(Text(dir.file("text/bull.ans")));
        if (f.rewriteReplacing() != 0 || f.writeLine(Text("new")) != 0 || f.close() != 0) _exit(1);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(dir.file("text").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("text/bull.ans"), "new\r\n");
    EXPECT_EQ(namesIn(dir.file("text")), std::vector<std::string>{"bull.ans"});
}

// A sysop's symbolic link to the board's text folder keeps working: the file
// it points to is replaced, the link stays.
TEST(TextFileReplacing, ASymbolicLinkKeepsPointingAtTheNewFile) {
    TempDir dir;
    mkdir(dir.file("board").c_str(), 0755);
    dir.write("board/bull.ans", "old\r\n");
    ASSERT_EQ(symlink(dir.file("board/bull.ans").c_str(), dir.file("link.ans").c_str()), 0);
    TextFile f;
    f.assign(Text(dir.file("link.ans")));
    ASSERT_EQ(f.rewriteReplacing(), 0);
    ASSERT_EQ(f.writeLine(Text("new")), 0);
    ASSERT_EQ(f.close(), 0);
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.ans").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read("board/bull.ans"), "new\r\n");
    EXPECT_EQ(namesIn(dir.file("board")), std::vector<std::string>{"bull.ans"});
}

TEST(TextFileConsole, EmptyNameWritesOnTheLocalConsole) {
    resetProgramState();
    FakePlatform fake;  // the local console is the platform's to write on
    TextFile f;
    f.assign(Text(""));
    ASSERT_EQ(f.rewrite(), 0);
    EXPECT_EQ(f.writeLine(Text("hello")), 0);
    EXPECT_EQ(f.write(Text("there")), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(consoleRow(1), "hello");
    EXPECT_EQ(consoleRow(2), "there");
}

class PathLookup : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("Bbs/door.sys", "x");
        dir.write("top.ans", "x");
        dir.enter();
    }
    TempDir dir;
};

TEST_F(PathLookup, CaseSeparatorsAndDriveLetters) {
    std::string dosRoot = dir.path();
    std::replace(dosRoot.begin(), dosRoot.end(), '/', '\\');
    std::transform(dosRoot.begin(), dosRoot.end(), dosRoot.begin(), [](unsigned char c) { return std::toupper(c); });
    struct Case {
        std::string dosName, path;
    } cases[] = {
        {"top.ans", "top.ans"},
        {"TOP.ANS", "top.ans"},
        {"BBS\\DOOR.SYS", "Bbs/door.sys"},
        {"bbs/Door.Sys", "Bbs/door.sys"},
        {"BBS\\\\DOOR.SYS", "Bbs/door.sys"},
        {".\\BBS\\DOOR.SYS", "./Bbs/door.sys"},
        {"C:TOP.ANS", "top.ans"},
        {"c:BBS\\DOOR.SYS", "Bbs/door.sys"},
        {"C:" + dosRoot + "\\BBS\\DOOR.SYS", dir.path() + "/Bbs/door.sys"},
        {dosRoot + "\\TOP.ANS", dir.path() + "/top.ans"},
        {"NEW.DAT", "NEW.DAT"},
        {"BBS\\NEW.DAT", "Bbs/NEW.DAT"},
        {"BBS\\", "Bbs/"},
        {"NONE\\NEW.DAT", "NONE/NEW.DAT"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.dosName), c.path) << c.dosName;
}

TEST_F(PathLookup, TooLongForTheOutputIsRefused) {
    char small[8];
    EXPECT_FALSE(resolveDosPath("BBS\\DOOR.SYS", 12, small, sizeof small));
}

TEST_F(PathLookup, Attributes) {
    uint8_t attr = 0xFF;
    EXPECT_EQ(getFileAttributes(Text("BBS"), attr), 0);
    EXPECT_TRUE(attr & attrDirectory);
    EXPECT_EQ(getFileAttributes(Text("bbs\\DOOR.SYS"), attr), 0);
    EXPECT_FALSE(attr & attrDirectory);
    EXPECT_EQ(getFileAttributes(Text("MISSING.DAT"), attr), rtFileNotFound);
    EXPECT_EQ(getFileAttributes(Text("NOWHERE\\MISSING.DAT"), attr), rtPathNotFound);
}

// The mode record files open with, set for a test and put back at its end
// (an ASSERT's early return too), so the next test starts at the default.
class FileModeFor {
public:
    explicit FileModeFor(uint8_t mode) : saved_(fileMode) { fileMode = mode; }
    ~FileModeFor() { fileMode = saved_; }
    FileModeFor(const FileModeFor&) = delete;
    FileModeFor& operator=(const FileModeFor&) = delete;

private:
    uint8_t saved_;
};

std::string pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return s;
}

TEST(RecordFileTest, WholeRecordsRoundTrip) {
    TempDir dir;
    constexpr std::size_t size = 4353;
    RecordFile f;
    f.assign(Text(dir.file("orvo.dat")), size);
    ASSERT_EQ(f.rewrite(), 0);
    std::string a = pattern(size, 1), b = pattern(size, 2);
    ASSERT_EQ(f.writeRecord(a.data()), 0);
    ASSERT_EQ(f.writeRecord(b.data()), 0);
    ASSERT_EQ(f.close(), 0);
    EXPECT_EQ(dir.read("orvo.dat"), a + b);

    const FileModeFor mode(accessReadWrite | shareDenyNone);
    ASSERT_EQ(f.reset(), 0);
    std::string got(size, '\0');
    ASSERT_EQ(f.seek(1), 0);
    ASSERT_EQ(f.readRecord(got.data()), 0);
    EXPECT_EQ(got, b);
    bool atEnd = false;
    EXPECT_EQ(f.eof(atEnd), 0);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(f.readRecord(got.data()), rtDiskReadError);  // past the end
    ASSERT_EQ(f.seek(0), 0);
    ASSERT_EQ(f.writeRecord(b.data()), 0);  // overwrite in place
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(dir.read("orvo.dat"), b + b);
}

TEST(RecordFileTest, ShortFileIsAReadError) {
    TempDir dir;
    dir.write("short.dat", std::string(100, 'x'));
    RecordFile f;
    f.assign(Text(dir.file("short.dat")), 4353);
    ASSERT_EQ(f.reset(), 0);
    std::string got(4353, '\0');
    EXPECT_EQ(f.readRecord(got.data()), rtDiskReadError);
    EXPECT_EQ(f.close(), 0);
}

TEST(RecordFileTest, BlockReadCountsWholeRecords) {
    TempDir dir;
    dir.write("bytes.bin", "abcdefghij");
    RecordFile f;
    f.assign(Text(dir.file("BYTES.BIN")), 4);
    ASSERT_EQ(f.reset(), 0);
    char buf[64] = {};
    std::size_t got = 99;
    ASSERT_EQ(f.blockRead(buf, 10, got), 0);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
    ASSERT_EQ(f.blockRead(buf, 10, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(f.close(), 0);
}

TEST(RecordFileTest, ReadOnlyModeRefusesWrites) {
    TempDir dir;
    dir.write("r.dat", "abcd");
    {
        const FileModeFor mode(accessRead | shareDenyNone);
        RecordFile f;
        f.assign(Text(dir.file("r.dat")), 4);
        ASSERT_EQ(f.reset(), 0);
        EXPECT_EQ(f.writeRecord("wxyz"), rtAccessDenied);
        EXPECT_EQ(f.close(), 0);
    }
    EXPECT_EQ(dir.read("r.dat"), "abcd");
    RecordFile missing;
    missing.assign(Text(dir.file("none.dat")), 4);
    EXPECT_EQ(missing.reset(), rtFileNotFound);
    EXPECT_EQ(missing.readRecord(nullptr), rtFileNotOpen);
}

// Another program holding the file: a child process takes a flock on it and
// keeps it until told to let go.
class OtherProcessLock {
public:
    OtherProcessLock(const std::string& path, int lock) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int fd = ::open(path.c_str(), O_RDONLY);
            char c = (fd >= 0 && flock(fd, lock) == 0) ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        locked = c == 'y';
    }
    ~OtherProcessLock() {
        ::close(releaseFd_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool locked = false;

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
};

TEST(Sharing, OpenModesAgainstAnotherProgramsLock) {
    struct Case {
        const char* what;
        int otherLock;
        uint8_t openMode;
        int result;
    } cases[] = {
        {"deny-none read vs exclusive holder", LOCK_EX, accessRead | shareDenyNone, rtAccessDenied},
        {"compat read vs exclusive holder", LOCK_EX, accessRead | shareCompat, rtAccessDenied},
        {"deny-none read vs shared holder", LOCK_SH, accessRead | shareDenyNone, 0},
        {"deny-write read vs shared holder", LOCK_SH, accessRead | shareDenyWrite, 0},
        {"deny-read vs shared holder", LOCK_SH, accessRead | shareDenyRead, rtAccessDenied},
        {"deny-all vs shared holder", LOCK_SH, accessRead | shareDenyAll, rtAccessDenied},
    };
    TempDir dir;
    dir.write("door.sys", "line\r\n");
    for (const auto& c : cases) {
        OtherProcessLock other(dir.file("door.sys"), c.otherLock);
        ASSERT_TRUE(other.locked);
        TextFile f;
        f.assign(Text(dir.file("DOOR.SYS")));
        EXPECT_EQ(f.reset(c.openMode), c.result) << c.what;
        if (f.isOpen()) {
            EXPECT_EQ(f.close(), 0);
        }
        uint8_t attr = 0;
        EXPECT_EQ(getFileAttributes(Text(dir.file("DOOR.SYS")), attr), 0) << "present all the same";
    }
    // Once the other program has let go the file opens.
    TextFile f;
    f.assign(Text(dir.file("door.sys")));
    EXPECT_EQ(f.reset(accessRead | shareDenyNone), 0);
}

TEST(Sharing, DenyNoneRecordFilesOpenInSeveralCopies) {
    TempDir dir;
    dir.write("orvo.dat", std::string(8, 'x'));
    const FileModeFor mode(accessReadWrite | shareDenyNone);
    RecordFile first, second;
    first.assign(Text(dir.file("orvo.dat")), 8);
    second.assign(Text(dir.file("orvo.dat")), 8);
    ASSERT_EQ(first.reset(), 0);
    ASSERT_EQ(second.reset(), 0);
    {
        // And another program can take the file exclusively in between records.
        OtherProcessLock other(dir.file("orvo.dat"), LOCK_EX);
        EXPECT_TRUE(other.locked);
    }
    EXPECT_EQ(first.writeRecord("12345678"), 0);
    char got[8];
    EXPECT_EQ(second.readRecord(got), 0);
    EXPECT_EQ(std::string(got, 8), "12345678");
}

// True when another open of the file could take a shared lock now.
bool sharedLockFree(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    bool free = fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

// A posting reads the record, changes it and writes it, with other files
// written in between: the exclusive lock is held across all of it, and let
// go by unlockRecords (or the close).
TEST(Sharing, RecordLockHeldAcrossSeveralOperations) {
    TempDir dir;
    dir.write("orvo.dat", "abcd");
    const FileModeFor mode(accessReadWrite | shareDenyNone);
    RecordFile f;
    f.assign(Text(dir.file("orvo.dat")), 4);
    ASSERT_EQ(f.reset(), 0);
    EXPECT_TRUE(sharedLockFree(dir.file("orvo.dat")));
    ASSERT_EQ(f.lockRecords(), 0);
    char got[4];
    ASSERT_EQ(f.readRecord(got), 0);
    EXPECT_FALSE(sharedLockFree(dir.file("orvo.dat"))) << "kept after the read";
    ASSERT_EQ(f.seek(0), 0);
    ASSERT_EQ(f.writeRecord("wxyz"), 0);
    ASSERT_EQ(f.flush(), 0);
    EXPECT_FALSE(sharedLockFree(dir.file("orvo.dat"))) << "kept after the write";
    ASSERT_EQ(f.unlockRecords(), 0);
    EXPECT_TRUE(sharedLockFree(dir.file("orvo.dat")));
    ASSERT_EQ(f.lockRecords(), 0);
    ASSERT_EQ(f.close(), 0);
    EXPECT_TRUE(sharedLockFree(dir.file("orvo.dat")));
    EXPECT_EQ(dir.read("orvo.dat"), "wxyz");
}

// An exclusive open already holds all the record lock can give: letting the
// records go again keeps the open's own lock. (unlockRecords used to drop it,
// leaving a deny-all file open to everybody.)
TEST(Sharing, ExclusiveRecordFileKeepsItsLockAfterUnlockRecords) {
    TempDir dir;
    dir.write("x.dat", "abcd");
    uint8_t saved = fileMode;
    fileMode = accessReadWrite | shareDenyAll;
    RecordFile f;
    f.assign(Text(dir.file("x.dat")), 4);
    ASSERT_EQ(f.reset(), 0);
    EXPECT_FALSE(sharedLockFree(dir.file("x.dat")));
    ASSERT_EQ(f.lockRecords(), 0);
    ASSERT_EQ(f.unlockRecords(), 0);
    EXPECT_FALSE(sharedLockFree(dir.file("x.dat"))) << "the open's lock after unlockRecords";
    ASSERT_EQ(f.unlockRecords(), 0);
    EXPECT_FALSE(sharedLockFree(dir.file("x.dat"))) << "the open's lock after an unlockRecords alone";
    ASSERT_EQ(f.close(), 0);
    EXPECT_TRUE(sharedLockFree(dir.file("x.dat")));
    fileMode = saved;
}

TEST(Sharing, CompatRecordFileKeepsItsLockAfterAWrite) {
    // A record write raises the shared lock of a compatibility open for the
    // write only; the open still holds the file against exclusive openers.
    TempDir dir;
    dir.write("c.dat", "abcd");
    const FileModeFor mode(accessReadWrite | shareCompat);
    RecordFile f;
    f.assign(Text(dir.file("c.dat")), 4);
    ASSERT_EQ(f.reset(), 0);
    ASSERT_EQ(f.writeRecord("wxyz"), 0);
    TextFile exclusive;
    exclusive.assign(Text(dir.file("c.dat")));
    EXPECT_EQ(exclusive.reset(accessRead | shareDenyAll), rtAccessDenied);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(exclusive.reset(accessRead | shareDenyAll), 0);
}

}  // namespace
