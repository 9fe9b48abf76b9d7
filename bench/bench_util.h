// What the benchmarks share: positions read with the engine's own FEN reader, and the
// reference positions with their leaf counts (the tests' reader of the perft files).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/position.h"
#include "search/worker.h"
#include "shell/bench.h"
#include "shell/engine.h"
#include "shell/uci.h"
#include "../tests/support/perft_file.h"

// The engine the benchmarks run in: started once, with the bench's table.
inline Engine& benchEngine() {
    static Engine* e = [] {
        Engine* made = new Engine();
        startUp(*made, BenchHashMB);
        made->shared.pollInput = nullptr;  // a benchmark's searches read no input
        return made;
    }();
    return *e;
}
inline Worker& mainWorker() { return mainWorker(benchEngine().pool); }
// Thread 0's position: the one the benchmarks set up and walk.
inline Position& pos = mainWorker().pos;

namespace bench {

// Sets the game position to a FEN text.
inline bool setFen(const std::string& fen) { return parseFen(pos, fen) == 1; }

// The lines "FEN ;D1 n ;D2 n ..." of perft.epd, in file order, read as the tests read them.
using EpdCase = PerftCase;
inline std::vector<EpdCase> loadEpd() { return loadPerftCases("perft.epd"); }

}  // namespace bench
