// The engine object and the process around the dispatcher: start-up, the main reading cycle
// and shutdown, kept out of main so that a harness can run the same cycle over many inputs
// in one process.
#pragma once

#include "board/position.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/worker.h"

// Everything the engine holds between commands. The game position is the shell's: each search
// copies it into the workers, so no search ever changes it.
struct Engine {
    Engine() : shared(table, pool) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Position game;
    TransTable table;
    ThreadPool pool;
    SearchShared shared;  // options, limits, signals, clock and poll; holds the table and pool
};

// Start-up in the engine's fixed order, with the table requested at hashMB (128 for the
// engine), ending with the banner.
void startUp(Engine& e, int hashMB);
// The table for a "Hash" request, cut to the memory the system has free; an info string says
// so when it is smaller than the request alone would give.
void resizeTable(Engine& e, int megabytes);
// Dispatches standard input in the normal mode until quit is set.
void readingCycle(Engine& e);
// Frees the table, the workers and their threads.
void shutDown(Engine& e);

// Bounds that a harness running many inputs in one process may tighten so that each input
// stays quick (the fuzzer does); the engine runs with these defaults.
struct ShellLimits {
    int walkDepth = 64;  // deepest "eval", "simple" or "complex" walk
    int hashMB = MaxHashMB;  // largest table a "Hash" option may ask for
    int goDepth = 0;     // deepest "go" (0: no bound; "ponder" and "infinite" ignore depths)
    bool debugLog = true;  // whether "Debug Log File" opens its file (a fuzzer's inputs write none)
};
extern ShellLimits shellLimits;
