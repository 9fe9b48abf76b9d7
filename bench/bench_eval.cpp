// Evaluation speed: full evaluations (window -30000..30000, so no lazy exit) at every legal node
// of the depth-3 perft trees of perft.epd. The rate is the number of evaluations over the time
// they add to the bare walk (best of several passes each, caches warm as in a search; the score
// cache answers for the positions of the previous pass it still holds). Then the
// "eval" walk of depth 4 from the start position. Prints "eval: N evals/s" last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "board/attacks.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/walks.h"
#include "search/worker.h"

namespace {

std::vector<std::string> loadFens() {
    std::vector<std::string> fens;
    for (const bench::EpdCase& c : bench::loadEpd()) fens.push_back(c.fen);
    return fens;
}

struct Tally {
    long nodes = 0;
    long long sum = 0;
};

template <Colour Us, bool Evaluate>
void walk(int depth, Tally& t) {
    constexpr Colour Them = opposite(Us);
    ++t.nodes;
    if constexpr (Evaluate) t.sum += evaluate(pos, mainWorker().caches, -Infinity, Infinity);
    if (depth == 0) return;
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    for (int i = 0; i < n; ++i) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        if (!attackedBy<Them>(pos, listOf(pos, Us).king)) walk<Them, Evaluate>(depth - 1, t);
        unmakeMove<Us>(pos, undo, list[i]);
    }
}

template <bool Evaluate>
double timedPass(const std::vector<std::string>& fens, Tally& t) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& fen : fens) {
        if (!bench::setFen(fen)) continue;
        if (pos.turn == White)
            walk<White, Evaluate>(3, t);
        else
            walk<Black, Evaluate>(3, t);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    benchEngine();  // thread 0's worker holds the evaluation caches
    const std::vector<std::string> fens = loadFens();

    Tally warm;
    timedPass<true>(fens, warm);  // fills the material and pawn caches
    double withEval = 1e9, bare = 1e9;
    Tally t;
    for (int i = 0; i < passes; ++i) {
        Tally a, b;
        withEval = std::min(withEval, timedPass<true>(fens, a));
        bare = std::min(bare, timedPass<false>(fens, b));
        t = a;
    }
    const double evalTime = std::max(withEval - bare, 1e-9);
    std::printf("perft walks: %ld positions, score sum %lld\n", t.nodes, t.sum);
    std::printf("walk with evaluation %.3f s, bare walk %.3f s\n", withEval, bare);

    Worker& w = mainWorker();
    setStartPosition(w.pos);
    rebuildPosition(w.pos);
    clearHistory(w.history);
    resetWorker(w);
    const auto start = std::chrono::steady_clock::now();
    walkEval(w, 4, 0);
    const double walkTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("walkEval 4: %llu nodes, score %d, %.0f nodes/s\n", static_cast<unsigned long long>(w.nodes),
                static_cast<int32_t>(static_cast<uint32_t>(w.benchScore)), static_cast<double>(w.nodes) / walkTime);

    shutDown(benchEngine());
    std::printf("eval: %.0f evals/s\n", t.nodes / evalTime);
    return 0;
}
