// Test positions: the start position, FEN positions through the engine's reader, the
// reference perft cases and legal move texts.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/perft_file.h"  // PerftCase, loadPerftCases
#include "support/test_engine.h"  // pos: the position the tests set up and play on

// Runs initTables once per process (it is idempotent but not free).
void ensureTables();

// The start position, rebuilt (tables ensured).
void setTestStart();

// Sets the global pos from a FEN with the engine's reader (tables ensured first). False, and
// pos untouched, when the reader refuses the FEN.
bool setTestPosition(const char* fen);


// The texts of the legal moves of a FEN position (nullptr: the start position), which becomes
// the game position.
std::set<std::string> legalTexts(const char* fen);
