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

// The parameters of a "go" command; -1 (0 for the two flags) where it gave none.
struct GoRequest {
    int infinite = 0;
    int ponder = 0;
    int depth = -1;
    int wtime = -1;
    int btime = -1;
    int winc = -1;
    int binc = -1;
    int movestogo = -1;
    int movetime = -1;
};
// The request turned into the SearchState limits (no search is run).
void setGoLimits(const GoRequest& go);
// A search under the request: limits, search, statistics and the bestmove line.
void runGo(const GoRequest& go);
// The driver's rules after iteration `it` over n root moves with their sorted scores;
// 1 when the driver ends now.
int endOfIteration(int it, int n, const int* scores);
// The stop rules applied by the input poll after it has dispatched the waiting lines.
void applyPollStopRules(int elapsed);

// The clock the driver and the search lines read; tests may point it at a fake clock.
extern int (*searchClock)();
