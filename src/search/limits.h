// "go" as the search reads it, the limits it gives for the side to move, and the rules that
// end a search: between iterations and at thread 0's polls.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "board/types.h"
#include "search/shared.h"

struct Worker;

// A value "go" did not give (a given one is never this low).
constexpr int NotGiven = INT_MIN;
constexpr bool given(int value) { return value != NotGiven; }

// What "go" asks for, each value NotGiven when absent.
struct GoRequest {
    int depth = NotGiven;
    int wtime = NotGiven, btime = NotGiven, winc = NotGiven, binc = NotGiven, movestogo = NotGiven, movetime = NotGiven;
    int nodes = NotGiven;
    int mate = NotGiven;      // moves to mate
    bool infinite = false, ponder = false;
    int searchMoveCount = 0;  // 0: every legal root move
    Move searchMoves[MaxMoves];
    bool searchMovesAsked = false;  // the line had "searchmoves", legal moves after it or not
    int depthCap = 0;               // a harness's bound on the depth of every search, 0 none
    bool bench = false;             // the bench's search (SearchLimits::bench)
};

// Every limit of a search, settled here and nowhere else, once the root moves are known
// (shared.root): values no search can keep, read the way clients mean them and each said in
// an info string; a bare "go" searched until "stop"; the harness's depth cap; the clocks
// (readGoLimits); a short look at a lone legal move under a clock; and a weakened search's
// plan with its budget and think time.
void settleLimits(SearchShared& shared, Colour turn, GoRequest request);

// The request turned into shared.limits for the side to move, and the hold of a search
// whose answer waits for "stop" or "ponderhit" (no search is run). A negative clock or move time counts
// as 0: the search answers at once.
void readGoLimits(SearchShared& shared, Colour turn, const GoRequest& request);
// The most a move may take of a clock with `left` ms (the transport overhead already off), an
// increment of inc and a soft time of target: a fifth of the clock and the increment, but no
// more than a quarter of the clock in all (the increment comes only after the move, and a loaded
// machine stops a search late), and five soft times; so that no single move, however the search
// goes, spends what later moves need.
constexpr int64_t hardTimeCap(int64_t left, int64_t inc, int64_t target) {
    return std::min(left / 5 + std::min(inc, left / 20), 5 * target);
}
// Sudden death (no increment beyond the overhead, no moves to go): the moves to go are this
// many times the option's.
constexpr int SuddenDeathFactor = 2;
// A clock search: one that the own side's clock limits rather than a move time (the
// one-root-move rule stops only these early).
constexpr bool clockSearch(const GoRequest& r, Colour turn) {
    return !given(r.movetime) && given(turn == White ? r.wtime : r.btime);
}
// Thread 0's rules after iteration `it` over the root moves sorted by their keys (count n);
// true when the driver ends now.
bool endOfIteration(Worker& w, int it, int n, const RootMove* moves);
// The rules that may end an iteration in its middle, with the elapsed time of the poll.
void applyPollStopRules(Worker& w, int elapsed);
// Thread 0's poll: the waiting command lines read, then the poll-time rules.
void pollAndCheckLimits(Worker& w);
