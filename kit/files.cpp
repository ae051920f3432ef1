/*
 * Reads and writes fixed-size records by index and replaces whole files, on top of the platform's
 * file classes. Each record transfer seeks first, so callers pass an index instead of tracking a
 * position. Results are error numbers with 0 for success, and checkFile turns a nonzero one into a
 * run-time error.
 */
#include "orvo/files.h"

#include <cstring>

#include "platform/files.h"
#include "platform/program_exit.h"
#include "support/short_string.h"

namespace orvo {

struct SharedRecords::File {
    RecordFile records;
};

SharedRecords::SharedRecords() : file_(new File) {}
SharedRecords::~SharedRecords() = default;

int SharedRecords::open(std::string_view name, std::size_t recordSize) {
    file_->records.assign(Text(name), recordSize);
    return file_->records.openOrCreate();
}

int SharedRecords::count(long& records) { return file_->records.recordCount(records); }

int SharedRecords::read(long index, void* record) {
    // A failed seek returns here, before the caller's buffer is touched.
    if (int err = file_->records.seek(index)) return err;
    return file_->records.readRecord(record);
}

int SharedRecords::write(long index, const void* record) {
    if (int err = file_->records.seek(index)) return err;
    return file_->records.writeRecord(record);
}

int SharedRecords::lock() { return file_->records.lockRecords(); }
int SharedRecords::unlock() { return file_->records.unlockRecords(); }
int SharedRecords::flush() { return file_->records.flush(); }
int SharedRecords::close() { return file_->records.isOpen() ? file_->records.close() : 0; }

int replaceFile(std::string_view name, std::string_view contents) {
    TextFile file;
    file.assign(Text(name));
    if (int err = file.rewriteReplacing()) return err;
    if (int err = file.write(contents.data(), contents.size())) return err;  // the destructor removes the new file
    // A failure while closing is the result of the whole replacement.
    return file.close();
}

void checkFile(int result, std::string_view name) {
    if (result == 0) return;
    char shown[256];
    // One byte is kept for the terminator, so a 300-byte name is cut to 255.
    std::size_t n = name.size() < sizeof shown - 1 ? name.size() : sizeof shown - 1;
    std::memcpy(shown, name.data(), n);
    shown[n] = 0;
    runtimeError(result, shown);
}

}  // namespace orvo
