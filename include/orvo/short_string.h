// ShortString: the length-prefixed text every part of the kit uses, and the
// fixed-size text of record files.
//
// A ShortString<N> holds at most N bytes (1 <= N <= 255). Assignment keeps the
// first N bytes of the source. The in-memory layout is the file layout: one
// length byte followed by N bytes of which the first `len` are the text, so
// records such as the message store can be read and written as they stand.
// Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvo {

template <int N>
struct ShortString {
    static_assert(N >= 1 && N <= 255, "ShortString capacity is 1..255");
    static constexpr int capacity = N;

    uint8_t len = 0;
    uint8_t data[N];  // only the first len bytes carry meaning

    ShortString() = default;
    // Copies carry the text only: the bytes behind the text of the target
    // stay as they were, as a record field keeps them when it is assigned.
    ShortString(const ShortString& other) { assign(other.chars(), other.len); }
    ShortString& operator=(const ShortString& other) {
        if (this != &other) assign(other.chars(), other.len);
        return *this;
    }
    ShortString(const char* s) { assign(s, s ? std::strlen(s) : 0); }
    ShortString(std::string_view s) { assign(s.data(), s.size()); }
    template <int M>
    ShortString(const ShortString<M>& other) { assign(other.chars(), other.len); }

    ShortString& operator=(const char* s) { assign(s, s ? std::strlen(s) : 0); return *this; }
    ShortString& operator=(std::string_view s) { assign(s.data(), s.size()); return *this; }
    template <int M>
    ShortString& operator=(const ShortString<M>& other) {
        assign(other.chars(), other.len);
        return *this;
    }

    // Keeps the first N bytes; the bytes behind the new text are left as they were.
    void assign(const char* s, std::size_t n) {
        if (n > static_cast<std::size_t>(N)) n = N;
        if (n) std::memmove(data, s, n);
        len = static_cast<uint8_t>(n);
    }

    int length() const { return len; }
    bool empty() const { return len == 0; }
    const char* chars() const { return reinterpret_cast<const char*>(data); }
    std::string_view view() const { return std::string_view(chars(), len); }

    // Positions count from 1, as in the texts' descriptions.
    uint8_t at(int pos) const { return data[pos - 1]; }

    // Appends what fits; the rest is dropped.
    void append(const char* s, std::size_t n) {
        std::size_t room = static_cast<std::size_t>(N - len);
        if (n > room) n = room;
        if (n) std::memmove(data + len, s, n);
        len = static_cast<uint8_t>(len + n);
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void append(char c) { append(&c, 1); }
    template <int M>
    void append(const ShortString<M>& s) { append(s.chars(), s.len); }

    template <int M>
    ShortString& operator+=(const ShortString<M>& s) { append(s); return *this; }
    ShortString& operator+=(std::string_view s) { append(s); return *this; }
    ShortString& operator+=(const char* s) { append(std::string_view(s)); return *this; }
    ShortString& operator+=(char c) { append(c); return *this; }

    // Keeps the first n bytes.
    void truncate(int n) {
        if (n < len) len = static_cast<uint8_t>(n < 0 ? 0 : n);
    }
};

static_assert(sizeof(ShortString<255>) == 256, "ShortString<255> is stored as 256 bytes");

// The general text: capacity 255.
using Text = ShortString<255>;

template <int A, int B>
bool operator==(const ShortString<A>& a, const ShortString<B>& b) { return a.view() == b.view(); }
template <int A>
bool operator==(const ShortString<A>& a, std::string_view b) { return a.view() == b; }
template <int A>
bool operator==(const ShortString<A>& a, const char* b) { return a.view() == std::string_view(b); }

// Concatenation gives a Text of at most 255 bytes.
template <int A, int B>
Text operator+(const ShortString<A>& a, const ShortString<B>& b) { Text t(a); t.append(b); return t; }
template <int A>
Text operator+(const ShortString<A>& a, std::string_view b) { Text t(a); t.append(b); return t; }
template <int A>
Text operator+(const ShortString<A>& a, const char* b) { Text t(a); t.append(std::string_view(b)); return t; }
template <int A>
Text operator+(const ShortString<A>& a, char b) { Text t(a); t.append(b); return t; }
template <int A>
Text operator+(std::string_view a, const ShortString<A>& b) { Text t(a); t.append(b); return t; }
template <int A>
Text operator+(const char* a, const ShortString<A>& b) { Text t(a); t.append(b); return t; }

}  // namespace orvo
