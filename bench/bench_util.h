// What the benchmarks share: positions read with the engine's own FEN reader, and the
// reference positions with their leaf counts.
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
#include "shell/engine.h"
#include "shell/uci.h"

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

struct EpdCase {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1]: leaves at depth d
};

// The lines "FEN ;D1 n ;D2 n ..." of perft.epd, in file order.
inline std::vector<EpdCase> loadEpd() {
    std::vector<EpdCase> cases;
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/perft.epd");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        EpdCase c;
        std::getline(fields, c.fen, ';');
        std::string entry;
        while (std::getline(fields, entry, ';')) {
            std::stringstream words(entry);
            std::string name;
            uint64_t count = 0;
            if (words >> name >> count) c.counts.push_back(count);
        }
        cases.push_back(c);
    }
    return cases;
}

}  // namespace bench
