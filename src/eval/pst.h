// Square and rank tables of the evaluation. White's halves are constants; Black's are
// White's turned over (relative<Black>, row ^ 15), filled once by initEvalTables.
#pragma once

#include "board/types.h"

// 256 entries by Square, zero off the board. Values are "good for the owner" in both halves.
struct SquareTable {
    int v[256];
    constexpr int operator[](int s) const { return v[s]; }
    constexpr int& operator[](int s) { return v[s]; }
};

// [colourIndex][square]
extern SquareTable pstPawnMg[2];
extern SquareTable pstKnightMg[2];
extern SquareTable pstKnightEg[2];
extern SquareTable pstBishopMg[2];
extern SquareTable pstBishopEg[2];
extern SquareTable pstRookMg[2];
extern SquareTable pstQueenMg[2];
extern SquareTable pstQueenEg[2];
extern SquareTable pstKingMg[2];
extern SquareTable pstKingEg[2];
extern SquareTable passedBonusMg[2];
extern SquareTable passerScale[2];  // 256ths of the endgame passed-pawn term
extern SquareTable candidateBonusMg[2];
extern SquareTable candidateBonusEg[2];

// [colourIndex][rank row]: by the row of the nearest own pawn in front of the king on a file,
// and by the row of the most advanced enemy pawn on it.
extern int shelterPenalty[2][16];
extern int stormPenalty[2][16];

// King-attack multiplier by the number of attackers (both colours).
extern const int attackScale[16];
