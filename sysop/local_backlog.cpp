// The store in two static arrays, the pieces and the bytes held: static, not
// on the heap, so nothing is allocated while the door runs and only the
// pages a display fills are ever touched. Pieces of one kind that follow on
// from each other are one piece.
#include "sysop/local_backlog.h"

#include <cstring>

namespace localBacklog {

size_t heldPieces = 0;
Piece pieces[localBacklogPieces];

namespace {

uint8_t store[localBacklogBytes];
size_t storeUsed = 0;

// The last piece when it is of this kind and nothing rides on it, to grow.
Piece* last(Kind kind) {
    if (heldPieces == 0) return nullptr;
    Piece& p = pieces[heldPieces - 1];
    return p.kind == kind && !p.attrAfter ? &p : nullptr;
}

}  // namespace

bool holdBytes(const uint8_t* bytes, size_t n) {
    if (n == 0) return true;
    if (localBacklogBytes - storeUsed < n || n > UINT32_MAX) return false;
    Piece* p = last(Kind::bytes);
    if (p == nullptr || p->n > UINT32_MAX - n) {
        if (heldPieces == localBacklogPieces) return false;
        pieces[heldPieces++] = Piece{Kind::bytes, 0, false, 0, storeUsed};
        p = &pieces[heldPieces - 1];
    }
    std::memcpy(store + storeUsed, bytes, n);
    storeUsed += n;
    p->n += static_cast<uint32_t>(n);
    return true;
}

const uint8_t* bytesOf(const Piece& piece) { return store + piece.at; }

void takeAll(PieceVisitor visit) {
    const size_t n = heldPieces;
    heldPieces = 0;
    storeUsed = 0;
    for (size_t i = 0; i < n; ++i) visit(pieces[i]);
}

}  // namespace localBacklog
