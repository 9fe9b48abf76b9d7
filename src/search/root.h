// The root searches, the iterative-deepening driver, "go" and the stop rules.
#pragma once

#include "board/position.h"
#include "board/types.h"

struct Worker;

// Each returns 1 after searching and sorting every move, 0 when `stop` cut it short.
template <Colour Us> int rootSearchFirst(Worker& w, int depth, int n, Move* moves, int* scores);
template <Colour Us> int rootSearchNext(Worker& w, int depth, int n, Move* moves, int* scores);
// Depth of the child of root move m (not yet made): extended by one ply at most.
// checkFlag receives whether m gives check.
template <Colour Us> int rootChildDepth(Position& pos, int depth, Move m, int& checkFlag);
// What "go" asks for; -1 for a value not given.
struct GoRequest {
    int depth = -1;
    int wtime = -1, btime = -1, winc = -1, binc = -1, movestogo = -1, movetime = -1;
    int nodes = -1;
    int mate = -1;          // moves to mate
    int infinite = 0, ponder = 0;
    int searchMoveCount = 0;  // 0: every legal root move
    Move searchMoves[MaxMoves];
};

// One thread's whole search of the worker's position: the clock started, the date advanced,
// then iterations under every stop rule (the worker's counters as the caller left them).
template <Colour Us> void iterativeDeepening(Worker& w, const GoRequest& request);

// The whole of "go" from the root position on every thread: limits, search, closing line,
// statistics and the bestmove line.
void runSearch(const Position& root, const GoRequest& request);
// The request turned into the SearchState limits for the side to move (no search is run).
void readGoLimits(Colour turn, const GoRequest& request);
// The driver's rules after iteration `it` over n root moves with their sorted scores;
// 1 when the driver ends now.
int endOfIteration(Worker& w, int it, int n, const int* scores);
// The stop rules applied by the input poll after it has dispatched the waiting lines.
void applyPollStopRules(int elapsed);

// The clock the driver and the search lines read; tests may point it at a fake clock.
extern int (*searchClock)();
