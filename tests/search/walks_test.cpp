// The tree walks: the picker's leaf count equals perft everywhere, and the evaluation walk
// visits every node and sums the side to move's evaluations of the nodes not in check.
#include <gtest/gtest.h>

#include <cstring>

#include "board/tactics_util.h"
#include "search/search_env.h"
#include "search/walks.h"

namespace {

constexpr uint64_t QuickLimit = 250000;  // larger counts belong to the benchmark

// Walks from whatever the global position holds, so callers set it up first. History, shared
// search state and worker are all reset beforehand, because the result is the worker's running
// node count and a second call must not inherit the first one's.
uint64_t complexCount(int n) {
    clearHistory(mainWorker().history);
    resetSearch(testShared());
    resetWorker(mainWorker());
    walkComplex(mainWorker(), n, 0);
    return mainWorker().nodes;
}

TEST(Walks, ComplexEqualsPerftOnEveryReferencePosition) {
    prepareEngine();
    int compared = 0;
    for (const PerftCase& c : loadPerftCases()) {
        ASSERT_TRUE(setTestPosition(c.fen.c_str())) << c.fen;
        for (size_t d = 1; d <= c.counts.size(); d++) {
            // Depths 1 to 3 run whatever their size; from depth 4 on, the first count above the
            // limit ends this position. The start position's 197281 at depth 4 would still run.
            if (d > 3 && c.counts[d - 1] > QuickLimit) break;
            EXPECT_EQ(complexCount(static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
            compared++;
        }
        // Checks against the program's own perft as well, which covers depth 3 even where the
        // reference lists fewer depths.
        EXPECT_EQ(complexCount(3), perft(pos, 3)) << c.fen;
    }
    // Without this floor, an empty or shortened case list would pass with little or nothing
    // compared.
    EXPECT_GT(compared, 150);
}

TEST(Walks, ComplexOneAndZeroCountTheLegalMoves) {
    prepareEngine();
    setTestStart();
    EXPECT_EQ(complexCount(1), 20u);
    // Depth 0 gives the same 20 as depth 1, not a single leaf for the root.
    EXPECT_EQ(complexCount(0), 20u);
    EXPECT_EQ(complexCount(4), 197281u);
    // Checkmate and stalemate have no moves.
    ASSERT_TRUE(setTestPosition("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"));
    EXPECT_EQ(complexCount(1), 0u);
    ASSERT_TRUE(setTestPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"));
    EXPECT_EQ(complexCount(1), 0u);
    EXPECT_EQ(complexCount(3), 0u);
}

TEST(Walks, ComplexLeavesThePositionAsItFoundIt) {
    prepareEngine();
    ASSERT_TRUE(setTestPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    static Position before;
    before = pos;
    EXPECT_EQ(complexCount(3), 97862u);
    EXPECT_EQ(std::memcmp(before.board, pos.board, sizeof pos.board), 0);
    EXPECT_EQ(positionKey(pos), before.pieceKey ^ before.pawnKey);
    EXPECT_EQ(pos.turn, before.turn);
    EXPECT_EQ(pos.keys, before.keys);
}

// The same sum and count, by a plain recursion over the legal moves.
void referenceEval(int n, uint32_t& nodes, int64_t& sum) {
    // Counted before the check test, so a node in check adds to the count but not to the sum.
    nodes++;
    if (!tactics::sideInCheck()) {
        int e = evaluate(pos, mainWorker().caches, -Infinity, Infinity);
        // The score is in White's view: +30 with Black to move adds -30.
        sum += pos.turn == White ? e : -e;
    }
    if (n <= 0) return;
    for (Move m : tactics::legalMoves()) {
        UndoRecord undo;
        tactics::play(undo, m);
        referenceEval(n - 1, nodes, sum);
        tactics::takeBack(undo, m);
    }
}

TEST(Walks, EvalVisitsEveryNodeAndSumsTheEvaluations) {
    prepareEngine();
    // In the last two positions the side to move starts in check, from the bishop on b6 and the
    // pawn on d4, so their roots add no evaluation.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3",
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(setTestPosition(fen));
        uint32_t nodes = 0;
        int64_t sum = 0;
        // Takes back each move it plays, so the walk below starts from the same position.
        referenceEval(2, nodes, sum);
        clearHistory(mainWorker().history);
        resetSearch(testShared());
        resetWorker(mainWorker());
        walkEval(mainWorker(), 2, 0);
        EXPECT_EQ(mainWorker().nodes, nodes) << fen;
        EXPECT_EQ(mainWorker().benchScore, sum) << fen;
    }
    setTestStart();
    clearHistory(mainWorker().history);
    resetSearch(testShared());
    resetWorker(mainWorker());
    walkEval(mainWorker(), 2, 0);
    // A count by hand, independent of the reference recursion: root, 20 moves, 400 replies, 421 in
    // all.
    EXPECT_EQ(mainWorker().nodes, 1u + 20u + 400u);
}

TEST(Walks, EvalZeroEvaluatesOnlyTheRoot) {
    prepareEngine();
    // In check: one node, nothing added.
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1"));
    resetSearch(testShared());
    resetWorker(mainWorker());
    walkEval(mainWorker(), 0, 0);
    EXPECT_EQ(mainWorker().nodes, 1u);
    EXPECT_EQ(mainWorker().benchScore, 0);
    // Not in check: the evaluation in the side to move's view.
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/8/4r3/K7 b - - 0 1"));
    resetSearch(testShared());
    resetWorker(mainWorker());
    walkEval(mainWorker(), 0, 0);
    EXPECT_EQ(mainWorker().nodes, 1u);
    EXPECT_EQ(mainWorker().benchScore, -evaluate(pos, mainWorker().caches, -Infinity, Infinity));
    // A score of zero would satisfy the line above with either sign.
    EXPECT_NE(mainWorker().benchScore, 0);
}

}  // namespace
