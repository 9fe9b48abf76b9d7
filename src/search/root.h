// The root search, the iterative-deepening driver and the whole of "go".
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "search/limits.h"

struct Worker;
struct ThreadPool;
struct SearchShared;

// Searches the root moves first .. count - 1 at depth and sorts them, best first; their best
// move and score go to w.bestMove and w.bestScore while the pass runs from the first move.
// exact: every move on the full window, each keyed by its score (a first iteration); else the
// first move on the full window and the others proved worse on a null window, searched again
// when they fail high, keyed only when they raise the best score. Only a pass from the first
// move sets the driver's signals and prints PV lines. False when `stop` cut it short.
template <Colour Us> bool searchRoot(Worker& w, int depth, RootMoves& list, int first, bool exact);
// Depth of the child of root move m (not yet made): extended by one ply at most.
// checkFlag receives whether m gives check.
template <Colour Us> int rootChildDepth(Position& pos, int depth, Move m, bool& checkFlag);

// Before any helper starts: the signals, the root move list, the limits of the request
// (settleLimits), the clock, the table's date, and the root position with cleared history and
// counters in the workers that search it. Returns how many do: thread 0 alone for the bench
// and weakened play, else every thread.
int beginSearch(ThreadPool& pool, SearchShared& shared, const Position& root, const GoRequest& request);
// One worker's iterations over the shared root list: thread 0 under every stop rule, with
// its lines; a helper silently, on its own pattern of depths, until thread 0 stops it.
template <Colour Us> void deepen(Worker& w);
// The whole of "go" (and of each bench search) from the root position: limits, search,
// closing line, statistics and the answer, said or held (answerSearch).
void runSearch(ThreadPool& pool, SearchShared& shared, const Position& root, const GoRequest& request);
