// The record drawing programs append to art: Ctrl-Z, an optional comment
// block ("COMNT" and 64 bytes a line), then 128 bytes starting "SAUCE00".
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t sauceRecordSize = 128;
// The most a record and its comment block take: 255 lines of comment.
constexpr size_t sauceMost = sauceRecordSize + 5 + 255 * 64;

// How many of the last n bytes of a file are art to show: all of them unless
// they end in the record, else those before it, its comment block and the
// Ctrl-Z in front of them. tail holds the whole file when it is shorter than
// sauceMost + 1 bytes, else at least its last sauceMost + 1.
size_t artLength(const uint8_t* tail, size_t n);
