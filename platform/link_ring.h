// ByteRing: a fixed-size byte queue for the link's transmit and receive
// buffers. No allocation; the bytes are taken out in contiguous runs so a
// single write() can send as much as the link takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <size_t N>
class ByteRing {
public:
    size_t size() const { return count_; }
    size_t room() const { return N - count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == N; }
    void clear() { head_ = count_ = 0; }

    // Appends up to n bytes; returns how many fitted. Copied in at most two
    // pieces: up to the end of the storage, then from its start.
    size_t put(const uint8_t* p, size_t n) {
        if (n > room()) n = room();
        const size_t tail = (head_ + count_) % N;
        const size_t first = n < N - tail ? n : N - tail;
        std::memcpy(bytes_.data() + tail, p, first);
        if (n > first) std::memcpy(bytes_.data(), p + first, n - first);
        count_ += n;
        return n;
    }
    // Appends one byte when there is room.
    bool push(uint8_t b) {
        if (count_ == N) return false;
        bytes_[(head_ + count_) % N] = b;
        ++count_;
        return true;
    }
    uint8_t take() {
        const uint8_t b = bytes_[head_];
        head_ = (head_ + 1) % N;
        --count_;
        return b;
    }
    // The run of bytes at the front that lies in one piece.
    const uint8_t* front(size_t& length) const {
        length = count_ < N - head_ ? count_ : N - head_;
        return bytes_.data() + head_;
    }
    // Drained, the ring starts again at the front: the next run out is one
    // piece, and only as much of the storage is touched as it ever held.
    void drop(size_t n) {
        head_ = (head_ + n) % N;
        count_ -= n;
        if (count_ == 0) head_ = 0;
    }

private:
    // Not cleared: no byte is read before it is put, and a ring in static
    // storage (the platform's link) then touches no page it does not use.
    std::array<uint8_t, N> bytes_;
    size_t head_ = 0;
    size_t count_ = 0;
};
