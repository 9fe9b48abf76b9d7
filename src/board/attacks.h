// Attack detection, check and pins, the castling test and the validity test for stored moves.
#pragma once

#include "board/position.h"

// 1 if a man of colour By attacks square s (whatever stands on s), with the lines blocked by
// the men of occupied (pos.occupied, or less when men are lifted).
template <Colour By> int attackedBy(const Position& pos, Square s, uint64_t occupied);
template <Colour By> inline int attackedBy(const Position& pos, Square s) { return attackedBy<By>(pos, s, pos.occupied); }
inline int attackedByWhite(const Position& pos, Square s) { return attackedBy<White>(pos, s); }
inline int attackedByBlack(const Position& pos, Square s) { return attackedBy<Black>(pos, s); }

// Us's king against the enemy's men: whether it stands in check, and Us's men pinned against
// it (squareBit of each: the one man between the king and an enemy slider moving along that
// line), from one pass over the sliders.
struct KingLines {
    bool check;
    uint64_t pinned;
};
template <Colour Us> KingLines kingLines(const Position& pos);

// Us may castle to Side as far as the rook's right, the squares both men cross and the attacks
// on the king's path go; the king's own right is the caller's. The path is tested with king
// and rook lifted: a rook on b1 hides an enemy rook on a1 from c1 only until it moves.
template <Colour Us, CastlingSide Side> inline bool castlingPathFree(const Position& pos) {
    constexpr Colour Them = opposite(Us);
    constexpr Square KingTo = relative<Us>(Side == ShortSide ? G1 : C1);
    const CastlingRight& right = pos.castling[colourIndex(Us)][Side];
    if (pos.moved[right.rook] != 0 || (pos.occupied & right.between) != 0) return false;
    const Square king = pos.castlingKing[colourIndex(Us)];
    const uint64_t lifted = pos.occupied & ~(squareBit(king) | squareBit(right.rook));
    const int step = KingTo >= king ? 1 : -1;
    for (Square s = king;; s += step) {
        if (attackedBy<Them>(pos, s, lifted)) return false;
        if (s == KingTo) return true;
    }
}

// 1 if the stored Move m could have been generated for Us in the given position.
template <Colour Us> int isValidMove(const Position& pos, Move m);
