// Leaf-counting speed: inner moves are made and unmade, the last ply is counted without a list.
// Counts the start position to depth 6 and the first six positions of perft.epd at their
// deepest listed depth, checks every count, and prints the median rate of several passes
// (5 by default, or the number given as the first argument).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "board/movegen.h"
#include "board/position.h"

namespace {

struct Case {
    std::string fen;
    int depth;
    uint64_t expected;
};

// The start position to depth 6, then the first six reference positions at their deepest depth.
std::vector<Case> loadCases() {
    std::vector<Case> cases;
    cases.push_back({"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324});
    for (const bench::EpdCase& e : bench::loadEpd()) {
        if (cases.size() == 7) break;
        if (!e.counts.empty()) cases.push_back({e.fen, static_cast<int>(e.counts.size()), e.counts.back()});
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    benchEngine();
    const std::vector<Case> cases = loadCases();
    if (cases.size() < 7) {
        std::printf("perft.epd not found or short\n");
        return 1;
    }
    std::vector<double> rates;
    for (int pass = 0; pass < passes; pass++) {
        uint64_t leaves = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Case& c : cases) {
            if (!bench::setFen(c.fen)) return 1;
            const uint64_t n = perft(pos, c.depth);
            if (n != c.expected) {
                std::printf("wrong count %llu (expected %llu) for %s depth %d\n", static_cast<unsigned long long>(n),
                            static_cast<unsigned long long>(c.expected), c.fen.c_str(), c.depth);
                return 1;
            }
            leaves += n;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(leaves / seconds);
        std::printf("pass %d: %llu leaves in %.3f s\n", pass + 1, static_cast<unsigned long long>(leaves), seconds);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("perft: %.0f leaves/s\n", rates[rates.size() / 2]);
    return 0;
}
