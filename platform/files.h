// Files with their DOS meaning on Linux.
//
// Names: a name may use "\" or "/" and a drive letter ("C:\BBS\DOOR.SYS");
// each component is looked up without regard to letter case, so the door's
// upper-cased names find a board's lower-case files. A name that does not
// exist yet keeps its last component as written.
//
// Sharing: the DOS open mode (access in bits 0-2, sharing in bits 4-6) maps
// onto advisory locks (flock): deny-read and deny-all opens hold an exclusive
// lock, compatibility and deny-write opens a shared one, deny-none opens take
// none. An open that cannot take its lock at once fails with access denied
// (5). A file another process holds under an exclusive lock is thus absent for
// a deny-none read open and retried by the retrying open, while files opened
// deny-none can be open in several copies of the program at once.
//
// Only regular files are opened for reading: a FIFO, a device or a socket
// under a file's name fails at once with access denied (and notAFile() tells
// why), so a reader never waits on a pipe or reads an endless device. Devices
// may still be written (the bulletin to a printer or /dev/null).
//
// Every operation returns 0 or a DOS run-time error number (see
// program_exit.h) for the caller's I/O check. Nothing here allocates.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "support/path_text.h"
#include "support/short_string.h"

// DOS open modes.
constexpr uint8_t accessRead = 0, accessWrite = 1, accessReadWrite = 2;
constexpr uint8_t shareCompat = 0x00, shareDenyAll = 0x10, shareDenyWrite = 0x20, shareDenyRead = 0x30,
                  shareDenyNone = 0x40;

// The program-wide open mode for record and block files (start value 2:
// read/write, compatibility).
extern uint8_t fileMode;

// Translates a DOS name into a Linux path, looking each component up without
// regard to case. An empty name gives an empty path. Returns false when the
// result does not fit.
bool resolveDosPath(const char* dosName, std::size_t nameLength, char* out, std::size_t outSize);

// DOS file attributes.
constexpr uint8_t attrReadOnly = 0x01, attrHidden = 0x02, attrSystem = 0x04, attrVolumeLabel = 0x08,
                  attrDirectory = 0x10, attrArchive = 0x20;
// Get-file-attributes: 0 and the attributes, or an error number.
int getFileAttributes(const Text& name, uint8_t& attributes);
int getFileAttributes(const char* name, std::size_t n, uint8_t& attributes);
// True when the name denotes something that exists (symbolic links followed)
// and is neither a regular file nor a folder: a FIFO, a device, a socket.
bool isSpecialFile(const Text& name);

// The longest stretch of one line that readLine skips; past it the file
// counts as ended, so a line without end is given up in bounded time.
constexpr std::size_t maxLineSkip = 1u << 20;

// A text file: read line by line (CR LF, LF or CR ends a line, Ctrl-Z ends the
// file) or written with CR LF line ends. An empty name is the standard
// output device, which on this door is the local console.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();  // closes without a check if still open
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void assign(const Text& name);           // binds the name; no file access
    void assign(const char* name, std::size_t n);  // the same for a name of any length a path may have
    int reset(uint8_t openMode = accessRead | shareCompat);  // open for reading
    int rewrite();                            // create or empty, for writing
    // Writes a new file beside the named one; close() flushes it to the disk
    // and renames it over the old one, so readers see the old file or the
    // new one whole, never a mix. Closed without close() (an error on the
    // way), the new file is removed and the old one stays. A name that is a
    // symbolic link replaces the file it points to; a device, or a file in
    // a folder we may not write in, is written in place as rewrite() does.
    int rewriteReplacing();
    // Flushes what was written to the disk (the new file stays unseen until
    // close()).
    int sync();
    bool isOpen() const { return fd_ >= 0 || console_; }
    // Whether the last failed open met a FIFO, device or socket instead of a
    // file, or a file another program holds under its lock.
    bool notAFile() const { return notAFile_; }
    bool heldByAnother() const { return heldByAnother_; }

    // Reads one line: the first `capacity` bytes are kept, the rest of the
    // line skipped (at most maxLineSkip bytes of it; past that the file
    // counts as ended). At the end of the file gives an empty line and 0.
    int readLine(Text& line, int capacity = 255);
    // The same for a line as long as a path may be.
    int readLine(PathText& line);
    // True when nothing is left to read (physical end or Ctrl-Z).
    int eof(bool& atEnd);

    int write(const char* bytes, std::size_t n);
    int write(const Text& t) { return write(t.chars(), t.len); }
    int writeLine(const Text& t);  // the text, then CR LF
    int writeLine();               // CR LF

    int close();

    const char* name() const { return name_; }

    // Removes the new files of replacing writes of this name that never
    // finished (a process killed before its close(): `.NAME.XXXXXX` beside
    // the file the name stands for). Only while no replacing write of it can
    // be under way (the caller holds the lock that guards them). Returns how
    // many there were; with `countOnly` none is removed.
    static int removeUnfinishedReplacements(const Text& name, bool countOnly = false);

private:
    int fill();
    template <typename Keep>
    int readLineBytes(Keep keep);
    int flushOut();
    void discardReplacement();
    int fd_ = -1;
    bool console_ = false;
    bool writing_ = false;
    bool ctrlZ_ = false;
    bool notAFile_ = false;
    bool heldByAnother_ = false;
    char name_[PATH_MAX] = {};
    // While a replacing write is open: the new file's path and the path it
    // replaces at close() (empty otherwise).
    char replacement_[PATH_MAX + 16] = {};
    char replaced_[PATH_MAX] = {};
    uint8_t buf_[4096];
    std::size_t pos_ = 0, end_ = 0;
};

// A file of fixed-size records (also used with record size 1 as a file of
// bytes for block reads). Opened in the program-wide open mode.
class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    void assign(const Text& name, std::size_t recordSize);
    // Opens an existing file in fileMode. A deny-none open waits (about five
    // seconds, as record operations do) while another program holds the file
    // under an exclusive lock.
    int reset();
    // Opens an existing file for reading only, whatever fileMode says (a
    // file the door only reads: art another user installed may be read-only
    // to the door).
    int resetForReading();
    int rewrite();  // create or empty it, read/write
    // Opens it read/write, making an empty one when it is missing (an
    // existing file keeps what it holds).
    int openOrCreate();
    // How many whole records the file holds now.
    int recordCount(long& records);
    bool isOpen() const { return fd_ >= 0; }
    bool notAFile() const { return notAFile_; }
    bool heldByAnother() const { return heldByAnother_; }
    int seek(long record);
    // Reads or writes one whole record at the current position, as one
    // operation under a brief lock, so a record is never seen half written.
    int readRecord(void* record);
    int writeRecord(const void* record);
    // Holds the exclusive record lock across several operations (a read, a
    // change and its write, other files written meanwhile), waiting for it as
    // a record operation does; other copies' record operations wait until
    // unlockRecords(). Closing the file lets it go too.
    int lockRecords();
    int unlockRecords();
    // Flushes the file's data to the disk.
    int flush();
    // Reads up to `count` records; `got` tells how many came. Reading at the
    // end gives got = 0 and no error.
    int blockRead(void* buffer, std::size_t count, std::size_t& got);
    // Up to count bytes from byte `at` (whatever the record size), the
    // position left where it is.
    int readBytesAt(std::uint64_t at, void* buffer, std::size_t count, std::size_t& got);
    int eof(bool& atEnd);
    int close();

    const char* name() const { return name_; }

private:
    int fd_ = -1;
    std::size_t recordSize_ = 1;
    long position_ = 0;  // in records
    uint8_t access_ = accessReadWrite;
    int heldLock_ = 0;  // LOCK_SH / LOCK_EX held while open, 0 for none
    int openLock_ = 0;  // the lock of the open itself; heldLock_ goes back to it at unlockRecords()
    bool notAFile_ = false;
    bool heldByAnother_ = false;
    char name_[256] = {};
};
