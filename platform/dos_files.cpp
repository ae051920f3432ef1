// DOS names on Linux: the case-insensitive lookup, attributes, and the open
// both file kinds share (the sharing modes as flock locks, the open that
// never waits, the error of a failed open).
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_open.h"
#include "platform/program_exit.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A to Z are folded, so bytes above ASCII must match exactly. `a` need not be terminated at
// n. The closing test on b refuses a longer entry: "READ" does not match "README".
bool sameIgnoringCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return b[n] == '\0';
}

// Uses lstat, so a symbolic link whose target is gone still counts as present and its name is kept
// as typed.
bool pathExists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

// Looks `component` (n bytes) up in the folder `dir` without regard to case.
// On a match copies the entry's name into `found` (the alphabetically first
// when several differ only in case) and returns true.
bool findIgnoringCase(const char* dir, const char* component, std::size_t n, char* found) {
    DIR* d = opendir(*dir ? dir : ".");
    if (!d) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (!sameIgnoringCase(component, e->d_name, n)) continue;
        // The choice by strcmp makes the result independent of the order readdir gives. A match
        // has exactly n bytes, so n + 1 brings the terminator along; `found` must have room for
        // that.
        if (!any || std::strcmp(e->d_name, found) < 0) std::memcpy(found, e->d_name, n + 1);
        any = true;
    }
    closedir(d);
    return any;
}

// Appends bytes to a bounded path under construction.
struct PathBuilder {
    char* out;
    std::size_t size;
    std::size_t len = 0;
    bool ok = true;

    void add(const char* s, std::size_t n) {
        // The extra 1 is the terminator's room. A piece that does not fit is left out whole, and
        // ok then stays false for good, so callers can test it once at the end.
        if (len + n + 1 > size) {
            ok = false;
            return;
        }
        std::memcpy(out + len, s, n);
        len += n;
        out[len] = '\0';
    }
};

// Takes the open's lock without waiting. A deny-none open holds nothing but
// still may not open a file another program holds exclusively, so it tests
// with a shared lock and lets go at once.
int takeOpenLock(int fd, int held) {
    int want = held ? held : LOCK_SH;
    while (flock(fd, want | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? rtAccessDenied : dosErrorFromErrno(errno);
    }
    if (!held) flock(fd, LOCK_UN);
    return 0;
}

}  // namespace

namespace fileOpen {

int openError(int err, const char* path) {
    // Only ENOENT is ambiguous between a missing file and a missing folder. For "data/users.dat"
    // the parent "data" is examined: if it is absent or not a folder, the path is at fault. A bare
    // name or one directly under "/" has no parent worth checking.
    if (err != ENOENT) return dosErrorFromErrno(err);
    const char* slash = std::strrchr(path, '/');
    if (!slash || slash == path) return rtFileNotFound;
    char parent[pathCapacity];
    std::size_t n = static_cast<std::size_t>(slash - path);
    std::memcpy(parent, path, n);
    parent[n] = '\0';
    struct stat st;
    if (stat(parent, &st) != 0 || !S_ISDIR(st.st_mode)) return rtPathNotFound;
    return rtFileNotFound;
}

int heldLockFor(uint8_t openMode) {
    // The mask keeps the sharing bits and drops the access bits: 66 (read/write, deny none) & 0x70
    // gives 64, deny none, so no lock is held.
    switch (openMode & 0x70) {
    case shareDenyAll:
    case shareDenyRead: return LOCK_EX;
    case shareDenyNone: return 0;
    default: return LOCK_SH;  // compatibility, deny write
    }
}

int takeRecordLock(int fd, int kind) {
    for (int tries = 0;; ++tries) {
        if (flock(fd, kind | LOCK_NB) == 0) return 0;
        // An interrupted attempt also counts as a try, because continue still runs ++tries, but it
        // retries without the 1 ms sleep.
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return dosErrorFromErrno(errno);
        if (tries >= 5000) return rtAccessDenied;
        timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
    }
}

// `out` must hold name.len + 1 bytes; no bound is checked here.
void copyName(const Text& name, char* out) {
    std::memcpy(out, name.chars(), name.len);
    out[name.len] = '\0';
}

int openDos(const char* dosName, int flags, int heldLock, int& fd, OpenOutcome& outcome, bool regularOnly,
            bool waitForLock) {
    // Cleared first, so a failure before the file is examined leaves both causes false. `fd` is
    // written only on success.
    outcome = OpenOutcome{};
    char path[pathCapacity];
    if (!resolveDosPath(dosName, std::strlen(dosName), path, sizeof path)) return rtPathNotFound;
    if (!*path) return rtFileNotFound;
    // O_CLOEXEC matters for locking too: a flock lock lives as long as any descriptor of the same
    // open, so a started program that inherited it would keep the file locked after our close. No
    // O_TRUNC is added here; rewriting callers empty the file once they own the lock.
    int f = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (f < 0) return openError(errno, path);
    struct stat st;
    if (fstat(f, &st) != 0) {
        int err = dosErrorFromErrno(errno);
        ::close(f);
        return err;
    }
    if (S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
        // A folder is refused with the same error but not flagged, so callers can tell it from a
        // FIFO or device.
        outcome.notAFile = !S_ISDIR(st.st_mode);
        ::close(f);
        return rtAccessDenied;
    }
    // O_NONBLOCK was wanted for the open alone. Left on, later reads and writes on a terminal or
    // FIFO would fail with EAGAIN instead of waiting.
    int fl = fcntl(f, F_GETFL);
    if (fl >= 0) fcntl(f, F_SETFL, fl & ~O_NONBLOCK);
    int err = 0;
    // Only an open that holds no lock can wait; it takes a shared lock to prove no one holds the
    // file exclusively, then releases it. With a lock to hold, waitForLock has no effect and one
    // refusal ends the open.
    if (waitForLock && heldLock == 0) {
        err = takeRecordLock(f, LOCK_SH);
        if (!err) flock(f, LOCK_UN);
    } else {
        err = takeOpenLock(f, heldLock);
    }
    if (err) {
        // Both lock functions turn EWOULDBLOCK into rtAccessDenied, which is how a refusal by
        // another holder is recognised here.
        outcome.heldByAnother = err == rtAccessDenied;
        ::close(f);
        return err;
    }
    fd = f;
    return 0;
}

void folderOf(const char* path, char* out, std::size_t size) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(out, size, ".");
        return;
    }
    // "data/log.txt" gives n = 4, "data"; "/log.txt" gives n = 1, so the root slash survives.
    std::size_t n = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (n >= size) n = size - 1;
    std::memcpy(out, path, n);
    out[n] = '\0';
}

void syncFolder(const char* path) {
    char folder[pathCapacity];
    folderOf(path, folder, sizeof folder);
    int d = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    fsync(d);
    ::close(d);
}

int emptyFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return dosErrorFromErrno(errno, true);
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) return dosErrorFromErrno(errno, true);
    return 0;
}

int closeFd(int& fd) {
    int r = ::close(fd);
    // Forgotten even when close fails: Linux has released the number by then, and a second close
    // could hit a descriptor opened since. EINTR is therefore not reported as an error.
    fd = -1;
    return (r != 0 && errno != EINTR) ? dosErrorFromErrno(errno, true) : 0;
}

}  // namespace fileOpen

using namespace fileOpen;

// Builds the path one component at a time, keeping a name that exists as typed and otherwise
// taking a match that differs in case. "C:\DATA\Users.dat" becomes "/data/users.dat" if those
// entries exist. A component without a match stays as typed, so new files can be created. An empty
// name succeeds with an empty path, which callers must test for; false means the result did not
// fit.
bool resolveDosPath(const char* dosName, std::size_t nameLength, char* out, std::size_t outSize) {
    if (outSize == 0) return false;
    out[0] = '\0';
    PathBuilder path{out, outSize};
    std::size_t i = 0;
    if (nameLength >= 2 && dosName[1] == ':' &&
        ((dosName[0] >= 'A' && dosName[0] <= 'Z') || (dosName[0] >= 'a' && dosName[0] <= 'z')))
        i = 2;  // the drive letter: one file system here
    if (i < nameLength && isSeparator(dosName[i])) {
        path.add("/", 1);
        while (i < nameLength && isSeparator(dosName[i])) ++i;
    }
    while (i < nameLength && path.ok) {
        std::size_t start = i;
        while (i < nameLength && !isSeparator(dosName[i])) ++i;
        const char* component = dosName + start;
        std::size_t n = i - start;
        while (i < nameLength && isSeparator(dosName[i])) ++i;
        if (n == 0) continue;
        if (path.len > 0 && out[path.len - 1] != '/') path.add("/", 1);
        // Marks where this component starts, so that a match can overwrite it. The match has the
        // same length, so it fits wherever the typed name did.
        std::size_t dirLen = path.len;
        path.add(component, n);
        if (!path.ok || pathExists(out)) continue;
        char found[256];
        if (n < sizeof found) {
            char dir[pathCapacity];
            std::memcpy(dir, out, dirLen);
            dir[dirLen] = '\0';
            if (dirLen > 1) dir[dirLen - 1] = '\0';  // drop the separator, keep "/"
            if (findIgnoringCase(dir, component, n, found)) {
                path.len = dirLen;
                path.add(found, n);
            }
        }
    }
    // The loop swallows trailing separators, so one is put back: "LOGS\" becomes "LOGS/", and the
    // system then refuses it if LOGS is a plain file.
    if (nameLength > 0 && isSeparator(dosName[nameLength - 1]) && path.len > 0 && out[path.len - 1] != '/')
        path.add("/", 1);
    return path.ok;
}

int getFileAttributes(const Text& name, uint8_t& attributes) { return getFileAttributes(name.chars(), name.len, attributes); }

int getFileAttributes(const char* name, std::size_t n, uint8_t& attributes) {
    attributes = 0;
    char path[pathCapacity];
    if (!resolveDosPath(name, n, path, sizeof path)) return rtPathNotFound;
    if (!*path) return rtFileNotFound;
    struct stat st;
    if (stat(path, &st) != 0) return openError(errno, path);
    if (S_ISDIR(st.st_mode)) attributes |= attrDirectory;
    else attributes |= attrArchive;
    // Judged by the owner's write bit alone, not by whether this process may write the file.
    if (!(st.st_mode & S_IWUSR)) attributes |= attrReadOnly;
    return 0;
}

// Follows symbolic links, so a link to a device counts as one. A name that is missing or cannot be
// resolved gives false.
bool isSpecialFile(const Text& name) {
    char path[pathCapacity];
    if (!resolveDosPath(name.chars(), name.len, path, sizeof path) || !*path) return false;
    struct stat st;
    if (stat(path, &st) != 0) return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}
