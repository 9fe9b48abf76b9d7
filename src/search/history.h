// Killer moves, history tables and the draw test by rule.
#pragma once

#include "board/position.h"
#include "board/types.h"

constexpr int MaxKillerPly = 256;

// The move-ordering memory of one searching thread.
struct History {
    Move killer1[MaxKillerPly];
    Move killer2[MaxKillerPly];
    int score[12][64];
    int tries[12][64];
    int cutoffs[12][64];
};

// The slot of a quiet move, not yet made, in one of the history tables: the man on its
// from-square and its destination.
inline int& historySlot(const Position& pos, int (*table)[64], Move m) {
    return table[pieceIndex[pos.board[moveFrom(m)]]][square64[moveTo(m)]];
}

void clearHistory(History& h);
void updateKillersAndHistory(History& h, const Position& pos, int depth, Move m, int ply);
void countQuietCutoff(History& h, const Position& pos, int n, const Move* list);
// 1 if the position is drawn by the fifty-move rule or by repetition.
int isDraw(const Position& pos);
// 1 if some position since the last capture or pawn move, the current one included, stood
// on the board before in that stretch.
int repeatedSinceZeroing(const Position& pos);
