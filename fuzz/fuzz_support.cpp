/*
 * Gives a fuzz target its input bytes, a session to run in, scripted keys and a folder for its
 * files. A target resets the program state before it starts a session, since the session setup
 * only fills in fields on top of that state. Keys go to the fake platform, either at once or as
 * steps it runs later. Failed checks and failed system calls end in an abort, which the fuzzer
 * sees as a crash.
 */
#include "fuzz/fuzz_support.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "kit/session.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"

// pos_ never passes size_, so the subtraction cannot wrap, while pos_ + n could for a huge n. With
// 10 bytes and pos_ at 8, take(5) returns the last 2.
std::string FuzzInput::take(std::size_t n) {
    if (n > size_ - pos_) n = size_ - pos_;
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
}

void freshProgramState() {
    resetProgramState();
    resetLocalScreen();
}

void startSession(bool local) {
    initDoor();
    callerScreen.localMode = local;
    callerInfo.comPort = local ? 0 : 1;
    callerInfo.callerBaud = local ? 0 : 38400;
    callerInfo.portBaud = 38400;
    callerInfo.timeLeftMinutes = 60;
    sessionState.startTime = platform().clockNow();
    sessionState.lastActivity = sessionState.startTime;
}

// Uses up three input bytes: flags (bit 0 the caller types, bit 1 the 23-row window), column, row.
bool startWidgetSession(FuzzInput& in) {
    freshProgramState();
    uint8_t flags = in.byte();
    bool fromCaller = flags & 1;
    startSession(!fromCaller);
    if (flags & 2) console.window(1, 1, screenColumns, 23);
    // One after the other: the row's range depends on the window.
    int column = 1 + in.byte() % screenColumns;
    // In the 23-row window a byte of 30 gives 1 + 30 % 23 = row 8.
    int row = 1 + in.byte() % (console.winBottom - console.winTop + 1);
    console.gotoXY(column, row);
    return fromCaller;
}

void limitIdleWaits(FakePlatform& fake) { fake.maxIdleWithoutInput = 3; }

void feedKeys(FakePlatform& fake, const std::string& keys, bool fromCaller) {
    if (fromCaller)
        fake.pushLink(keys);
    else
        fake.pushKeys(keys);
}

void queueWayOut(FakePlatform& fake, const std::string& answer) {
    // The step runs after this function has returned, so it holds its own copy of the answer; the
    // fake is held by reference and must outlive it. Whether a chat is open is tested when the
    // step runs.
    constexpr int rounds = 4;
    for (int i = 0; i < rounds; ++i)
        fake.thenDo([&fake, answer] {
            // The length is given because the key starts with a 0 byte, which would otherwise end
            // the string at once.
            if (sessionState.inChat) fake.pushKeys(std::string("\0\x2E", 2));  // Alt-C ends the chat
            fake.pushKeys(answer);
        });
}

namespace {
std::string scratchPath;

void removeScratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratchPath, ec);
}
}

const std::string& scratchFolder() {
    if (scratchPath.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvo-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer.
        if (!mkdtemp(tmpl.data())) fuzzFailure("cannot make the scratch folder");
        scratchPath = tmpl;
        std::atexit(removeScratch);
    }
    return scratchPath;
}

void writeScratchFile(const char* name, const std::string& bytes) {
    std::string path = scratchFolder() + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fuzzFailure("cannot write a scratch file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may accept only part of the bytes, so the loop goes on from where it stopped.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fuzzFailure("cannot write a scratch file");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

// The descriptor is opened before chdir, while "." still means the old folder.
InScratchFolder::InScratchFolder() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(scratchFolder().c_str()) != 0) fuzzFailure("cannot enter the scratch folder");
}

InScratchFolder::~InScratchFolder() {
    if (fchdir(previous_) != 0) fuzzFailure("cannot leave the scratch folder");
    close(previous_);
}

bool cursorInWindow() {
    const LocalConsole& c = console;
    if (c.curY < c.winTop || c.curY > c.winBottom || c.curX < c.winLeft) return false;
    if (c.curX <= c.winRight) return true;
    return c.curX == c.winRight + 1 && c.winRight == screenColumns && c.curY == c.winBottom &&
           c.winBottom == screenRows;
}

void requireCursorInWindow(const char* where) {
    if (cursorInWindow()) return;
    std::fprintf(stderr, "cursor outside the window after %s: column %d row %d, window %d,%d to %d,%d\n", where,
                 console.curX, console.curY, console.winLeft, console.winTop, console.winRight, console.winBottom);
    std::abort();
}

void fuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // abort skips destructors and exit handlers, so the scratch folder stays on disk after a
    // finding.
    std::abort();
}

Text textOf(const std::string& s) { return Text(std::string_view(s)); }
