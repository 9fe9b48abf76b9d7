// Evaluation speed: full evaluations (window -30000..30000, so no lazy exit) at every legal node
// of the depth-3 perft trees of perft.epd. The rate is the number of evaluations over the time
// they add to the bare walk (best of several passes each, caches warm as in a search). Then the
// "eval" walk of depth 4 from the start position. Prints "eval: N evals/s" last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/state.h"
#include "search/walks.h"

namespace {

// Just enough FEN for the reference positions: placement, side, castling, en passant.
bool setFen(const std::string& fen) {
    for (int s = 0; s < 256; s++) {
        pos.board[s] = onBoard[s] ? Empty : Guard;
        pos.moved[s] = 1;
    }
    std::stringstream in(fen);
    std::string placement, side, castling, enpassant;
    in >> placement >> side >> castling >> enpassant;
    int rank = 7, file = 0;
    for (char ch : placement) {
        const char* letters = "PNBRQKpnbrqk";
        if (ch == '/') {
            rank--;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else if (const char* p = std::strchr(letters, ch)) {
            if (rank < 0 || file > 7) return false;
            const int i = static_cast<int>(p - letters);
            pos.board[makeSquare(file++, rank)] = pieceCode(i < 6 ? White : Black, i % 6 + 1);
        } else {
            return false;
        }
    }
    pos.turn = side == "b" ? Black : White;
    for (char ch : castling) {
        if (ch == 'K') pos.moved[E1] = pos.moved[H1] = 0;
        if (ch == 'Q') pos.moved[E1] = pos.moved[A1] = 0;
        if (ch == 'k') pos.moved[E8] = pos.moved[H8] = 0;
        if (ch == 'q') pos.moved[E8] = pos.moved[A8] = 0;
    }
    pos.enpassantSquare = 0;
    if (enpassant.size() == 2 && enpassant[0] >= 'a' && enpassant[0] <= 'h' && enpassant[1] >= '1' &&
        enpassant[1] <= '8')
        pos.enpassantSquare = makeSquare(enpassant[0] - 'a', enpassant[1] - '1');
    pos.rule50moves = 0;
    pos.captureSquare = 0;
    pos.keys = 0;
    rebuildPosition();
    return true;
}

std::vector<std::string> loadFens() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/perft.epd");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        fens.push_back(line.substr(0, line.find(';')));
    }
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
    if constexpr (Evaluate) t.sum += evaluate(-Infinity, Infinity);
    if (depth == 0) return;
    Move list[MaxMoves];
    const int n = generateMoves<Us>(list);
    for (int i = 0; i < n; ++i) {
        UndoRecord undo;
        makeMove<Us>(undo, list[i]);
        if (!attackedBy<Them>(listOf(Us).king)) walk<Them, Evaluate>(depth - 1, t);
        unmakeMove<Us>(undo, list[i]);
    }
}

template <bool Evaluate>
double timedPass(const std::vector<std::string>& fens, Tally& t) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& fen : fens) {
        setFen(fen);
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
    initTables();
    initEvalTables();
    allocateEvalCaches();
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

    setStartPosition();
    rebuildPosition();
    clearHistory();
    resetSearchState();
    const auto start = std::chrono::steady_clock::now();
    walkEval(4, 0);
    const double walkTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("walkEval 4: %u nodes, score %d, %.0f nodes/s\n", searchState.nodes,
                static_cast<int32_t>(static_cast<uint32_t>(searchState.benchScore)), searchState.nodes / walkTime);

    freeEvalCaches();
    std::printf("eval: %.0f evals/s\n", t.nodes / evalTime);
    return 0;
}
