// Storing a posting as the door does it: what the record keeps, every failure
// after the bulletin's flush, and a door killed at each step.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/message_store.h"
#include "app/store_file.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "tests/harness/caller_session.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "tests/harness/store_layout.h"
#include "tests/harness/temp_dir.h"

namespace {

using namespace storeLayout;

// A set-up record with an old message; `junk` fills the bytes behind every
// text, as records written by earlier versions hold them.
std::string oldRecord(const std::string& bulletinPath, char junk = 0) {
    std::string r(recordSize, junk);
    for (std::size_t at = 0; at < reservedOffset; at += fieldSize) r[at] = 0;
    put(r, lineOffset(1), "the old message");
    put(r, authorOffset, "Old Poster");
    put(r, topLineOffset(1), "TOP");
    put(r, bottomLineOffset(1), "BOTTOM");
    put(r, pathOffset, bulletinPath);
    r[reservedOffset] = 7;
    return r;
}

// Two records alike, or where they first differ (records are long).
::testing::AssertionResult sameRecord(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at "
                                         << at;
}

// The bytes behind every text set to 0.
std::string zeroBehind(std::string r) {
    for (std::size_t at = 0; at < reservedOffset; at += fieldSize) {
        const std::size_t len = static_cast<unsigned char>(r[at]);
        r.replace(at + 1 + len, fieldSize - 1 - len, std::string(fieldSize - 1 - len, '\0'));
    }
    return r;
}

// The files a replacing write of bull.ans leaves behind when it never ends.
std::vector<std::string> leftovers(const TempDir& dir) {
    std::vector<std::string> found;
    DIR* d = opendir(dir.path().c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::strncmp(e->d_name, ".bull.ans.", 10) == 0) found.push_back(e->d_name);
    if (d) closedir(d);
    return found;
}

class StorePosting : public ::testing::Test {
protected:
    void SetUp() override {
        startCallerSession(fake);
        // The open mode the door's start-up leaves: several doors share the store.
        fileMode = accessReadWrite | shareDenyNone;
        dir.enter();
        before = oldRecord(dir.file("bull.ans"));
        dir.write("orvo.dat", before);
        dir.write("bull.ans", "the old bulletin\r\n");
        expectedBulletin = bulletinOfAPosting();
    }
    void TearDown() override { setStoreStepFault(nullptr); }

    // Opens the store and posts "new words" by "Poster".
    static void post() {
        openStore();
        Text lines[postingLines] = {Text("new words")};
        storePosting(lines, Text("Poster"));
    }

    // What a posting that nothing disturbs writes, made in a folder of its own.
    std::string bulletinOfAPosting() {
        TempDir other;
        other.enter();
        other.write("orvo.dat", oldRecord(other.file("bull.ans")));
        EXPECT_EQ(exitCodeOf(post), -1);
        const std::string bulletin = other.read("bull.ans");
        dir.enter();
        return bulletin;
    }

    // The record a posting leaves: the new message and author, the rest as
    // the disk held it.
    std::string postedRecord(char reserved = 7) const {
        std::string r = before;
        r[reservedOffset] = reserved;
        put(r, lineOffset(1), "new words");
        put(r, authorOffset, "Poster");
        return zeroBehind(r);
    }

    FakePlatform fake;
    TempDir dir;
    std::string before, expectedBulletin;
};

// `strings orvo.dat` showed earlier callers' text: a posting left whatever
// each field held behind its text. Every such byte is 0 now, as setup writes
// them; the reserved byte is carried as it was.
TEST_F(StorePosting, LeavesTheUnusedBytesOfEveryFieldZero) {
    std::string record = oldRecord(dir.file("bull.ans"), 'J');
    put(record, lineOffset(2), "a second line of an older, longer message");
    dir.write("orvo.dat", record);
    EXPECT_EQ(exitCodeOf(post), -1);
    const std::string stored = dir.read("orvo.dat");
    ASSERT_EQ(stored.size(), recordSize);
    for (std::size_t at = 0; at < reservedOffset; at += fieldSize) {
        const std::size_t len = static_cast<unsigned char>(stored[at]);
        EXPECT_EQ(stored.substr(at + 1 + len, fieldSize - 1 - len), std::string(fieldSize - 1 - len, '\0'))
            << "the field at " << at;
    }
    EXPECT_EQ(field(stored, lineOffset(1)), "new words");
    EXPECT_EQ(field(stored, lineOffset(2)), "");
    EXPECT_EQ(field(stored, topLineOffset(1)), "TOP");
    EXPECT_EQ(field(stored, pathOffset), dir.file("bull.ans"));
    EXPECT_EQ(stored[reservedOffset], 7);
    EXPECT_EQ(dir.read("bull.ans"), expectedBulletin);
}

// No test reached the failures after the bulletin's flush: a store write or
// flush that fails, a bulletin that cannot be put in place. Each is the
// run-time error of its step with both files as they were and no new
// bulletin file left beside the old one; a failure after the bulletin is in
// place keeps the posting.
TEST_F(StorePosting, FailuresAfterTheBulletinsFlushAreReportedAndLeaveNoFileBehind) {
    struct Case {
        const char* name;
        StoreStep step;
        int error;
        bool posted;  // the posting is in the store and the bulletin
    } cases[] = {
        {"store write", StoreStep::storeWrite, rtDiskWriteError, false},
        {"store flush", StoreStep::storeFlush, rtDiskWriteError, false},
        {"bulletin rename", StoreStep::bulletinRename, rtAccessDenied, false},
        {"the mark's clearing", StoreStep::markCleared, rtDiskWriteError, true},
    };
    static StoreStep failing;
    static int failure;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("orvo.dat", before);
        dir.write("bull.ans", "the old bulletin\r\n");
        failing = c.step;
        failure = c.error;
        setStoreStepFault([](StoreStep s) { return s == failing ? failure : 0; });
        EXPECT_EQ(exitCodeOf(post), c.error);
        setStoreStepFault(nullptr);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
        if (!c.posted) {
            EXPECT_TRUE(sameRecord(dir.read("orvo.dat"), before));
            EXPECT_EQ(dir.read("bull.ans"), "the old bulletin\r\n");
            continue;
        }
        EXPECT_EQ(dir.read("bull.ans"), expectedBulletin);
        // The next door finds the mark and writes the same bulletin again.
        EXPECT_EQ(exitCodeOf(openStore), -1);
        EXPECT_TRUE(sameRecord(dir.read("orvo.dat"), postedRecord(0)));
        EXPECT_EQ(dir.read("bull.ans"), expectedBulletin);
    }
}

// A kill -9 while storing could leave orvo.dat with the new posting and the
// bulletin with the old one until the next posting, and left its new
// bulletin file beside the old one for ever. The next door, at its start or
// at its next posting, makes the bulletin from the record and removes the
// leftover.
TEST_F(StorePosting, ADoorKilledAtAnyStepIsMadeWholeByTheNextDoor) {
    struct Case {
        const char* name;
        StoreStep step;
        bool marked;  // the killed door's posting reached the store, marked
    } cases[] = {
        {"before the store write", StoreStep::storeWrite, false},
        {"before the store flush", StoreStep::storeFlush, true},
        {"before the bulletin's rename", StoreStep::bulletinRename, true},
        {"before the mark is cleared", StoreStep::markCleared, true},
    };
    static StoreStep killedAt;
    for (bool atNextPosting : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (atNextPosting ? ", repaired at the next posting" : ", at start-up"));
            dir.write("orvo.dat", before);
            dir.write("bull.ans", "the old bulletin\r\n");
            killedAt = c.step;
            // The door that goes on opened the store before the other was killed.
            if (atNextPosting) {
                ASSERT_EQ(exitCodeOf(openStore), -1);
            }
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                setStoreStepFault([](StoreStep s) {
                    if (s == killedAt) _exit(9);
                    return 0;
                });
                exitCodeOf(post);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
            if (c.step != StoreStep::markCleared) {
                EXPECT_EQ(leftovers(dir).size(), 1u);
            }

            if (atNextPosting) {
                Text lines[postingLines] = {Text("new words")};
                EXPECT_EQ(exitCodeOf([&] { storePosting(lines, Text("Poster")); }), -1);
            } else {
                EXPECT_EQ(exitCodeOf(openStore), -1);
            }
            EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
            // The bulletin made again from a marked record; the mark gives
            // way to 0 (what the reserved byte held is gone with it).
            const bool posted = c.marked || atNextPosting;
            EXPECT_TRUE(sameRecord(dir.read("orvo.dat"), posted ? postedRecord(c.marked ? 0 : 7) : before));
            EXPECT_EQ(dir.read("bull.ans"), posted ? expectedBulletin : "the old bulletin\r\n");
        }
    }
}

}  // namespace
