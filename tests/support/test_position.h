// A minimal FEN setter for tests: fills the board fields and rebuilds the derived state.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/test_engine.h"  // pos: the position the tests set up and play on

// Runs initTables once per process (it is idempotent but not free).
void ensureTables();

// The start position, rebuilt (tables ensured).
void setTestStart();

// Sets the global pos from the FEN fields (placement, side, castling, en passant; the clocks are
// optional) and runs rebuildPosition. Castling rights clear the home squares' moved
// counters, every other square gets 1. Returns false on malformed placement text.
// Tables are ensured first.
bool setTestPosition(const char* fen);

// One line of tests/data/perft.epd: the FEN and the leaf counts for depths 1, 2, ...
struct PerftCase {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

// Every case of perft.epd in file order (the comment line skipped).
std::vector<PerftCase> loadPerftCases();

// The texts of the legal moves of a FEN position (nullptr: the start position), which becomes
// the game position.
std::set<std::string> legalTexts(const char* fen);
