// TextFile: text files read line by line or written with CR LF, and the
// replacing write that renames a whole new file over the old one.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_open.h"
#include "platform/platform.h"
#include "platform/program_exit.h"

using namespace fileOpen;

namespace {

constexpr uint8_t ctrlZ = 26;

}  // namespace

TextFile::~TextFile() {
    if (*replacement_) discardReplacement();
    else if (isOpen()) close();
}

void TextFile::assign(const Text& name) { assign(name.chars(), name.len); }

void TextFile::assign(const char* name, std::size_t n) {
    if (n > sizeof name_ - 1) n = sizeof name_ - 1;
    std::memcpy(name_, name, n);
    name_[n] = '\0';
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
    if (!*name_) return rewrite();  // the console
    char path[pathCapacity];
    if (!resolveDosPath(name_, std::strlen(name_), path, sizeof path)) return rtPathNotFound;
    if (!*path) return rtFileNotFound;
    struct stat old;
    const bool exists = stat(path, &old) == 0;
    // Devices, FIFOs and folders are not replaced: written (or refused) as an
    // ordinary rewrite does.
    if (exists && !S_ISREG(old.st_mode)) return rewrite();
    pos_ = end_ = 0;
    ctrlZ_ = false;
    writing_ = true;
    notAFile_ = heldByAnother_ = false;

    // The file the name stands for: a symbolic link's target is replaced, so
    // the link the sysop made keeps working.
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

namespace {

// Whether an entry's name is a replacing write's new file for `base`:
// "." base "." and six characters of a unique-name template.
bool isReplacementOf(const char* entry, const char* base) {
    const std::size_t b = std::strlen(base);
    if (entry[0] != '.' || std::strncmp(entry + 1, base, b) != 0 || entry[1 + b] != '.') return false;
    const char* tail = entry + 2 + b;
    if (std::strlen(tail) != 6) return false;
    for (int i = 0; i < 6; ++i) {
        const char c = tail[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

int TextFile::removeUnfinishedReplacements(const Text& name, bool countOnly) {
    if (name.empty()) return 0;
    char path[pathCapacity];
    if (!resolveDosPath(name.chars(), name.len, path, sizeof path) || !*path) return 0;
    // Beside the file the name stands for, as the replacing write puts them.
    char target[pathCapacity];
    if (!realpath(path, target)) std::snprintf(target, sizeof target, "%s", path);
    char folder[pathCapacity];
    folderOf(target, folder, sizeof folder);
    const char* base = std::strrchr(target, '/');
    base = base ? base + 1 : target;
    // The folder's entries read straight into a buffer on the stack: the
    // library's directory stream would allocate, and the door allocates
    // nothing once it runs.
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    int found = 0;
    alignas(8) char entries[8192];
    for (;;) {
        const ssize_t got = getdents64(dir, entries, sizeof entries);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(entries + at);
            at += e->d_reclen;
            if (!isReplacementOf(e->d_name, base)) continue;
            char leftover[pathCapacity];
            int n = std::snprintf(leftover, sizeof leftover, "%s/%s", folder, e->d_name);
            struct stat st;
            if (n < 0 || static_cast<std::size_t>(n) >= sizeof leftover || lstat(leftover, &st) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            ++found;
            if (!countOnly) ::unlink(leftover);
        }
    }
    ::close(dir);
    return found;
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
    return readLineBytes([&](uint8_t c) {
        if (line.len >= capacity) return false;
        line.append(static_cast<char>(c));
        return true;
    });
}

int TextFile::readLine(PathText& line) {
    line = "";
    if (!isOpen()) return rtFileNotOpen;
    if (writing_ || console_) return rtFileNotOpenForInput;
    return readLineBytes([&](uint8_t c) {
        if (line.len >= PathText::capacity) return false;
        line.append(static_cast<char>(c));
        return true;
    });
}

// One line's bytes handed to keep() until it declines them; the rest of
// the line is skipped (at most maxLineSkip bytes).
template <typename Keep>
int TextFile::readLineBytes(Keep keep) {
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
        if (!keep(c) && ++skipped > maxLineSkip) {  // a line without end: the file ends here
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
        platform().writeLocalConsole(bytes, n);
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
