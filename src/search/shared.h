// What the searching threads share: the options the shell sets between searches, the limits
// of the running search, the signals that commands change while it runs, the clock, the input
// poll and the table. Every Worker holds it by reference; everything a search changes
// belongs to its Worker.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"
#include "search/strength.h"

struct TransTable;
struct ThreadPool;

// Nodes between two input polls, counted in the main and the quiescence search: about a
// third of a millisecond at this engine's speed, so "stop" is answered within a millisecond.
// Helper threads publish their node counts at the same interval.
constexpr int PollInterval = 1024;
// No "nodes" limit.
constexpr uint64_t NoNodeLimit = UINT64_MAX;
// Depths are counted in quarter plies, so that extensions and reductions can be fractions.
constexpr int Ply = 4;
// The deepest iteration: its depth (63 plies) still fits the table's depth byte.
constexpr int MaxIteration = 63;

// The Syzygy options and what is loaded, set by the shell between searches.
struct TablebaseOptions {
    int probeDepth = 1;   // "SyzygyProbeDepth": plies a node needs to be probed
    bool rule50 = true;   // "Syzygy50MoveRule": cursed wins and blessed losses are draws
    int probeLimit = 7;   // "SyzygyProbeLimit": men a probed position has at most
    int largest = 0;      // men of the largest table loaded, 0 when none is
    int probeMen = 0;     // min(largest, probeLimit): 0 turns every probe off
};

// Set by the shell between searches.
struct SearchOptions {
    bool uciMode = false;  // once "uci" arrived
    int moves = 25;        // "Moves": default moves to go, 20..30
    int moveOverhead = 10; // "Move Overhead": ms kept back from every time limit for the transport
    int multiPV = 1;       // "MultiPV": lines thread 0 searches and reports, 1..256
    bool showWdl = false;  // "UCI_ShowWDL": win, draw and loss chances beside every score
    TablebaseOptions tb;
    StrengthOptions strength;
};

// The limits of one search, decided by the driver before any helper starts and only read
// while the threads run.
struct SearchLimits {
    bool depthLimited = false;
    int maxDepth = 0;         // iterations
    bool timeLimited = false;
    int targetTime = 0;       // ms: the soft limit, checked between iterations
    int hardTime = 0;         // ms: the hard limit, checked at the polls
    uint64_t nodeLimit = NoNodeLimit;  // the search stops when the nodes reach it
    int mateLimit = 0;        // "go mate": moves to mate that end the search, 0 none
    int minThinkTime = 0;     // ms a weakened clock search waits for before it answers
};

// Root moves with their sort keys (one slot more for the sort's sentinel). The shared list is
// decided once per search, before the helpers start; each worker searches a copy, whose order
// is what one iteration hands the next.
struct RootMoves {
    int count = 0;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1] = {};
};

struct alignas(64) SearchShared {
    SearchShared(TransTable& t, ThreadPool& p) : table(t), pool(p) {}
    TransTable& table;
    ThreadPool& pool;
    SearchOptions options;
    SearchLimits limits;
    RootMoves root;
    // Lines thread 0 searches: MultiPV's, or more for a weakened choice.
    int rootLines = 1;
    StrengthPlan strength;  // this search's, decided by the driver
    // The random choices of weakened play start from it; the shell sets it for each game.
    uint64_t gameSeed = 0;
    // The root list was cut to the moves that keep the tables' result, whose score in the
    // engine's band the lines show unless the search proves a mate.
    bool rootInTables = false;
    int rootTbScore = 0;
    int startTime = 0;  // clock at the start of the search, ms
    // The clock the driver, the stop rules and the lines read; tests may point it at a fake.
    int (*clock)() = nullptr;
    // Reads and dispatches the waiting command lines; called by thread 0 between two nodes.
    void (*pollInput)(void* context) = nullptr;
    void* pollContext = nullptr;
    // Set by commands during a search (thread 0's poll) and read by every thread.
    std::atomic<int> stop{0};
    std::atomic<int> quit{0};
    std::atomic<int> ponderHit{0};
    std::atomic<int> ponder{0};
};

// Signals and limits cleared before a search; the options, the clock and the poll kept.
void resetSearch(SearchShared& s);
