// "bench": a fixed search over varied positions whose node total is the engine's signature.
#include <cinttypes>
#include <cstdio>

#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/root.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/bench.h"
#include "shell/engine.h"
#include "shell/io.h"
#include "shell/uci.h"

namespace {

// Openings, middlegames with every kind of tactics, endgames, checks and promotions.
const BenchCase benchCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 11},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 9},
    {"rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5", 9},
    {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", 9},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", 9},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 7},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 9},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 9},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 8},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 8},
    {"r1r4k/pBp5/4pbp1/3P2B1/n3P1n1/7P/P1PK1P1P/R3R2Q b - - 0 22", 9},
    {"5rk1/4qpp1/p1pr3p/3pp1B1/5nP1/bBn2N2/NPP2PP1/R6K w - - 2 29", 9},
    {"6n1/3r3r/p1pp3k/1p2p1pp/PR1qPN1B/3P1NPP/1PP5/5b1K w - - 1 35", 8},
    {"r2qkb1r/p1nbp2n/2pp4/Pp1N1p1p/3P1p2/5N1R/1PPKP1PP/2BQ1B1R w kq - 0 16", 9},
    {"r3qrk1/pbpp1p2/1n2pbp1/3P2B1/N3P3/1p4Qp/PPP1BPPP/R3K2R w KQ - 0 6", 9},
    {"2b2q1N/r5bk/pnpp1np1/3P4/1Q1N4/8/PPP1BP1P/R1B1KRq1 b Q - 0 14", 8},
    {"rb3rk1/2p1qppp/p2p1B2/n6b/PP2P1N1/3PQ3/2P2PPP/RN3RK1 b - - 2 18", 9},
    {"3k3r/2p3pp/Pp1pB3/4PbN1/PbP1R1N1/1nQP2P1/b6P/7K w - - 7 28", 8},
    {"r1bq1br1/p1pkpp1p/2n3p1/1p4N1/2pP2P1/N3nP1P/PP6/R1BQK1R1 b Q - 0 15", 9},
    {"r1q3rk/3n2p1/pp1b4/1Pp1p3/1P2P1bp/1BPP4/3BQPKP/1R2R3 b - - 4 33", 8},
    {"r2r3k/1pp2pp1/p2pqn1p/4p3/2nbP3/PBNP1QPb/1PPB1PN1/R2R3K b - - 2 19", 9},
    {"r4r2/1pp1qkpp/p1np1n1B/2b1p2b/4P2P/PPNP1N2/2P1QPP1/R4RK1 w - - 0 15", 9},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 8},
    {"r2k3r/Pppp1ppp/1b3nb1/nP3N2/BBP1P3/q4N2/P2P1RPP/n2Q2K1 w - - 2 3", 8},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 13},
    {"8/8/3p4/K3k1r1/1R6/4P3/5pP1/8 b - - 8 15", 7},
    {"2r5/3pk3/8/2P5/8/2K5/8/8 w - - 5 4", 10},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 6},
    {"8/5pk1/6p1/8/3R4/6P1/5PK1/r7 w - - 0 1", 11},
    {"8/2p5/8/1P6/KR1p1pk1/7r/4P3/8 w - - 2 6", 12},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 9},
    {"8/PPPk4/8/8/8/8/4Kppp/8 w - - 0 1", 7},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 11},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 22},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 14},
    {"8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3", 18},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 12},
    {"8/7r/3p4/1P6/8/2K3k1/8/8 w - - 1 16", 12},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 20},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 9},
};

}  // namespace

int benchCaseCount() { return static_cast<int>(sizeof benchCases / sizeof benchCases[0]); }
const BenchCase& benchCase(int i) { return benchCases[i]; }

uint64_t benchSearch(Engine& e, const BenchCase& c) {
    std::snprintf(e.line, sizeof e.line, "position fen %s", c.fen);
    positionCommand(e, tokenize(e.line, e.tokens), e.tokens, e.line);
    // Each position as the first of a new game, so that its count does not depend on the others.
    transClear(e.table);
    Worker& w = mainWorker(e.pool);
    clearEvalCaches(w.caches);
    GoRequest request;
    request.depth = c.depth;
    request.bench = true;  // thread 0 alone, whatever the Threads option says: the count is the signature
    runSearch(e.pool, e.shared, e.game, request);
    return w.nodes;
}

// Polled like a search ("stop", "quit" and the end of input end it) where there is input to
// read, with the other lines kept for after it; started from the command line it reads none.
void benchCommand(Engine& e, int, Tokens) {
    const Position saved = e.game;  // the game goes on after the bench
    const int sizeMB = transMegabytes(e.table);  // asked for again, it gives the same entries
    resizeTable(e, BenchHashMB);
    e.keepLines = true;
    const int start = clockMs();
    uint64_t total = 0;
    bool cut = false;
    for (int i = 0; i < benchCaseCount(); ++i) {
        const BenchCase& c = benchCases[i];
        const uint64_t nodes = benchSearch(e, c);
        total += nodes;
        char best[6];
        moveText(e.game, mainWorker(e.pool).bestMove, best);
        printLine("%2d/%d depth %2d nodes %10" PRIu64 " bestmove %-5s %s", i + 1, benchCaseCount(), c.depth, nodes, best,
                  c.fen);
        // A search ended by a command before its depth: the bench goes no further.
        cut = mainWorker(e.pool).completedDepth < e.shared.limits.maxDepth;
        if (cut) break;
    }
    e.keepLines = false;
    const int elapsed = clockMs() - start;
    printLine("%" PRIu64 " nodes %" PRIu64 " nps", total, total * 1000 / static_cast<uint64_t>(elapsed > 0 ? elapsed : 1));
    if (cut) printLine("info string stopped: the counts are of the part searched");
    resizeTable(e, sizeMB);
    e.game = saved;
}
