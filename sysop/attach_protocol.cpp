/*
 * Frames screens, keys and endings as messages, and applies such messages at the other end.
 * ScreenDiffer keeps a copy of what it last wrote out and emits only what differs from it, so its
 * output has to reach the receiver whole and in order. WatchedScreen replays those messages onto
 * its own console model, while WatcherInput checks the opposite direction. Both receivers take
 * bytes through a FrameReader and stop for good at their first fault.
 */
#include "sysop/attach_protocol.h"

#include <cstring>

namespace attach {

namespace {

// The length goes low byte first: a screen payload of 4003 bytes (0x0FA3) becomes 0xA3, 0x0F.
// Checking the room is left to the callers.
std::size_t putHeader(MessageType type, std::size_t length, uint8_t* out) {
    out[0] = type;
    out[1] = static_cast<uint8_t>(length & 0xFF);
    out[2] = static_cast<uint8_t>(length >> 8);
    return headerSize;
}

// Gaps of unchanged cells shorter than this are sent along: a new run costs
// more than the cells.
constexpr int joinGap = 3;

}  // namespace

void cursorBytes(const LocalConsole& screen, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(screen.cursorRow());
    out[1] = static_cast<uint8_t>(screen.cursorColumn());
    out[2] = screen.cursorShown() ? 1 : 0;
}

std::size_t writeHello(uint8_t* out, std::size_t room) {
    if (room < headerSize + 1) return 0;
    putHeader(msgHello, 1, out);
    out[headerSize] = protocolVersion;
    return headerSize + 1;
}

// No keys make no message. More than maxKeysPayload are turned down, not cut, as the receiving
// FrameReader calls such a length malformed; sendKeys() splits longer input first.
std::size_t writeKeys(const uint8_t* keys, std::size_t n, uint8_t* out, std::size_t room) {
    if (n == 0 || n > maxKeysPayload || room < headerSize + n) return 0;
    putHeader(msgKeys, n, out);
    std::memcpy(out + headerSize, keys, n);
    return headerSize + n;
}

std::size_t writeSimple(MessageType type, uint8_t* out, std::size_t room) {
    if (room < headerSize) return 0;
    return putHeader(type, 0, out);
}

std::size_t writeRefused(const char* reason, uint8_t* out, std::size_t room) {
    std::size_t n = std::strlen(reason);
    if (n > 255) n = 255;
    if (room < headerSize + n) return 0;
    putHeader(msgRefused, n, out);
    std::memcpy(out + headerSize, reason, n);
    return headerSize + n;
}

std::size_t writeScreen(const LocalConsole& screen, uint8_t* out, std::size_t room) {
    if (room < headerSize + screenPayload) return 0;
    std::size_t k = putHeader(msgScreen, screenPayload, out);
    for (int r = 0; r < screenRows; ++r)
        for (int c = 0; c < screenColumns; ++c) {
            out[k++] = screen.cells[r][c].ch;
            out[k++] = screen.cells[r][c].attr;
        }
    cursorBytes(screen, out + k);
    return k + 3;
}

// --- the door's side ----------------------------------------------------

bool ScreenDiffer::changed(const LocalConsole& now) const {
    return !valid_ || now.generation != generation_ || now.bellCount != bells_;
}

// Records cells, cursor, bells and generation as sent while it writes, so a result the caller
// drops leaves the receiver behind until reset() forces a whole screen. A result of 0 means too
// little room or nothing to send.
std::size_t ScreenDiffer::diff(const LocalConsole& now, uint8_t* out, std::size_t room) {
    std::size_t k = 0;
    if (!valid_) {
        k = writeScreen(now, out, room);
        // Nothing has been recorded yet and valid_ stays false, so the next call tries the whole
        // screen again.
        if (k == 0) return 0;
        std::memcpy(sent_, now.cells, sizeof sent_);
        cursorBytes(now, cursor_);
        bells_ = now.bellCount;
        generation_ = now.generation;
        valid_ = true;
        return k;
    }
    // Checked once for the worst case, so the writes below need no checks of their own; a smaller
    // buffer gets 0 even for a one-cell change.
    if (room < maxDiff) return 0;
    if (now.generation != generation_) {
        for (int r = 0; r < screenRows; ++r) {
            int c = 0;
            while (c < screenColumns) {
                auto differs = [&](int col) {
                    return now.cells[r][col].ch != sent_[r][col].ch || now.cells[r][col].attr != sent_[r][col].attr;
                };
                if (!differs(c)) {
                    ++c;
                    continue;
                }
                // A run from c to its last changed cell, gaps shorter than joinGap taken along.
                int end = c + 1, last = c;
                // With columns 5 and 8 changed, the gap of two costs 4 bytes and is joined, since
                // a new run costs 5 (header, row, column). With 5 and 9 the gap of three would
                // cost 6, so the scan stops before 9 and another run picks it up. A split thus
                // never makes a row longer than maxDiff allows.
                while (end < screenColumns && end - last <= joinGap) {
                    if (differs(end)) last = end;
                    ++end;
                }
                int count = last - c + 1;
                putHeader(msgCells, 2 + 2 * static_cast<std::size_t>(count), out + k);
                k += headerSize;
                out[k++] = static_cast<uint8_t>(r + 1);
                out[k++] = static_cast<uint8_t>(c + 1);
                for (int i = c; i <= last; ++i) {
                    out[k++] = now.cells[r][i].ch;
                    out[k++] = now.cells[r][i].attr;
                    sent_[r][i] = now.cells[r][i];
                }
                c = last + 1;
            }
        }
        uint8_t cursor[3];
        cursorBytes(now, cursor);
        if (std::memcmp(cursor, cursor_, 3) != 0) {
            k += putHeader(msgCursor, 3, out + k);
            std::memcpy(out + k, cursor, 3);
            std::memcpy(cursor_, cursor, 3);
            k += 3;
        }
        generation_ = now.generation;
    }
    // Several rings since the last call make one message.
    if (now.bellCount != bells_) {
        bells_ = now.bellCount;
        k += putHeader(msgBell, 0, out + k);
    }
    return k;
}

// The payload holds only until the reader's next byte, so each frame is accepted before the loop
// goes on. Once failed_ is set, later calls read nothing and report malformed again.
WatcherInput::Status WatcherInput::feed(const uint8_t* bytes, std::size_t n, KeySink sink, void* context) {
    for (std::size_t i = 0; i < n && !failed_; ++i) {
        switch (reader_.feed(bytes[i])) {
        case FrameReader<maxKeysPayload>::Result::more: break;
        case FrameReader<maxKeysPayload>::Result::frame:
            if (!accept(sink, context)) failed_ = true;
            break;
        case FrameReader<maxKeysPayload>::Result::malformed: failed_ = true; break;
        }
    }
    return failed_ ? Status::malformed : Status::ok;
}

// Returns false for a second hello, another version, keys before the hello or a type this side
// does not take. An empty keys message passes without a call to the sink.
bool WatcherInput::accept(KeySink sink, void* context) {
    switch (reader_.type) {
    case msgHello:
        if (greeted_ || reader_.length != 1 || reader_.payload[0] != protocolVersion) return false;
        greeted_ = true;
        return true;
    case msgKeys:
        if (!greeted_) return false;
        if (reader_.length > 0 && sink) sink(context, reader_.payload, reader_.length);
        return true;
    default: return false;
    }
}

// --- the watcher's side ---------------------------------------------------

void WatchedScreen::setCursor(const uint8_t* p) {
    // A cursor outside the screen is pulled to the nearest edge, (0, 90) to row 1, column 80,
    // whereas a run of cells outside it ends the conversation in apply().
    int row = p[0] < 1 ? 1 : p[0] > screenRows ? screenRows : p[0];
    int col = p[1] < 1 ? 1 : p[1] > screenColumns ? screenColumns : p[1];
    screen_.curY = row;
    screen_.curX = col;
    screen_.cursorShape = p[2] ? 0x0607 : LocalConsole::cursorHiddenBit;
}

WatchedScreen::Status WatchedScreen::feed(const uint8_t* bytes, std::size_t n) {
    // The first status other than ok sticks, so bytes behind an end or a refusal are dropped, even
    // within the same call.
    for (std::size_t i = 0; i < n && status_ == Status::ok; ++i) {
        switch (reader_.feed(bytes[i])) {
        case FrameReader<screenPayload>::Result::more: break;
        case FrameReader<screenPayload>::Result::frame: status_ = apply(); break;
        case FrameReader<screenPayload>::Result::malformed: status_ = Status::malformed; break;
        }
    }
    return status_;
}

WatchedScreen::Status WatchedScreen::apply() {
    const uint8_t* p = reader_.payload;
    const std::size_t n = reader_.length;
    switch (reader_.type) {
    case msgScreen:
        if (n != screenPayload) return Status::malformed;
        for (int r = 0; r < screenRows; ++r)
            for (int c = 0; c < screenColumns; ++c) {
                screen_.cells[r][c].ch = *p++;
                screen_.cells[r][c].attr = *p++;
            }
        setCursor(p);
        hasScreen_ = true;
        break;
    case msgCells: {
        if (n < 4 || n % 2 != 0) return Status::malformed;
        int row = p[0], col = p[1];
        int count = static_cast<int>((n - 2) / 2);
        // Keeps the writes below inside the row: three cells (a payload of 8 bytes) fit from
        // column 78, as 78 + 3 - 1 is 80, but not from 79.
        if (row < 1 || row > screenRows || col < 1 || col + count - 1 > screenColumns) return Status::malformed;
        for (int i = 0; i < count; ++i) {
            screen_.cells[row - 1][col - 1 + i].ch = p[2 + 2 * i];
            screen_.cells[row - 1][col - 1 + i].attr = p[3 + 2 * i];
        }
        break;
    }
    case msgCursor:
        if (n != 3) return Status::malformed;
        setCursor(p);
        break;
    case msgBell:
        if (n != 0) return Status::malformed;
        ++screen_.bellCount;
        break;
    case msgEnd:
        if (n != 0) return Status::malformed;
        return Status::ended;
    case msgRefused:
    {
        // Shown on the watcher's terminal: plain printable text only.
        std::size_t k = n < sizeof refusal_ - 1 ? n : sizeof refusal_ - 1;
        for (std::size_t i = 0; i < k; ++i) refusal_[i] = (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
        refusal_[k] = '\0';
        return Status::refused;
    }
    default: return Status::malformed;
    }
    ++screen_.generation;
    return Status::ok;
}

}  // namespace attach
