// Leaf counts of the reference positions of chess and Chess960, and the position is unchanged
// by a count.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chess960_util.h"
#include "board/movegen.h"
#include "support/test_position.h"

namespace {

// Counts above this many leaves are checked by a test of their own, the slowest of the board's.
constexpr uint64_t QuickLimit = 1000000;

// Every count of a perft file that wanted(depth, count) picks; each line must give at least
// `depths` counts.
template <class Wanted> void checkCases(const char* file, size_t depths, Wanted wanted) {
    const std::vector<PerftCase> cases = loadPerftCases(file);
    ASSERT_GE(cases.size(), 50u);
    for (const PerftCase& c : cases) {
        ASSERT_TRUE(setTestPosition(c.fen.c_str())) << c.fen;
        ASSERT_GE(c.counts.size(), depths) << c.fen;
        for (size_t d = 1; d <= c.counts.size(); d++) {
            if (!wanted(d, c.counts[d - 1])) continue;
            EXPECT_EQ(perft(pos, static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
        }
    }
}

TEST(Perft, ReferencePositionsQuickDepths) {
    checkCases("perft.epd", 1, [](size_t, uint64_t count) { return count <= QuickLimit; });
}

TEST(Perft, DeepReferencePositions) {
    checkCases("perft.epd", 1, [](size_t, uint64_t count) { return count > QuickLimit; });
}

TEST(Perft, Chess960PositionsToDepthFour) {
    Chess960Mode on;
    checkCases(Perft960File, 4, [](size_t depth, uint64_t) { return depth <= 4; });
}

TEST(Perft, Chess960PositionsAtDepthFive) {
    Chess960Mode on;
    checkCases(Perft960File, 5, [](size_t depth, uint64_t) { return depth == 5; });
}

TEST(Perft, StartPositionShallowDepths) {
    setTestStart();
    EXPECT_EQ(perft(pos, 1), 20u);
    EXPECT_EQ(perft(pos, 2), 400u);
    EXPECT_EQ(perft(pos, 3), 8902u);
    EXPECT_EQ(perft(pos, 4), 197281u);
}

TEST(Perft, DepthZeroAndNegativeCountLegalMoves) {
    setTestStart();
    EXPECT_EQ(perft(pos, 0), 20u);
    EXPECT_EQ(perft(pos, -3), 20u);
    ASSERT_TRUE(setTestPosition("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"));
    EXPECT_EQ(perft(pos, 0), 14u);
}

TEST(Perft, LeavesThePositionAsItFoundIt) {
    ASSERT_TRUE(setTestPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    static Position before;
    std::memcpy(&before, &pos, sizeof pos);
    EXPECT_EQ(perft(pos, 3), 97862u);
    // Board, counters, keys and scalar fields are byte-identical; only list order may differ.
    EXPECT_EQ(std::memcmp(before.board, pos.board, sizeof pos.board), 0);
    EXPECT_EQ(std::memcmp(before.moved, pos.moved, sizeof pos.moved), 0);
    EXPECT_EQ(before.pieceKey, pos.pieceKey);
    EXPECT_EQ(before.pawnKey, pos.pawnKey);
    EXPECT_EQ(before.materialKey, pos.materialKey);
    EXPECT_EQ(before.keys, pos.keys);
    EXPECT_EQ(before.turn, pos.turn);
    EXPECT_EQ(before.enpassantSquare, pos.enpassantSquare);
}

}  // namespace
