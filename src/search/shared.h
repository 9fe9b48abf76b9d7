// What the searching threads share: the options the shell sets between searches, the limits
// of the running search, the signals that commands change while it runs, the clock, the input
// poll, where the lines go, and the table. Every Worker holds it by reference; everything a search changes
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
    // "mate" alone: the search holds its answer until "stop", unless it proves the mate.
    bool mateOnly = false;
    // The bench's search: thread 0 alone, whatever the Threads option says, and its lines
    // (made all the same, since making them walks the line) said nowhere.
    bool bench = false;
};

// Where the search's lines go, filled in by whoever runs the engine (a test may collect the
// lines); a null function drops its lines. The texts come without a newline.
struct SearchOutput {
    void* context = nullptr;
    void (*line)(void* context, const char* text) = nullptr;        // "info ..." lines
    void (*bestMove)(void* context, const char* text) = nullptr;    // the "bestmove ..." line
    void (*infoString)(void* context, const char* text) = nullptr;  // a message, said after "info string "
};

// Room for "bestmove e7e8q ponder d2d1q".
constexpr int AnswerSize = 32;

// One root move as the driver keeps it: the move and its sort key, its score from the last pass
// that searched it on the full window, -Infinity when a pass only proved it worse.
struct RootMove {
    Move move = NoMove;
    int score = 0;
};

// The root moves (one slot more for the sort's sentinel). The shared list is decided by the
// driver once per search, before the helpers start; each worker searches a copy, whose order
// is what one iteration hands the next.
struct RootMoves {
    int count = 0;
    RootMove moves[MaxMoves + 1];
};

// The first n records by their keys, highest first; records of equal keys keep their order.
void sortRootMoves(RootMove* moves, int n);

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
    // Reads the waiting command lines and sets the signals below for those that act while the
    // engine is busy; called by thread 0 between two nodes. It never runs a command.
    void (*pollInput)(void* context) = nullptr;
    void* pollContext = nullptr;
    SearchOutput output;
    // Set by thread 0 (its poll and its stop rules) and read by every thread: the threads
    // unwind. A limit sets it as well as a command.
    std::atomic<int> stop{0};
    std::atomic<int> quit{0};
    // "stop", "quit" or the end of the input came: nothing more is waited for, not even a
    // weakened search's think time.
    std::atomic<int> stopAsked{0};
    std::atomic<int> ponderHit{0};
    // "ponder", "infinite" and "mate" alone: the bestmove line waits for "stop" or "ponderhit"
    // however the search ends, and the depth and time rules do not end the search.
    std::atomic<int> holdBestMove{0};
    // The answer of a search that ended while holdBestMove was on, kept (as text, so that no
    // later command can change it) until the hold ends; not reset between searches.
    bool answerHeld = false;
    char answer[AnswerSize] = "";
};

// Signals and limits cleared before a search; the options, the clock, the poll, the output
// and a held answer kept.
void resetSearch(SearchShared& s);
