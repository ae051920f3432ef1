// The store behind the local screen's backlog (sysop/local_screen.h,
// `deferLocalBlock`): what the local screen is to draw, in order. A piece is
// bytes held here, a stretch of the source the output came from (a file the
// door shows: read again from it when drawn, so a long file costs no copy
// and no memory), or the console's attribute set at that point. Only a
// store: the local screen draws what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

// What the store holds at most: bytes of its own, and pieces.
constexpr size_t localBacklogBytes = size_t{1} << 20;
constexpr size_t localBacklogPieces = size_t{1} << 16;

namespace localBacklog {

enum class Kind : uint8_t { bytes, source, attribute };

// One piece: `n` bytes (held, from `at` in the store) or a stretch of the
// source (`n` bytes from `at`), or an attribute to set. An attribute set
// right after bytes or a stretch rides on that piece (`attrAfter`), and one
// set right after another takes its place: art with a pipe code every few
// bytes holds one piece for each, not two.
struct Piece {
    Kind kind;
    uint8_t attr;
    bool attrAfter;  // bytes and stretches: `attr` is set once they are drawn
    uint32_t n;
    uint64_t at;
};

extern size_t heldPieces;
extern Piece pieces[localBacklogPieces];

inline bool held() { return heldPieces != 0; }
// False, holding nothing, when there is no room.
bool holdBytes(const uint8_t* bytes, size_t n);
inline bool holdSource(uint64_t at, size_t n) {
    if (n == 0) return true;
    if (n > UINT32_MAX) return false;
    if (heldPieces != 0) {  // one that follows on from the last grows it
        Piece& p = pieces[heldPieces - 1];
        if (p.kind == Kind::source && !p.attrAfter && p.at + p.n == at && p.n <= UINT32_MAX - n) {
            p.n += static_cast<uint32_t>(n);
            return true;
        }
    }
    if (heldPieces == localBacklogPieces) return false;
    pieces[heldPieces++] = Piece{Kind::source, 0, false, static_cast<uint32_t>(n), at};
    return true;
}
// An attribute always has room: it rides on the last piece, or is the
// first.
inline void holdAttribute(uint8_t attr) {
    if (heldPieces == 0) {
        pieces[heldPieces++] = Piece{Kind::attribute, attr, false, 0, 0};
        return;
    }
    Piece& p = pieces[heldPieces - 1];
    p.attr = attr;
    if (p.kind != Kind::attribute) p.attrAfter = true;
}

// The bytes of a piece of the `bytes` kind.
const uint8_t* bytesOf(const Piece& piece);
using PieceVisitor = void (*)(const Piece& piece);
// Hands every piece held to `visit` in order and empties the store; the
// visitor holds nothing meanwhile.
void takeAll(PieceVisitor visit);

}  // namespace localBacklog
