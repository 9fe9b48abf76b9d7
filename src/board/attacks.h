// Attack detection and the validity test for stored moves.
#pragma once

#include "board/position.h"

// 1 if a man of colour By attacks square s (whatever stands on s).
template <Colour By> int attackedBy(Square s);
inline int attackedByWhite(Square s) { return attackedBy<White>(s); }
inline int attackedByBlack(Square s) { return attackedBy<Black>(s); }

// 1 if the stored Move m could have been generated for Us in the current position.
template <Colour Us> int isValidMove(Move m);
