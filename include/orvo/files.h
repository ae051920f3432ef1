// Files shared by every node of a board: records under an exclusive lock,
// and files replaced whole.
//
// Names are relative to the door's folder and looked up without regard to
// letter case ("\" or "/" as the separator), as board files are.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace orvo {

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

}  // namespace orvo
