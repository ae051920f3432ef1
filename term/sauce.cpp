// The end of the art in front of its record.
#include "term/sauce.h"

#include <cstring>

namespace {

constexpr uint8_t ctrlZ = 26;
constexpr size_t commentCountAt = 104;  // in the record
constexpr size_t commentLine = 64;
constexpr size_t commentIdLength = 5;

}  // namespace

size_t artLength(const uint8_t* tail, size_t n) {
    if (n < sauceRecordSize) return n;
    const uint8_t* record = tail + n - sauceRecordSize;
    if (std::memcmp(record, "SAUCE00", 7) != 0) return n;
    size_t end = n - sauceRecordSize;
    // A comment block counts only where its id stands; without it the
    // record's count is taken as wrong and the bytes before are art.
    const size_t comment = commentIdLength + commentLine * record[commentCountAt];
    if (record[commentCountAt] != 0 && end >= comment && std::memcmp(tail + end - comment, "COMNT", 5) == 0)
        end -= comment;
    if (end > 0 && tail[end - 1] == ctrlZ) --end;
    return end;
}
