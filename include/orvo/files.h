// Files shared by every node of a board: records under an exclusive lock,
// and files replaced whole.
//
// Names are relative to the door's folder and looked up without regard to
// letter case ("\" or "/" as the separator), as board files are.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "orvo/short_string.h"

namespace orvo {

// The run-time error numbers the file operations give.
enum FileError : int {
    errorFileNotFound = 2,
    errorPathNotFound = 3,
    errorTooManyOpenFiles = 4,
    errorAccessDenied = 5,
    errorRead = 100,
    errorWrite = 101,
};

// A file of fixed-size records that several nodes read and write. Every
// operation returns 0 or a run-time error number (2 not found, 5 access
// denied or held locked too long, 100 read error, 101 write error, ...).
class SharedRecords {
public:
    SharedRecords();
    ~SharedRecords();
    SharedRecords(const SharedRecords&) = delete;
    SharedRecords& operator=(const SharedRecords&) = delete;

    // Opens the file, making an empty one when it is missing.
    int open(std::string_view name, std::size_t recordSize);
    // Opens a file that must be there (2 when it is not).
    int openExisting(std::string_view name, std::size_t recordSize);
    // Makes the file anew, empty.
    int create(std::string_view name, std::size_t recordSize);
    // Why the last failed operation failed, where a number alone does not
    // tell: a FIFO or device under the file's name, or a lock another
    // program held past the wait.
    bool notAFile() const;
    bool heldByAnother() const;
    // How many whole records the file holds.
    int count(long& records);
    int read(long index, void* record);
    int write(long index, const void* record);
    // Holds the file's exclusive lock across several operations (a count,
    // a read, a write): other nodes wait until unlock. Waits, bounded, for
    // a node that holds it.
    int lock();
    int unlock();
    int flush();  // to the disk
    int close();
    bool isOpen() const;

private:
    struct File;
    std::unique_ptr<File> file_;
};

// A text file read line by line (CR LF, LF or CR end a line, Ctrl-Z the
// file), or written as a new file that replaces the old one whole at close.
class TextFile {
public:
    TextFile();
    ~TextFile();  // a replacing write not closed leaves the old file as it was
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    int openForReading(std::string_view name);
    // Reads one line (its first 255 bytes); at the end an empty line and 0.
    int readLine(Text& line);
    // A new file beside `name`; close() flushes it and renames it over the
    // old one (a device is written in place).
    int createReplacing(std::string_view name);
    int write(std::string_view bytes);
    int writeLine(std::string_view line);  // the line, then CR LF
    int sync();                            // to the disk, still unseen
    int close();
    bool notAFile() const;
    // The file's name as the system found it, for messages.
    const char* name() const;

    // The new files of replacing writes a killed program left beside
    // `name`, removed (only while no replacing write of it can be under
    // way: the caller holds the lock that guards them). Returns how many
    // there were; with countOnly none is removed.
    static int removeUnfinished(std::string_view name, bool countOnly = false);

private:
    struct File;
    std::unique_ptr<File> file_;
};

// Writes `contents` as the new file `name`: a new file beside the old one,
// flushed and renamed over it, so a reader sees the old file or the new one
// whole. Returns 0 or a run-time error number.
int replaceFile(std::string_view name, std::string_view contents);

// Ends the program with the run-time error (named on the sysop's screen and
// in the board's log) when result is not 0.
void checkFile(int result, std::string_view name);
// The same error unconditionally ("Runtime error 5: File access denied (what)").
[[noreturn]] void fileError(int result, std::string_view what);
// The run-time error of a FIFO, device or socket where a file should be.
[[noreturn]] void notAFileError(std::string_view name);

// Whether a file of that name is there (looked up as above).
bool fileExists(std::string_view name);
// Ends with notAFileError when the name is a FIFO, device or socket.
void refuseSpecialFile(std::string_view name);

}  // namespace orvo
