// Search speed: the iterative-deepening driver to a fixed depth over middlegame and endgame
// positions, each from an empty table and history. The node total is deterministic; the rate
// is the median of several passes (3 by default, or the number given as the first argument).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"

namespace {

struct Case {
    const char* fen;
    int depth;  // iterations
};

const Case cases[] = {
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 9},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 9},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 9},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", 10},
    {"r1r4k/pBp5/4pbp1/3P2B1/n3P1n1/7P/P1PK1P1P/R3R2Q b - - 0 22", 9},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14},
    {"8/8/3p4/K3k1r1/1R6/4P3/5pP1/8 b - - 8 15", 8},
    {"2r5/3pk3/8/2P5/8/2K5/8/8 w - - 5 4", 12},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 8},
    {"8/5pk1/6p1/8/3R4/6P1/5PK1/r7 w - - 0 1", 13},
};

// FEN text to the token slots parseFen reads (the eight ranks, side, castling, en passant).
bool setFen(const char* fen) {
    static char tokens[16][64];
    int n = 0, len = 0;
    for (const char* c = fen; n < 11; ++c) {
        if (*c == '/' || *c == ' ' || *c == '\0') {
            if (len > 0) tokens[n++][len] = '\0';
            len = 0;
            if (*c == '\0') break;
        } else if (len < 63) {
            tokens[n][len++] = *c;
        }
    }
    if (n < 11 || !parseFen(pos, tokens)) return false;
    rebuildPosition(pos);
    return true;
}

// One search of the case; returns its node count.
uint32_t searchCase(const Case& c) {
    if (!setFen(c.fen)) {
        std::fprintf(stderr, "bad FEN %s\n", c.fen);
        std::exit(1);
    }
    transClear();
    clearHistory();
    resetSearchState();
    searchState.pollCountdown = INT_MAX;  // no input polls: the bench reads no commands
    searchState.depthLimited = 1;
    searchState.maxDepth = c.depth;
    pos.turn == White ? iterativeDeepening<White>() : iterativeDeepening<Black>();
    return searchState.nodes;
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    initTables();
    initEvalTables();
    searchState.uciMode = 0;
    searchState.movesOption = 25;
    transAllocate(64);
    allocateEvalCaches(evalCaches);

    std::vector<double> rates;
    std::vector<uint32_t> counts;
    uint64_t total = 0;
    for (int p = 0; p < passes; ++p) {
        // The search prints its PV lines; they are not part of the benchmark's output.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
        std::vector<uint32_t> nodes;
        uint64_t sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Case& c : cases) {
            nodes.push_back(searchCase(c));
            sum += nodes.back();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fflush(stdout);
        if (devnull >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(devnull);
        }
        close(saved);
        if (p == 0) {
            counts = nodes;
            total = sum;
        } else if (nodes != counts) {
            std::printf("node counts differ between passes\n");
            return 1;
        }
        rates.push_back(static_cast<double>(sum) / seconds);
    }
    for (size_t i = 0; i < counts.size(); ++i)
        std::printf("%-72s depth %2d  %10u nodes\n", cases[i].fen, cases[i].depth, counts[i]);
    std::printf("total nodes %llu\n", static_cast<unsigned long long>(total));
    std::sort(rates.begin(), rates.end());
    std::printf("search: %.0f nodes/s\n", rates[rates.size() / 2]);
    return 0;
}
