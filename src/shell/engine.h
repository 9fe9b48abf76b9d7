// The process around the dispatcher: start-up, the main reading cycle and shutdown, kept
// out of main so that a harness can run the same cycle over many inputs in one process.
#pragma once

#include "search/trans.h"  // MaxHashMB

// Start-up in the engine's fixed order, with the table requested at hashMB (128 for the
// engine), ending with the banner.
void startUp(int hashMB);
// Dispatches standard input in the normal mode until quit is set.
void readingCycle();
// Frees the table and the evaluation caches.
void shutDown();

// Bounds that a harness running many inputs in one process may tighten so that each input
// stays quick (the fuzzer does); the engine runs with these defaults.
struct ShellLimits {
    int walkDepth = 64;  // deepest "eval", "simple" or "complex" walk
    int hashMB = MaxHashMB;  // largest table a "Hash" option may ask for
    int goDepth = 0;     // deepest "go" (0: no bound; "ponder" and "infinite" ignore depths)
};
extern ShellLimits shellLimits;
