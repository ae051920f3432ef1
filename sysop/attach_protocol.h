// The attach protocol: what the door and a watcher (`orvo --attach`) say to
// each other over the door's Unix-domain socket.
//
// Both ways a message is a type byte, a payload length (two bytes, low byte
// first) and the payload.
//
// Door to watcher:
//   'S' screen   the whole local screen: 25 x 80 cells (character, attribute)
//                row by row, then the cursor (row, column, shown)
//   'C' cells    a run of cells on one row: row, column (from 1), the cells
//   'P' cursor   row, column, shown
//   'G' bell     the local screen rang its bell
//   'E' end      the door has ended; the screen sent before is its last one
//   'X' refused  the door does not take this watcher: the reason as text
// Watcher to door:
//   'H' hello    the protocol version (one byte); first and only once
//   'K' keys     bytes typed on the watcher's terminal, as the terminal sent them
//
// The parsers keep all their state in the struct, so input may split at any
// byte. A message the receiver does not expect ends the conversation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sysop/console.h"

namespace attach {

constexpr uint8_t protocolVersion = 1;

enum MessageType : uint8_t {
    msgScreen = 'S',
    msgCells = 'C',
    msgCursor = 'P',
    msgBell = 'G',
    msgEnd = 'E',
    msgRefused = 'X',
    msgHello = 'H',
    msgKeys = 'K',
};

constexpr std::size_t headerSize = 3;
constexpr std::size_t screenPayload = screenRows * screenColumns * 2 + 3;
constexpr std::size_t maxKeysPayload = 255;

// Frames of one direction: type, length, payload, split anywhere.
template <std::size_t MaxPayload>
struct FrameReader {
    enum class Step : uint8_t { type, lengthLow, lengthHigh, payload };
    enum class Result : uint8_t { more, frame, malformed };

    Step step = Step::type;
    uint8_t type = 0;
    std::size_t length = 0, got = 0;
    uint8_t payload[MaxPayload] = {};

    // Takes one byte. `frame`: type, length and payload hold a whole message
    // (valid until the next byte). `malformed`: a length beyond MaxPayload.
    Result feed(uint8_t byte) {
        switch (step) {
        case Step::type:
            type = byte;
            step = Step::lengthLow;
            return Result::more;
        case Step::lengthLow:
            length = byte;
            step = Step::lengthHigh;
            return Result::more;
        case Step::lengthHigh:
            length |= static_cast<std::size_t>(byte) << 8;
            got = 0;
            if (length > MaxPayload) return Result::malformed;
            step = length == 0 ? Step::type : Step::payload;
            return length == 0 ? Result::frame : Result::more;
        case Step::payload:
            payload[got++] = byte;
            if (got < length) return Result::more;
            step = Step::type;
            return Result::frame;
        }
        return Result::malformed;
    }
};

// What one watcher sent the door, checked. Key bytes are handed to a sink.
class WatcherInput {
public:
    enum class Status : uint8_t { ok, malformed };
    using KeySink = void (*)(void* context, const uint8_t* bytes, std::size_t n);

    // Feeds n bytes; stops at the first fault and reports it (the door then
    // drops this watcher; whatever follows is never read).
    Status feed(const uint8_t* bytes, std::size_t n, KeySink sink, void* context);
    bool greeted() const { return greeted_; }
    // A message has begun and not yet ended.
    bool midMessage() const { return reader_.step != FrameReader<maxKeysPayload>::Step::type; }

private:
    bool accept(KeySink sink, void* context);
    FrameReader<maxKeysPayload> reader_;
    bool greeted_ = false;
    bool failed_ = false;
};

// The local screen as a watcher holds it: the door's messages applied to a
// console model (cells, cursor, bells), and whether the door has ended or
// refused the watcher.
class WatchedScreen {
public:
    enum class Status : uint8_t { ok, ended, refused, malformed };

    Status feed(const uint8_t* bytes, std::size_t n);
    const LocalConsole& screen() const { return screen_; }
    const char* refusal() const { return refusal_; }
    bool ended() const { return status_ == Status::ended; }
    bool hasScreen() const { return hasScreen_; }

private:
    Status apply();
    void setCursor(const uint8_t* p);
    FrameReader<screenPayload> reader_;
    LocalConsole screen_;
    Status status_ = Status::ok;
    bool hasScreen_ = false;
    char refusal_[256] = {};
};

// Writes messages into a caller's buffer; each returns the bytes written, 0
// when the room is too small.
std::size_t writeHello(uint8_t* out, std::size_t room);
std::size_t writeKeys(const uint8_t* keys, std::size_t n, uint8_t* out, std::size_t room);
std::size_t writeSimple(MessageType type, uint8_t* out, std::size_t room);
std::size_t writeRefused(const char* reason, uint8_t* out, std::size_t room);
std::size_t writeScreen(const LocalConsole& screen, uint8_t* out, std::size_t room);

// The door's side of the screen updates: what the watchers were last sent,
// and the messages that bring them to the console as it is now.
class ScreenDiffer {
public:
    // Room a diff may need at most (every cell changed, in runs).
    static constexpr std::size_t maxDiff = screenRows * (headerSize + 2 + screenColumns * 2) + 2 * (headerSize + 3);

    // Whether the console differs from what was sent.
    bool changed(const LocalConsole& now) const;
    // Messages for what changed since the last call (cells in runs, the
    // cursor, a bell); returns their length. The first call, and the first
    // after reset(), gives the whole screen.
    std::size_t diff(const LocalConsole& now, uint8_t* out, std::size_t room);
    void reset() { valid_ = false; }
    bool primed() const { return valid_; }

private:
    Cell sent_[screenRows][screenColumns] = {};
    uint8_t cursor_[3] = {};
    unsigned bells_ = 0;
    uint64_t generation_ = 0;
    bool valid_ = false;
};

// The cursor of a console as the protocol sends it: row, column, shown.
void cursorBytes(const LocalConsole& screen, uint8_t out[3]);

}  // namespace attach
