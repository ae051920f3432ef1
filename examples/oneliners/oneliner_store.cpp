/*
 * Keeps one-liners in a file of fixed-size records, where a record's index is its age: writing
 * appends at the end, and reading takes the tail. Each call opens and closes the store itself, and
 * each store call's result goes through checkFile.
 */
#include "oneliner_store.h"

#include <cstring>

#include "orvo/files.h"

namespace {

constexpr const char* storeName = "oneliners.dat";

// Cuts text longer than the field and writes no terminator, so the returned length is what marks
// the end. N must stay within 255 to fit that byte.
template <std::size_t N>
uint8_t copyField(std::string_view text, char (&field)[N]) {
    std::size_t n = text.size() < N ? text.size() : N;
    std::memcpy(field, text.data(), n);
    return static_cast<uint8_t>(n);
}

bool blank(std::string_view text) {
    for (char c : text)
        if (c != ' ') return false;
    return true;
}

}  // namespace

int newestOneLiners(OneLiner (&out)[shownLines]) {
    orvo::SharedRecords store;
    orvo::checkFile(store.open(storeName, sizeof(OneLiner)), storeName);
    long count = 0;
    orvo::checkFile(store.count(count), storeName);
    // With 23 records and shownLines at 10, first is 13 and records 13 to 22 are read; with 4, all
    // are read from 0.
    long first = count > shownLines ? count - shownLines : 0;
    int n = 0;
    for (long i = first; i < count; ++i) orvo::checkFile(store.read(i, &out[n++]), storeName);
    orvo::checkFile(store.close(), storeName);
    return n;
}

void addOneLiner(std::string_view author, std::string_view line) {
    if (blank(line)) return;
    OneLiner record;
    record.authorLength = copyField(author, record.author);
    record.lineLength = copyField(line, record.line);
    orvo::SharedRecords store;
    orvo::checkFile(store.open(storeName, sizeof(OneLiner)), storeName);
    // The count and the write under one lock: two nodes adding at once each
    // get a record of their own.
    orvo::checkFile(store.lock(), storeName);
    long count = 0;
    orvo::checkFile(store.count(count), storeName);
    // Indexes start at 0, so count is the slot just past the last record.
    orvo::checkFile(store.write(count, &record), storeName);
    orvo::checkFile(store.flush(), storeName);
    orvo::checkFile(store.unlock(), storeName);
    orvo::checkFile(store.close(), storeName);
}
