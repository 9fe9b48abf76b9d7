// Attack detection, the castling test and the validity test for stored moves.
#pragma once

#include "board/position.h"

// 1 if a man of colour By attacks square s (whatever stands on s).
template <Colour By> int attackedBy(const Position& pos, Square s);
inline int attackedByWhite(const Position& pos, Square s) { return attackedBy<White>(pos, s); }
inline int attackedByBlack(const Position& pos, Square s) { return attackedBy<Black>(pos, s); }

// Us may castle to the short (or long) side as far as the rook's right, the squares between
// king and rook and the attacks on the king's path go; the king's own right is the caller's.
template <Colour Us, bool Short> inline bool castlingPathFree(const Position& pos) {
    constexpr Colour Them = opposite(Us);
    const int* board = pos.board;
    if constexpr (Short)
        return pos.moved[relative<Us>(H1)] == 0 && board[relative<Us>(F1)] == Empty &&
               board[relative<Us>(G1)] == Empty && !attackedBy<Them>(pos, relative<Us>(E1)) &&
               !attackedBy<Them>(pos, relative<Us>(F1)) && !attackedBy<Them>(pos, relative<Us>(G1));
    else
        return pos.moved[relative<Us>(A1)] == 0 && board[relative<Us>(B1)] == Empty &&
               board[relative<Us>(C1)] == Empty && board[relative<Us>(D1)] == Empty &&
               !attackedBy<Them>(pos, relative<Us>(E1)) && !attackedBy<Them>(pos, relative<Us>(D1)) &&
               !attackedBy<Them>(pos, relative<Us>(C1));
}

// 1 if the stored Move m could have been generated for Us in the given position.
template <Colour Us> int isValidMove(const Position& pos, Move m);
