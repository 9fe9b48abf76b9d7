// One searching thread's state, and the threads of the search.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"

// Everything a search changes belongs to the worker that runs it: its own copy of the
// position (with the game's key history), its move-ordering memory, its evaluation caches,
// its counters and the progress of its iterative deepening.
struct alignas(64) Worker {
    int id;  // 0: the thread that runs the driver, polls the input and prints
    Position pos;
    EvalCaches caches;
    History history;
    uint64_t nodes;
    std::atomic<uint64_t> publishedNodes;  // nodes as thread 0 may read them while this one runs
    int pollCountdown;
    int seldepth;  // deepest ply reached, quiescence included
    int64_t benchScore;
    // Progress of this worker's iterative deepening.
    int iteration;
    int completedDepth;  // last iteration searched to its end
    int rootMoveIndex;
    Move bestMove;
    int bestScore;
    int lastBestScore;
    int rootFailHigh;
    int easyMove;
    int scoreDrop;
    int lastScoreDrop;
    Move multiPvBest;  // with several lines: the best line of the last whole iteration
    int multiPvScore;
};

// Thread 0's worker. Its position is the game position (shell/game.h): thread 0 searches the
// game in place, move by move restored, and the helpers search copies of it.
extern Worker mainThreadWorker;

// Counters and progress back to a search's start; the position, history and caches kept.
void resetWorker(Worker& w);

constexpr int MaxThreads = 256;

// Makes the workers for n threads (thread 0 is the caller's own; the others wait asleep for a
// search). Called at start-up and by the Threads option, never during a search.
void setThreadCount(int n);
int threadCount();
Worker& mainWorker();
Worker& worker(int i);
// Joins the helper threads and frees every worker (shutdown).
void freeThreads();

// Runs search(helper) on every helper thread; returns at once.
void startHelpers(void (*search)(Worker& w));
// Waits until every helper has ended its search (stop is set first by the caller).
void waitForHelpers();
// Nodes of all threads: thread 0's own and what the helpers last published.
uint64_t totalNodes();
