// DOS files on Linux: name translation with case-insensitive lookup, the
// sharing modes as flock locks, text files and record files.
// One file, though long: both file kinds share the name lookup, locks and error mapping above them.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/program_exit.h"

uint8_t fileMode = accessReadWrite | shareCompat;

namespace {

constexpr uint8_t ctrlZ = 26;
constexpr std::size_t pathCapacity = 1024;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return b[n] == '\0';
}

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
        if (len + n + 1 > size) {
            ok = false;
            return;
        }
        std::memcpy(out + len, s, n);
        len += n;
        out[len] = '\0';
    }
};

// Error of a failed open: a missing folder on the way is "path not found".
int openError(int err, const char* path) {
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

// The lock an open in this DOS sharing mode holds while the file is open.
int heldLockFor(uint8_t openMode) {
    switch (openMode & 0x70) {
    case shareDenyAll:
    case shareDenyRead: return LOCK_EX;
    case shareDenyNone: return 0;
    default: return LOCK_SH;  // compatibility, deny write
    }
}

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

// The brief lock around one record operation. Waits up to about five seconds
// for another program's record operation to finish, then gives up with
// access denied (so a lock never held by anyone reachable cannot hang us).
int takeRecordLock(int fd, int kind) {
    for (int tries = 0;; ++tries) {
        if (flock(fd, kind | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return dosErrorFromErrno(errno);
        if (tries >= 5000) return rtAccessDenied;
        timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
    }
}

void copyName(const Text& name, char* out) {
    std::memcpy(out, name.chars(), name.len);
    out[name.len] = '\0';
}

// What a failed open met, for the callers that tell the causes apart.
struct OpenOutcome {
    bool notAFile = false;       // a FIFO, device or socket where a file was wanted
    bool heldByAnother = false;  // another program's lock refused us
};

// Opens the file a DOS name denotes, taking the lock its sharing mode asks.
// The open itself never waits (a FIFO without a writer, a tty without
// carrier); with `regularOnly` anything but a regular file is refused.
// `waitForLock` lets a deny-none open wait for another program's exclusive
// lock as record operations do, instead of failing at once.
int openDos(const char* dosName, int flags, int heldLock, int& fd, OpenOutcome& outcome, bool regularOnly,
            bool waitForLock = false) {
    outcome = OpenOutcome{};
    char path[pathCapacity];
    if (!resolveDosPath(dosName, std::strlen(dosName), path, sizeof path)) return rtPathNotFound;
    if (!*path) return rtFileNotFound;
    int f = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (f < 0) return openError(errno, path);
    struct stat st;
    if (fstat(f, &st) != 0) {
        int err = dosErrorFromErrno(errno);
        ::close(f);
        return err;
    }
    if (S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
        outcome.notAFile = !S_ISDIR(st.st_mode);
        ::close(f);
        return rtAccessDenied;
    }
    int fl = fcntl(f, F_GETFL);
    if (fl >= 0) fcntl(f, F_SETFL, fl & ~O_NONBLOCK);
    int err = 0;
    if (waitForLock && heldLock == 0) {
        err = takeRecordLock(f, LOCK_SH);
        if (!err) flock(f, LOCK_UN);
    } else {
        err = takeOpenLock(f, heldLock);
    }
    if (err) {
        outcome.heldByAnother = err == rtAccessDenied;
        ::close(f);
        return err;
    }
    fd = f;
    return 0;
}

// The folder part of a path ("." for a bare name), into out.
void folderOf(const char* path, char* out, std::size_t size) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(out, size, ".");
        return;
    }
    std::size_t n = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (n >= size) n = size - 1;
    std::memcpy(out, path, n);
    out[n] = '\0';
}

// Flushes a folder's entries (a rename in it) to the disk; errors are not
// the caller's concern, the file itself is already safe.
void syncFolder(const char* path) {
    char folder[pathCapacity];
    folderOf(path, folder, sizeof folder);
    int d = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    fsync(d);
    ::close(d);
}

// Empties a regular file; devices (the printer, /dev/null) are left alone.
int emptyFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return dosErrorFromErrno(errno, true);
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) return dosErrorFromErrno(errno, true);
    return 0;
}

int closeFd(int& fd) {
    int r = ::close(fd);
    fd = -1;
    return (r != 0 && errno != EINTR) ? dosErrorFromErrno(errno, true) : 0;
}

}  // namespace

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
    if (nameLength > 0 && isSeparator(dosName[nameLength - 1]) && path.len > 0 && out[path.len - 1] != '/')
        path.add("/", 1);
    return path.ok;
}

int getFileAttributes(const Text& name, uint8_t& attributes) {
    attributes = 0;
    char path[pathCapacity];
    if (!resolveDosPath(name.chars(), name.len, path, sizeof path)) return rtPathNotFound;
    if (!*path) return rtFileNotFound;
    struct stat st;
    if (stat(path, &st) != 0) return openError(errno, path);
    if (S_ISDIR(st.st_mode)) attributes |= attrDirectory;
    else attributes |= attrArchive;
    if (!(st.st_mode & S_IWUSR)) attributes |= attrReadOnly;
    return 0;
}

bool isSpecialFile(const Text& name) {
    char path[pathCapacity];
    if (!resolveDosPath(name.chars(), name.len, path, sizeof path) || !*path) return false;
    struct stat st;
    if (stat(path, &st) != 0) return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// --- TextFile -----------------------------------------------------------

TextFile::~TextFile() {
    if (*replacement_) discardReplacement();
    else if (isOpen()) close();
}

void TextFile::assign(const Text& name) {
    copyName(name, name_);
    pos_ = end_ = 0;
    ctrlZ_ = false;
}

int TextFile::reset(uint8_t openMode) {
    if (isOpen()) close();
    pos_ = end_ = 0;
    ctrlZ_ = false;
    writing_ = false;
    if (!*name_) {  // standard input: the console's line input
        console_ = true;
        return 0;
    }
    OpenOutcome outcome;
    int err = openDos(name_, O_RDONLY, heldLockFor(openMode), fd_, outcome, true);
    notAFile_ = outcome.notAFile;
    heldByAnother_ = outcome.heldByAnother;
    return err;
}

int TextFile::rewrite() {
    if (isOpen()) close();
    pos_ = end_ = 0;
    ctrlZ_ = false;
    writing_ = true;
    if (!*name_) {  // standard output: the local console
        console_ = true;
        return 0;
    }
    OpenOutcome outcome;
    int err = openDos(name_, O_WRONLY | O_CREAT, heldLockFor(shareCompat), fd_, outcome, false);
    heldByAnother_ = outcome.heldByAnother;
    if (err) return err;
    // Emptied only once the lock is ours, so a refused open leaves the file.
    err = emptyFile(fd_);
    if (err) closeFd(fd_);
    return err;
}

int TextFile::rewriteReplacing() {
    if (isOpen()) close();
    char path[pathCapacity];
    if (*name_) {
        if (!resolveDosPath(name_, std::strlen(name_), path, sizeof path)) return rtPathNotFound;
        if (!*path) return rtFileNotFound;
        struct stat st;
        // Devices, FIFOs and folders are not replaced: written (or refused)
        // as an ordinary rewrite does.
        if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return rewrite();
    } else {
        return rewrite();  // the console
    }
    pos_ = end_ = 0;
    ctrlZ_ = false;
    writing_ = true;
    notAFile_ = heldByAnother_ = false;

    // The file the name stands for: a symbolic link's target is replaced, so
    // the link the sysop made keeps working.
    struct stat old;
    bool exists = stat(path, &old) == 0;
    if (exists) {
        if (!realpath(path, replaced_)) return dosErrorFromErrno(errno, true);
    } else {
        std::snprintf(replaced_, sizeof replaced_, "%s", path);
    }
    char folder[pathCapacity];
    folderOf(replaced_, folder, sizeof folder);
    const char* base = std::strrchr(replaced_, '/');
    base = base ? base + 1 : replaced_;
    int n = std::snprintf(replacement_, sizeof replacement_, "%s/.%s.XXXXXX", folder, base);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof replacement_) {
        replacement_[0] = replaced_[0] = '\0';
        return rtPathNotFound;
    }
    int f = mkostemp(replacement_, O_CLOEXEC);
    if (f < 0) {
        int failure = errno;
        replacement_[0] = replaced_[0] = '\0';
        // A folder we may not write in, holding a file we may: the file is
        // rewritten in place as before, rather than not at all.
        if (exists && (failure == EACCES || failure == EPERM) && access(path, W_OK) == 0) return rewrite();
        return openError(failure, path);
    }
    // The new file gets the old one's permissions (and owner, where we may
    // give it), or those a plain create would give.
    if (exists) {
        fchmod(f, old.st_mode & 07777);
        if (geteuid() == 0) (void)!fchown(f, old.st_uid, old.st_gid);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(f, 0666 & ~mask);
    }
    fd_ = f;
    return 0;
}

int TextFile::sync() {
    if (!isOpen()) return rtFileNotOpen;
    if (!writing_) return rtFileNotOpenForOutput;
    if (console_) return 0;
    if (int err = flushOut()) return err;
    struct stat st;
    if (fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) return 0;  // a device: nothing to flush
    if (fsync(fd_) != 0) return dosErrorFromErrno(errno, true);
    return 0;
}

void TextFile::discardReplacement() {
    if (fd_ >= 0) closeFd(fd_);
    ::unlink(replacement_);
    replacement_[0] = replaced_[0] = '\0';
    pos_ = end_ = 0;
}

int TextFile::fill() {
    pos_ = end_ = 0;
    for (;;) {
        ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n >= 0) {
            end_ = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return dosErrorFromErrno(errno);
    }
}

int TextFile::readLine(Text& line, int capacity) {
    line = "";
    if (!isOpen()) return rtFileNotOpen;
    if (writing_) return rtFileNotOpenForInput;
    if (capacity > 255) capacity = 255;
    if (capacity < 0) capacity = 0;
    if (console_) return platform().readConsoleLine(line, capacity);
    bool lastWasCr = false;
    std::size_t skipped = 0;
    for (;;) {
        if (ctrlZ_) return 0;
        if (pos_ == end_) {
            if (int err = fill()) return err;
            if (end_ == 0) return 0;
        }
        uint8_t c = buf_[pos_];
        if (lastWasCr) {  // a CR ended the line; a LF right after it belongs to it
            if (c == 10) ++pos_;
            return 0;
        }
        if (c == ctrlZ) {
            ctrlZ_ = true;
            return 0;
        }
        ++pos_;
        if (c == 10) return 0;
        if (c == 13) {
            lastWasCr = true;
            continue;
        }
        if (line.len < capacity) line.append(static_cast<char>(c));
        else if (++skipped > maxLineSkip) {  // a line without end: the file ends here
            ctrlZ_ = true;
            return 0;
        }
    }
}

int TextFile::eof(bool& atEnd) {
    atEnd = true;
    if (!isOpen()) return rtFileNotOpen;
    if (writing_) return rtFileNotOpenForInput;
    if (console_) {
        atEnd = false;
        return 0;
    }
    if (ctrlZ_) return 0;
    if (pos_ == end_) {
        if (int err = fill()) return err;
        if (end_ == 0) return 0;
    }
    atEnd = buf_[pos_] == ctrlZ;
    return 0;
}

int TextFile::flushOut() {
    std::size_t done = 0;
    while (done < pos_) {
        ssize_t n = ::write(fd_, buf_ + done, pos_ - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            pos_ = 0;
            return dosErrorFromErrno(errno, true);
        }
        done += static_cast<std::size_t>(n);
    }
    pos_ = 0;
    return 0;
}

int TextFile::write(const char* bytes, std::size_t n) {
    if (!isOpen()) return rtFileNotOpen;
    if (!writing_) return rtFileNotOpenForOutput;
    if (console_) {
        for (std::size_t i = 0; i < n; ++i) console.writeChar(static_cast<uint8_t>(bytes[i]));
        return 0;
    }
    while (n > 0) {
        if (pos_ == sizeof buf_)
            if (int err = flushOut()) return err;
        std::size_t room = sizeof buf_ - pos_;
        std::size_t k = n < room ? n : room;
        std::memcpy(buf_ + pos_, bytes, k);
        pos_ += k;
        bytes += k;
        n -= k;
    }
    return 0;
}

int TextFile::writeLine(const Text& t) {
    if (int err = write(t)) return err;
    return writeLine();
}

int TextFile::writeLine() { return write("\r\n", 2); }

int TextFile::close() {
    if (!isOpen()) return rtFileNotOpen;
    if (console_) {
        console_ = false;
        return 0;
    }
    if (*replacement_) {
        int err = sync();
        if (err) {
            discardReplacement();
            return err;
        }
        err = closeFd(fd_);
        if (!err && ::rename(replacement_, replaced_) != 0) err = dosErrorFromErrno(errno, true);
        if (err) ::unlink(replacement_);
        else syncFolder(replaced_);
        replacement_[0] = replaced_[0] = '\0';
        pos_ = end_ = 0;
        return err;
    }
    int err = writing_ ? flushOut() : 0;
    int closeErr = closeFd(fd_);
    pos_ = end_ = 0;
    return err ? err : closeErr;
}

// --- RecordFile ---------------------------------------------------------

RecordFile::~RecordFile() {
    if (isOpen()) close();
}

void RecordFile::assign(const Text& name, std::size_t recordSize) {
    copyName(name, name_);
    recordSize_ = recordSize ? recordSize : 1;
    position_ = 0;
}

int RecordFile::reset() {
    if (isOpen()) close();
    position_ = 0;
    access_ = fileMode & 0x07;
    int flags = access_ == accessRead ? O_RDONLY : access_ == accessWrite ? O_WRONLY : O_RDWR;
    heldLock_ = heldLockFor(fileMode);
    OpenOutcome outcome;
    int err = openDos(name_, flags, heldLock_, fd_, outcome, true, true);
    notAFile_ = outcome.notAFile;
    heldByAnother_ = outcome.heldByAnother;
    return err;
}

int RecordFile::rewrite() {
    if (isOpen()) close();
    position_ = 0;
    access_ = accessReadWrite;
    heldLock_ = heldLockFor(shareCompat);
    OpenOutcome outcome;
    int openErr = openDos(name_, O_RDWR | O_CREAT, heldLock_, fd_, outcome, true);
    notAFile_ = outcome.notAFile;
    heldByAnother_ = outcome.heldByAnother;
    if (openErr) return openErr;
    int err = emptyFile(fd_);
    if (err) closeFd(fd_);
    return err;
}

int RecordFile::seek(long record) {
    if (!isOpen()) return rtFileNotOpen;
    if (record < 0) return rtDiskReadError;
    position_ = record;
    return 0;
}

namespace {

// Runs one transfer under the record lock `kind`. A file that holds a lock of
// its own for the whole open keeps it: a shared one is raised for a write and
// lowered again afterwards; an exclusive one already covers everything.
template <typename Transfer>
int underRecordLock(int fd, int heldLock, int kind, Transfer transfer) {
    bool lockNow = heldLock == 0 || (heldLock == LOCK_SH && kind == LOCK_EX);
    if (lockNow)
        if (int err = takeRecordLock(fd, kind)) return err;
    int err = transfer();
    if (lockNow) flock(fd, heldLock ? heldLock : LOCK_UN);
    return err;
}

// One positioned read of up to n bytes (repeated only when interrupted or short).
int readAt(int fd, void* buffer, std::size_t n, off_t offset, std::size_t& got) {
    got = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (got < n) {
        ssize_t r = pread(fd, p + got, n - got, offset + static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return dosErrorFromErrno(errno);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return 0;
}

int writeAt(int fd, const void* buffer, std::size_t n, off_t offset) {
    std::size_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < n) {
        ssize_t r = pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return dosErrorFromErrno(errno, true);
        }
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

}  // namespace

int RecordFile::readRecord(void* record) {
    if (!isOpen()) return rtFileNotOpen;
    if (access_ == accessWrite) return rtAccessDenied;
    off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(recordSize_);
    std::size_t got = 0;
    int err = underRecordLock(fd_, heldLock_, LOCK_SH,
                              [&] { return readAt(fd_, record, recordSize_, offset, got); });
    if (err) return err;
    if (got < recordSize_) return rtDiskReadError;  // read past the end
    ++position_;
    return 0;
}

int RecordFile::writeRecord(const void* record) {
    if (!isOpen()) return rtFileNotOpen;
    if (access_ == accessRead) return rtAccessDenied;
    off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(recordSize_);
    int err = underRecordLock(fd_, heldLock_, LOCK_EX, [&] { return writeAt(fd_, record, recordSize_, offset); });
    if (err) return err;
    ++position_;
    return 0;
}

int RecordFile::blockRead(void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (!isOpen()) return rtFileNotOpen;
    if (access_ == accessWrite) return rtAccessDenied;
    off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(recordSize_);
    std::size_t bytes = 0;
    int err = underRecordLock(fd_, heldLock_, LOCK_SH,
                              [&] { return readAt(fd_, buffer, count * recordSize_, offset, bytes); });
    if (err) return err;
    got = bytes / recordSize_;
    position_ += static_cast<long>(got);
    return 0;
}

int RecordFile::eof(bool& atEnd) {
    atEnd = true;
    if (!isOpen()) return rtFileNotOpen;
    struct stat st;
    if (fstat(fd_, &st) != 0) return dosErrorFromErrno(errno);
    atEnd = static_cast<off_t>(position_) * static_cast<off_t>(recordSize_) >= st.st_size;
    return 0;
}

int RecordFile::lockRecords() {
    if (!isOpen()) return rtFileNotOpen;
    if (heldLock_ == LOCK_EX) return 0;
    if (int err = takeRecordLock(fd_, LOCK_EX)) {
        heldByAnother_ = err == rtAccessDenied;
        return err;
    }
    openLock_ = heldLock_;
    heldLock_ = LOCK_EX;
    return 0;
}

int RecordFile::unlockRecords() {
    if (!isOpen()) return rtFileNotOpen;
    if (heldLock_ != LOCK_EX || openLock_ == LOCK_EX) return 0;
    flock(fd_, openLock_ ? openLock_ : LOCK_UN);
    heldLock_ = openLock_;
    return 0;
}

int RecordFile::flush() {
    if (!isOpen()) return rtFileNotOpen;
    if (fsync(fd_) != 0) return dosErrorFromErrno(errno, true);
    return 0;
}

int RecordFile::close() {
    if (!isOpen()) return rtFileNotOpen;
    heldLock_ = openLock_ = 0;
    return closeFd(fd_);
}
