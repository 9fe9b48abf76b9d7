// "go" as the search reads it, the limits it gives for the side to move, and the rules that
// end a search: between iterations and at thread 0's polls.
#pragma once

#include "board/types.h"
#include "search/shared.h"

struct Worker;

// What "go" asks for; -1 for a value not given.
struct GoRequest {
    int depth = -1;
    int wtime = -1, btime = -1, winc = -1, binc = -1, movestogo = -1, movetime = -1;
    int nodes = -1;
    int mate = -1;            // moves to mate
    bool infinite = false, ponder = false;
    int searchMoveCount = 0;  // 0: every legal root move
    Move searchMoves[MaxMoves];
};

// The request turned into shared.limits for the side to move, and the ponder flag of a search
// that waits for "stop" or "ponderhit" (no search is run).
void readGoLimits(SearchShared& shared, Colour turn, const GoRequest& request);
// Thread 0's rules after iteration `it` over the root moves' sorted scores (count n);
// true when the driver ends now.
bool endOfIteration(Worker& w, int it, int n, const int* scores);
// The rules that may end an iteration in its middle, with the elapsed time of the poll.
void applyPollStopRules(Worker& w, int elapsed);
// Thread 0's poll: the waiting command lines dispatched, then the poll-time rules.
void pollAndCheckLimits(Worker& w);
