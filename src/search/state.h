// The one record through which commands, poller, driver and searches coordinate.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"

struct SearchState {
    int uciMode;        // 1 once "uci" arrived
    int movesOption;    // "Moves": default moves to go, 20..30
    int startTime;      // clock at the start of the search, ms
    // resetSearchState clears from here ...
    int stop;
    int quit;
    int ponderHit;
    int ponder;
    int depthLimited;
    int maxDepth;
    int timeLimited;
    int targetTime;
    int hardTime;
    int iteration;
    int rootMoveIndex;
    int bestMove;
    int bestScore;
    int lastBestScore;
    int rootFailHigh;
    int easyMove;
    int scoreDrop;
    int lastScoreDrop;
    uint32_t nodes;     // ... to here; wraps like the printed unsigned counter
    int pollCountdown;
    int64_t benchScore;
};

extern SearchState searchState;

// The game position, which the search also plays its lines on, and the evaluation caches
// of the one searching thread.
extern Position pos;
extern EvalCaches evalCaches;

// stop .. nodes = 0, pollCountdown = 10000, benchScore = 0; uciMode, movesOption, startTime kept.
void resetSearchState();
