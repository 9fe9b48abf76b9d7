// Killer moves, history tables and the draw test by rule.
#pragma once

#include "board/position.h"
#include "board/types.h"

constexpr int MaxKillerPly = 256;

extern Move killer1[MaxKillerPly];
extern Move killer2[MaxKillerPly];
extern int historyScore[12][64];
extern int historyTries[12][64];
extern int historyCutoffs[12][64];

// The slot of a quiet move, not yet made, in one of the history tables: the man on its
// from-square and its destination.
inline int& historySlot(const Position& pos, int (*table)[64], Move m) {
    return table[pieceIndex[pos.board[moveFrom(m)]]][square64[moveTo(m)]];
}

void clearHistory();
void updateKillersAndHistory(const Position& pos, int depth, Move m, int ply);
void countQuietCutoff(const Position& pos, int n, const Move* list);
// 1 if the position is drawn by the fifty-move rule or by repetition.
int isDraw(const Position& pos);
