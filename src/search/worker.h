// One searching thread's state, and the pool of threads that run the workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/shared.h"

// Everything a search changes belongs to the worker that runs it: its own copy of the
// position (with the game's key history), its move-ordering memory, its evaluation caches,
// its counters and the progress of its iterative deepening. What the threads share it reaches
// through `shared`.
struct alignas(64) Worker {
    explicit Worker(SearchShared& s, int i) : shared(s), id(i) {}
    SearchShared& shared;
    int id;  // 0: the thread that runs the driver, polls the input and prints
    Position pos;
    EvalCaches caches{};
    History history;
    uint64_t nodes = 0;
    std::atomic<uint64_t> publishedNodes{0};  // nodes as thread 0 may read them while this one runs
    uint64_t tbHits = 0;                      // tablebase probes that gave a result
    std::atomic<uint64_t> publishedTbHits{0};
    int pollCountdown = PollInterval;
    int seldepth = 0;  // deepest ply reached, quiescence included
    int64_t benchScore = 0;
    // Progress of this worker's iterative deepening.
    int iteration = 0;
    int completedDepth = 0;  // last iteration searched to its end
    int rootMoveIndex = 0;
    Move bestMove = NoMove;
    int bestScore = 0;
    int bestDepth = 0;  // the iteration that found bestMove and bestScore
    int lastBestScore = 0;
    bool rootFailHigh = false;
    bool easyMove = false;
    bool scoreDrop = false;
    bool lastScoreDrop = false;
    // The lines of the last iteration a weakened search finished, best first: what it
    // chooses its move from.
    int choiceCount = 0;
    int choiceDepth = 0;
    Move choiceMoves[MaxStrengthLines];
    int choiceScores[MaxStrengthLines];
};

// Counters and progress back to a search's start; the position, history and caches kept.
void resetWorker(Worker& w);

constexpr int MaxThreads = 256;

// The workers and the helper threads that run workers[1..]: helpers sleep on a condition
// variable between searches, so an idle engine uses no processor time. Thread 0's worker is
// run by whoever calls the driver.
struct ThreadPool {
    std::vector<Worker*> workers;
    std::vector<std::thread> helpers;  // helpers[i - 1] runs workers[i]
    std::mutex mutex;
    std::condition_variable wake;  // a search to run, or the end
    std::condition_variable done;  // the last running helper has finished
    unsigned generation = 0;       // counts the searches handed out
    int running = 0;
    bool ending = false;
    void (*job)(Worker&) = nullptr;
};

// Makes the workers for n threads (n clamped to 1..MaxThreads), as many as memory and the
// system give; returns how many there are. Never during a search.
int setThreadCount(ThreadPool& pool, SearchShared& shared, int n);
inline int threadCount(const ThreadPool& pool) { return static_cast<int>(pool.workers.size()); }
inline Worker& mainWorker(ThreadPool& pool) { return *pool.workers[0]; }
// Joins the helper threads and frees every worker (shutdown).
void freeThreads(ThreadPool& pool);

// Runs job on every helper's worker; returns at once.
void startHelpers(ThreadPool& pool, void (*job)(Worker& w));
// Waits until every helper has ended its job (stop is set first by the caller).
void waitForHelpers(ThreadPool& pool);
// Nodes of all threads: thread 0's own and what the helpers last published.
uint64_t totalNodes(const ThreadPool& pool);
// Tablebase hits of all threads, counted the same way.
uint64_t totalTbHits(const ThreadPool& pool);
