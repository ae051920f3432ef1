// oneliners.dat: the one-liners of every caller, one fixed-size record each,
// appended under the kit's exclusive lock so nodes never lose or tear each
// other's lines.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int authorMost = 30;
constexpr int lineMost = 60;
constexpr int shownLines = 10;

// The record as it stands in the file: a length byte and the characters of
// the author, then of the line (CP437); unused bytes zero.
struct OneLiner {
    uint8_t authorLength = 0;
    char author[authorMost] = {};
    uint8_t lineLength = 0;
    char line[lineMost] = {};

    std::string_view authorText() const { return {author, authorLength}; }
    std::string_view lineText() const { return {line, lineLength}; }
};
static_assert(sizeof(OneLiner) == 2 + authorMost + lineMost);

// The newest `shownLines` one-liners, oldest first; returns how many.
int newestOneLiners(OneLiner (&out)[shownLines]);

// Appends a one-liner; an empty (or all blank) line stores nothing.
void addOneLiner(std::string_view author, std::string_view line);
