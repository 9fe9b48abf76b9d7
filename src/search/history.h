// Killer moves, history tables and the draw test by rule.
#pragma once

#include "board/types.h"

constexpr int MaxKillerPly = 256;

extern Move killer1[MaxKillerPly];
extern Move killer2[MaxKillerPly];
extern int historyScore[12][64];
extern int historyTries[12][64];
extern int historyCutoffs[12][64];

void clearHistory();
void updateKillersAndHistory(int depth, Move m, int ply);
void countQuietCutoff(int n, const Move* list);
// 1 if the position is drawn by the fifty-move rule or by repetition.
int isDraw();
