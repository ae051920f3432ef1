// PathText: a text as long as a path on this system may be (a folder a
// board names for its drop files), with the face of ShortString so the
// door's texts and it mix. Nothing here allocates.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "support/short_string.h"

struct PathText {
    static constexpr std::size_t capacity = PATH_MAX - 1;

    std::size_t len = 0;
    char data[capacity + 1] = {};
    bool cut = false;  // the last assignment or append did not fit

    PathText() = default;
    PathText(std::string_view s) { assign(s.data(), s.size()); }
    PathText(const char* s) { assign(s, s ? std::strlen(s) : 0); }
    template <int N>
    PathText(const ShortString<N>& s) { assign(s.chars(), s.len); }

    PathText& operator=(std::string_view s) { assign(s.data(), s.size()); return *this; }
    PathText& operator=(const char* s) { assign(s, s ? std::strlen(s) : 0); return *this; }
    template <int N>
    PathText& operator=(const ShortString<N>& s) { assign(s.chars(), s.len); return *this; }

    void assign(const char* s, std::size_t n) {
        cut = n > capacity;
        if (cut) n = capacity;
        if (n) std::memmove(data, s, n);
        len = n;
        data[len] = 0;
    }
    void append(char c) {
        if (len == capacity) { cut = true; return; }
        data[len++] = c;
        data[len] = 0;
    }
    PathText& operator+=(char c) { append(c); return *this; }

    std::size_t length() const { return len; }
    bool empty() const { return len == 0; }
    const char* chars() const { return data; }
    std::string_view view() const { return {data, len}; }
    operator std::string_view() const { return view(); }
    // Positions count from 1, as in the texts' descriptions.
    uint8_t at(std::size_t pos) const { return static_cast<uint8_t>(data[pos - 1]); }
};

inline bool operator==(const PathText& a, std::string_view b) { return a.view() == b; }
inline bool operator==(const PathText& a, const char* b) { return a.view() == std::string_view(b); }
template <int N>
bool operator==(const PathText& a, const ShortString<N>& b) { return a.view() == b.view(); }
