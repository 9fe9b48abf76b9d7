// What the searching threads share: the limits of the running search and the flags that
// commands change while it runs. Everything a search changes belongs to its Worker.
#pragma once

#include <atomic>
#include <cstdint>

// Nodes between two input polls, counted in the main and the quiescence search: about a
// third of a millisecond at this engine's speed, so "stop" is answered within a millisecond.
// Helper threads publish their node counts at the same interval.
constexpr int PollInterval = 1024;
// No "nodes" limit.
constexpr uint64_t NoNodeLimit = UINT64_MAX;

struct alignas(64) SearchState {
    int uciMode;        // 1 once "uci" arrived
    int movesOption;    // "Moves": default moves to go, 20..30
    int moveOverhead;   // "Move Overhead": ms kept back from every time limit for the transport
    int multiPV;        // "MultiPV": lines thread 0 searches and reports, 1..256
    int startTime;      // clock at the start of the search, ms
    // Set by commands during a search (thread 0's poll) and read by every thread.
    std::atomic<int> stop;
    std::atomic<int> quit;
    std::atomic<int> ponderHit;
    std::atomic<int> ponder;
    // The limits of "go", written before the threads start and only read while they run.
    int depthLimited;
    int maxDepth;
    int timeLimited;
    int targetTime;
    int hardTime;
    uint64_t nodeLimit;  // the search stops when the nodes reach it
    int mateLimit;       // "go mate": moves to mate that end the search, 0 none
};

extern SearchState searchState;

// Flags and limits cleared, no node limit; the options and startTime kept.
void resetSearchState();
