// RecordFile: files of fixed-size records, each record read or written
// whole under a brief lock, and the record lock held across several.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_open.h"
#include "platform/program_exit.h"

using namespace fileOpen;

// The low three bits choose the access and bits 4 to 6 the sharing. reset() reads it at the open,
// so a change affects later opens, not a file already open.
uint8_t fileMode = accessReadWrite | shareCompat;

RecordFile::~RecordFile() {
    if (isOpen()) close();
}

// A record size of 0 becomes 1, because recordCount() and blockRead() divide by it.
void RecordFile::assign(const Text& name, std::size_t recordSize) {
    copyName(name, name_);
    recordSize_ = recordSize ? recordSize : 1;
    position_ = 0;
}

int RecordFile::reset() {
    if (isOpen()) close();
    position_ = 0;
    access_ = fileMode & 0x07;
    // Any access value other than read-only or write-only opens the file for both.
    int flags = access_ == accessRead ? O_RDONLY : access_ == accessWrite ? O_WRONLY : O_RDWR;
    // heldLock_ is the lock in force now, openLock_ the one belonging to the open. They start
    // equal; lockRecords() raises heldLock_ alone, and unlockRecords() goes back to openLock_.
    heldLock_ = openLock_ = heldLockFor(fileMode);
    OpenOutcome outcome;
    int err = openDos(name_, flags, heldLock_, fd_, outcome, true, true);
    notAFile_ = outcome.notAFile;
    heldByAnother_ = outcome.heldByAnother;
    return err;
}

// reset() takes its mode from the global fileMode, so that is swapped for the call and put back
// even when the open fails. The sharing bits stay: 0x42 becomes 0x40 with accessRead.
int RecordFile::resetForReading() {
    const uint8_t mode = fileMode;
    fileMode = static_cast<uint8_t>((mode & 0x70) | accessRead);
    const int err = reset();
    fileMode = mode;
    return err;
}

int RecordFile::rewrite() {
    if (isOpen()) close();
    position_ = 0;
    access_ = accessReadWrite;
    heldLock_ = openLock_ = heldLockFor(shareCompat);
    OpenOutcome outcome;
    // O_TRUNC is left out on purpose: the file is emptied only once the open has succeeded, so a
    // refused open leaves its contents alone.
    int openErr = openDos(name_, O_RDWR | O_CREAT, heldLock_, fd_, outcome, true);
    notAFile_ = outcome.notAFile;
    heldByAnother_ = outcome.heldByAnother;
    if (openErr) return openErr;
    int err = emptyFile(fd_);
    if (err) closeFd(fd_);
    return err;
}

// Unlike rewrite() it keeps what the file holds, and unlike reset() it ignores fileMode.
int RecordFile::openOrCreate() {
    if (isOpen()) close();
    position_ = 0;
    access_ = accessReadWrite;
    // No lock of its own: shared by every node, it is read and written a
    // whole record at a time under a brief lock, or under lockRecords().
    heldLock_ = openLock_ = 0;
    OpenOutcome outcome;
    int err = openDos(name_, O_RDWR | O_CREAT, heldLock_, fd_, outcome, true, true);
    notAFile_ = outcome.notAFile;
    heldByAnother_ = outcome.heldByAnother;
    return err;
}

int RecordFile::recordCount(long& records) {
    records = 0;
    if (!isOpen()) return rtFileNotOpen;
    struct stat st;
    if (fstat(fd_, &st) != 0) return dosErrorFromErrno(errno);
    // The division drops an incomplete record at the end: 250 bytes at record size 100 count as 2.
    records = static_cast<long>(st.st_size / static_cast<off_t>(recordSize_));
    return 0;
}

// Only the position changes, and it may lie past the end: readRecord() then fails with
// rtDiskReadError, while writeRecord() extends the file.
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
    // flock() replaces the lock a descriptor has instead of adding one, so taking LOCK_SH under a
    // held LOCK_EX would give the exclusive lock away. That is why nothing is taken, or released
    // afterwards, when the held lock already suffices.
    bool lockNow = heldLock == 0 || (heldLock == LOCK_SH && kind == LOCK_EX);
    if (lockNow)
        if (int err = takeRecordLock(fd, kind)) return err;
    int err = transfer();
    // The transfer has turned errno into an error number by now, so this call cannot disturb the
    // reason.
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
        // End of file is no error here: the result is 0 and got tells the caller how much arrived.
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
        // pwrite() may write less than asked, so the loop goes on from there. If a later part
        // fails, the bytes already written stay in the file.
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

}  // namespace

int RecordFile::readRecord(void* record) {
    if (!isOpen()) return rtFileNotOpen;
    if (access_ == accessWrite) return rtAccessDenied;
    // Position 3 at record size 100 reads from byte 300.
    off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(recordSize_);
    std::size_t got = 0;
    int err = underRecordLock(fd_, heldLock_, LOCK_SH,
                              [&] { return readAt(fd_, record, recordSize_, offset, got); });
    if (err) return err;
    // A partial last record fails too, although its bytes are already in the caller's buffer. The
    // position moves only after a whole record.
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
    // A short read is no error, but only whole records count. With 250 bytes left, record size 100
    // and count 5, got is 2 and the position moves by 2, though the buffer also received the last
    // 50 bytes.
    got = bytes / recordSize_;
    position_ += static_cast<long>(got);
    return 0;
}

// Offset, count and got are in bytes here, and the record position is neither used nor moved.
int RecordFile::readBytesAt(std::uint64_t at, void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (!isOpen()) return rtFileNotOpen;
    if (access_ == accessWrite) return rtAccessDenied;
    return underRecordLock(fd_, heldLock_, LOCK_SH,
                           [&] { return readAt(fd_, buffer, count, static_cast<off_t>(at), got); });
}

int RecordFile::eof(bool& atEnd) {
    // Set before the checks, so a loop that runs until the end also stops on an error.
    atEnd = true;
    if (!isOpen()) return rtFileNotOpen;
    struct stat st;
    if (fstat(fd_, &st) != 0) return dosErrorFromErrno(errno);
    // With 250 bytes and record size 100, position 2 is not yet the end (200 < 250), yet
    // readRecord() there fails on the partial record.
    atEnd = static_cast<off_t>(position_) * static_cast<off_t>(recordSize_) >= st.st_size;
    return 0;
}

int RecordFile::lockRecords() {
    if (!isOpen()) return rtFileNotOpen;
    // Calls do not nest: after two locks, one unlockRecords() releases.
    if (heldLock_ == LOCK_EX) return 0;
    if (int err = takeRecordLock(fd_, LOCK_EX)) {
        heldByAnother_ = err == rtAccessDenied;
        return err;
    }
    heldLock_ = LOCK_EX;
    return 0;
}

int RecordFile::unlockRecords() {
    if (!isOpen()) return rtFileNotOpen;
    if (heldLock_ == openLock_) return 0;  // nothing held beyond the open's own lock
    // A shared lock from the open is restored by converting the exclusive one; without one the
    // file is unlocked.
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
    // No explicit unlock is needed, as a flock() lock goes when the last descriptor of its open
    // file is closed.
    heldLock_ = openLock_ = 0;
    return closeFd(fd_);
}
