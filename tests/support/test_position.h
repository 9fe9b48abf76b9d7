// Test positions: the start position, FEN positions through the engine's reader, the
// reference perft cases and legal move texts.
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

// Sets the global pos from a FEN with the engine's reader (tables ensured first). False, and
// pos untouched, when the reader refuses the FEN.
bool setTestPosition(const char* fen);

// One line of a perft file of tests/data: the FEN and the leaf counts for depths 1, 2, ...
struct PerftCase {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

// Every case of a perft file of tests/data in file order, comment lines skipped: perft.epd
// holds the reference positions of chess, perft960.epd those of Chess960.
std::vector<PerftCase> loadPerftCases(const char* file = "perft.epd");

// The texts of the legal moves of a FEN position (nullptr: the start position), which becomes
// the game position.
std::set<std::string> legalTexts(const char* fen);
