// The root searches, the iterative-deepening driver, "go" and the stop rules.
#pragma once

#include "board/types.h"

// Each returns 1 after searching and sorting every move, 0 when `stop` cut it short.
template <Colour Us> int rootSearchFirst(int depth, int n, Move* moves, int* scores);
template <Colour Us> int rootSearchNext(int depth, int n, Move* moves, int* scores);
// Depth of the child of root move m (not yet made): extended by one ply at most.
// checkFlag receives whether m gives check.
template <Colour Us> int rootChildDepth(int depth, Move m, int& checkFlag);
template <Colour Us> void iterativeDeepening();

// Handler of "go": limits, search, statistics and the bestmove line.
void goCommand(int n, const char (*tokens)[64]);
// The "go" parameters turned into the SearchState limits (no search is run).
void readGoLimits(int n, const char (*tokens)[64]);
// The driver's rules after iteration `it` over n root moves with their sorted scores;
// 1 when the driver ends now.
int endOfIteration(int it, int n, const int* scores);
// The stop rules applied by the input poll after it has dispatched the waiting lines.
void applyPollStopRules(int elapsed);

// The clock the driver and the search lines read; tests may point it at a fake clock.
extern int (*searchClock)();
