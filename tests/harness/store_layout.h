// The message store's record as bytes on the disk, written out here from
// the file layout rather than taken from the program's own struct, so a test
// that reads or builds orvo.dat catches a struct that drifts from the layout.
#pragma once

#include <cstddef>
#include <string>

namespace storeLayout {

constexpr std::size_t recordSize = 4353;
constexpr std::size_t fieldSize = 256;  // a length byte and 255 bytes
constexpr std::size_t authorOffset = 1280;
constexpr std::size_t topOffset = 1536;
constexpr std::size_t bottomOffset = 2816;
constexpr std::size_t pathOffset = 4096;
constexpr std::size_t reservedOffset = 4352;

// Message line n (1 to 5), top line n, bottom line n.
constexpr std::size_t lineOffset(int n) { return fieldSize * static_cast<std::size_t>(n - 1); }
constexpr std::size_t topLineOffset(int n) { return topOffset + fieldSize * static_cast<std::size_t>(n - 1); }
constexpr std::size_t bottomLineOffset(int n) {
    return bottomOffset + fieldSize * static_cast<std::size_t>(n - 1);
}

// The text of the field at offset: its length byte, then that many bytes.
inline std::string field(const std::string& record, std::size_t offset) {
    return record.substr(offset + 1, static_cast<unsigned char>(record[offset]));
}

// Stores text in the field at offset; the bytes behind it stay as they were.
inline void put(std::string& record, std::size_t offset, const std::string& text) {
    record[offset] = static_cast<char>(text.size());
    record.replace(offset + 1, text.size(), text);
}

// An all-zero record.
inline std::string emptyRecord() { return std::string(recordSize, '\0'); }

}  // namespace storeLayout
