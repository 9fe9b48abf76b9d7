// The one record through which commands, poller, driver and searches coordinate.
#pragma once

#include <cstdint>

// Nodes between two input polls, counted in the main and the quiescence search: about a
// third of a millisecond at this engine's speed, so "stop" is answered within a millisecond.
constexpr int PollInterval = 1024;
// No "nodes" limit.
constexpr uint64_t NoNodeLimit = UINT64_MAX;
#include "board/position.h"
#include "eval/eval.h"

struct SearchState {
    int uciMode;        // 1 once "uci" arrived
    int movesOption;    // "Moves": default moves to go, 20..30
    int moveOverhead;   // "Move Overhead": ms kept back from every time limit for the transport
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
    int completedDepth;  // last iteration searched to its end
    int seldepth;        // deepest ply reached, quiescence included
    int rootMoveIndex;
    int bestMove;
    int bestScore;
    int lastBestScore;
    int rootFailHigh;
    int easyMove;
    int scoreDrop;
    int lastScoreDrop;
    uint64_t nodes;      // ... to here
    uint64_t nodeLimit;  // the search stops when nodes reaches it
    int mateLimit;       // "go mate": moves to mate that end the search, 0 none
    int pollCountdown;
    int64_t benchScore;
};

extern SearchState searchState;

// The game position, which the search also plays its lines on, and the evaluation caches
// of the one searching thread.
extern Position pos;
extern EvalCaches evalCaches;

// stop .. nodes = 0, no node limit, pollCountdown = PollInterval, benchScore = 0; the options
// and startTime kept.
void resetSearchState();
