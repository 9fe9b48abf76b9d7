// The reference perft files of tests/data, read the one way the tests and the benchmarks share.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One line of a perft file: the FEN and the leaf counts for depths 1, 2, ...
struct PerftCase {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

// Every case of a perft file of tests/data (KESTRIN_TEST_DATA) in file order, comment lines
// skipped: perft.epd holds the reference positions of chess, perft960.epd those of Chess960.
// Each line is "FEN ;D1 n ;D2 n ...".
inline std::vector<PerftCase> loadPerftCases(const char* file = "perft.epd") {
    std::vector<PerftCase> cases;
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        PerftCase c;
        std::getline(fields, c.fen, ';');
        while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
        std::string depth;
        while (std::getline(fields, depth, ';')) {
            std::stringstream words(depth);
            std::string name;
            uint64_t count = 0;
            if (words >> name >> count) c.counts.push_back(count);
        }
        cases.push_back(c);
    }
    return cases;
}
