// The root: extension of root moves, the passed-pawn test, and the two root searches with the
// signals they leave for the driver.
#include <gtest/gtest.h>

#include "board/tactics_util.h"
#include "search/search_env.h"

namespace {

using tactics::findMove;
using tactics::mirrorFen;
using tactics::mirrorMoveText;

constexpr int RootDepth = 16;

struct ExtensionCase {
    const char* fen;
    const char* move;
    int captureSquareFile, captureSquareRank;  // -1: no capture led to the position
    int childDepth;
    bool checkFlag;
};

// Each case in both colours: the mirrored position and move must give the same depth.
TEST(Root, ExtensionsAddUpToOnePlyAtMost) {
    const ExtensionCase cases[] = {
        {"4k3/8/8/8/8/4N3/8/4K3 w - -", "e3c4", -1, -1, RootDepth - 4, 0},        // plain move
        {"4k3/8/8/8/8/4N3/8/4K3 w - -", "e3f5", -1, -1, RootDepth - 4, 0},
        {"4k3/8/8/8/8/4N3/8/4K3 w - -", "e3d5", -1, -1, RootDepth - 4, 0},
        {"8/8/8/4k3/8/4N3/8/4K3 w - -", "e3c4", -1, -1, RootDepth, 1},            // check
        // Recapture on the capture square: only with a winning exchange.
        {"4k3/8/8/3p4/8/4N3/8/4K3 w - -", "e3d5", 3, 4, RootDepth, 0},             // see 100
        {"4k3/8/8/3p4/8/4N3/8/4K3 w - -", "e3d5", -1, -1, RootDepth - 4, 0},      // not a recapture
        {"4k3/8/2p5/3n4/8/4N3/8/4K3 w - -", "e3d5", 3, 4, RootDepth - 4, 0},      // see 0
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - -", "e3d5", 3, 4, RootDepth - 4, 0},      // see -225
        {"8/4k3/8/3p4/8/4N3/8/4K3 w - -", "e3d5", 3, 4, RootDepth, 1},            // checking recapture
        // Pawn moves: to the 7th rank with see >= 0, and passed.
        {"k7/3p4/8/8/4P3/8/8/4K3 w - -", "e4e5", -1, -1, RootDepth - 4, 0},       // d7 guards e6-e7
        {"k7/8/3p4/8/4P3/8/8/4K3 w - -", "e4e5", -1, -1, RootDepth - 4, 0},       // d6 guards e6
        {"k7/8/8/3p4/4P3/8/8/4K3 w - -", "e4e5", -1, -1, RootDepth, 0},           // d5 is level: passed
        {"k7/8/4P3/8/8/8/8/4K3 w - -", "e6e7", -1, -1, RootDepth, 0},             // 7th rank and passed
        {"k2b4/8/4P3/8/8/8/8/4K3 w - -", "e6e7", -1, -1, RootDepth, 0},           // see -100, still passed
        {"k7/8/7p/8/P7/8/8/4K3 w - -", "a4a5", -1, -1, RootDepth, 0},             // passed on the edge
        {"k7/1p6/8/8/P7/8/8/4K3 w - -", "a4a5", -1, -1, RootDepth - 4, 0},
    };
    for (const ExtensionCase& c : cases) {
        for (int mirror = 0; mirror < 2; ++mirror) {
            const std::string fen = mirror ? mirrorFen(c.fen) : std::string(c.fen);
            const std::string text = mirror ? mirrorMoveText(c.move) : std::string(c.move);
            ASSERT_TRUE(setSearchPosition(fen.c_str())) << fen;
            if (c.captureSquareFile >= 0)
                pos.captureSquare = makeSquare(c.captureSquareFile, mirror ? 7 - c.captureSquareRank : c.captureSquareRank);
            const Move m = findMove(text);
            ASSERT_NE(m, NoMove) << fen << " " << text;
            bool checkFlag = !c.checkFlag;  // must be overwritten
            const int depth = pos.turn == White ? rootChildDepth<White>(pos, RootDepth, m, checkFlag)
                                                : rootChildDepth<Black>(pos, RootDepth, m, checkFlag);
            EXPECT_EQ(depth, c.childDepth) << fen << " " << text;
            EXPECT_EQ(checkFlag, c.checkFlag) << fen << " " << text;
        }
    }
}

TEST(Root, PassedPawnMoves) {
    struct Case {
        const char* fen;
        const char* move;
        int passed;
    };
    const Case cases[] = {
        {"4k3/8/8/5p2/8/8/4P3/4K3 w - -", "e2e4", 0},   // f5 in front, beside the file
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - -", "e2e4", 1},   // f4 is level with e4
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - -", "e2e4", 0},   // e7, far in front
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", 1},
        {"4k3/p7/8/8/8/8/7P/4K3 w - -", "h2h4", 1},     // the a-pawn is no neighbour of h
        {"4k3/6p1/8/8/8/8/7P/4K3 w - -", "h2h4", 0},
        {"k7/8/4P3/8/8/8/8/4K3 w - -", "e6e7", 1},      // the 7th rank always counts
        {"k4n2/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", 1},   // and the 8th
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setSearchPosition(c.fen)) << c.fen;
        const Move m = findMove(c.move);
        ASSERT_NE(m, NoMove) << c.fen << " " << c.move;
        EXPECT_EQ(isPassedPawnMove<White>(pos, m), c.passed) << c.fen << " " << c.move;
        const std::string mirrored = mirrorFen(c.fen);
        ASSERT_TRUE(setSearchPosition(mirrored.c_str())) << mirrored;
        const Move mm = findMove(mirrorMoveText(c.move));
        ASSERT_NE(mm, NoMove) << mirrored;
        EXPECT_EQ(isPassedPawnMove<Black>(pos, mm), c.passed) << mirrored << " " << c.move;
    }
}

// White wins the black queen with Qxd5; Kb1 instead loses its own.
constexpr const char* QueenFen = "k7/8/8/3q4/8/8/8/K2Q4 w - -";

// The root list of the position: its moves, their keys 0.
RootMoves rootList() {
    Move moves[MaxMoves];
    RootMoves list;
    list.count = generateRootMoves<White>(pos, moves);
    for (int i = 0; i < list.count; ++i) list.moves[i] = RootMove{moves[i], 0};
    return list;
}
std::vector<Move> movesOf(const RootMoves& list) {
    std::vector<Move> moves;
    for (int i = 0; i < list.count; ++i) moves.push_back(list.moves[i].move);
    return moves;
}

TEST(Root, FirstIterationSortsByExactScoresAndKeepsTheFirstBest) {
    ASSERT_TRUE(setSearchPosition(QueenFen));
    RootMoves list = rootList();
    const int n = list.count;
    ASSERT_GE(n, 3);
    const std::vector<Move> before = movesOf(list);
    ASSERT_TRUE(searchRoot<White>(mainWorker(), 8, list, 0, true));
    EXPECT_EQ(mainWorker().bestMove, findMove("d1d5"));
    EXPECT_EQ(mainWorker().bestMove, list.moves[0].move);
    EXPECT_EQ(mainWorker().bestScore, list.moves[0].score);
    for (int i = 1; i < n; ++i) EXPECT_GE(list.moves[i - 1].score, list.moves[i].score) << i;
    EXPECT_EQ(list.moves[n].score, NoScore);
    EXPECT_TRUE(tactics::sameSet(movesOf(list), before));
}

TEST(Root, StopLeavesTheListAndTheBestMoveAlone) {
    ASSERT_TRUE(setSearchPosition(QueenFen));
    RootMoves list = rootList();
    const int n = list.count;
    const std::vector<Move> before = movesOf(list);
    for (int i = 0; i <= n; ++i) list.moves[i].score = 777;
    for (bool exact : {true, false}) {
        freshSearch();
        testShared().stop = 1;
        EXPECT_FALSE(searchRoot<White>(mainWorker(), 12, list, 0, exact));
        EXPECT_EQ(mainWorker().bestMove, NoMove);
        EXPECT_EQ(movesOf(list), before);
        for (int i = 0; i <= n; ++i) EXPECT_EQ(list.moves[i].score, 777) << i;
    }
}

// Equal keys keep their order, as the array sort of the picker does, so that a tie is broken
// the same way in every iteration.
TEST(Root, RootMovesSortByKeyKeepingTiesInOrder) {
    RootMove moves[7] = {{1, 5}, {2, 9}, {3, 5}, {4, -Infinity}, {5, 9}, {6, 0}};
    sortRootMoves(moves, 6);
    const Move order[6] = {2, 5, 1, 3, 6, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(moves[i].move, order[i]) << i;
}

// Later iterations over [Qxd5, Kb1], optionally with a table entry that makes Kb1 fail high
// on its null window although its real score is far worse.
struct NextResult {
    int score0, score1;
    Move first, second;
};
NextResult searchNext(int easyMove, int lastBestScore, bool fakeFailHigh) {
    EXPECT_TRUE(setSearchPosition(QueenFen));
    RootMoves list;
    list.count = 2;
    list.moves[0] = RootMove{findMove("d1d5"), 0};
    list.moves[1] = RootMove{findMove("a1b1"), 0};
    if (fakeFailHigh) {
        // For Black after Kb1: at most -29000, deep enough for any search.
        UndoRecord undo;
        makeMove<White>(pos, undo, list.moves[1].move);
        transStore(testTable(), positionKey(pos), NoMove, 200, -Infinity, -29000);
        unmakeMove<White>(pos, undo, list.moves[1].move);
    }
    mainWorker().easyMove = easyMove;
    mainWorker().lastBestScore = lastBestScore;
    EXPECT_TRUE(searchRoot<White>(mainWorker(), 8, list, 0, false));
    return {list.moves[0].score, list.moves[1].score, list.moves[0].move, list.moves[1].move};
}

TEST(Root, NullWindowFailHighThatDoesNotHoldSetsTheSignalsOnly) {
    const NextResult plain = searchNext(1, -Infinity, false);
    EXPECT_FALSE(mainWorker().rootFailHigh);
    EXPECT_TRUE(mainWorker().easyMove);
    EXPECT_EQ(plain.first, findMove("d1d5"));
    EXPECT_EQ(plain.score1, -Infinity);  // never raised the best score
    EXPECT_EQ(mainWorker().bestScore, plain.score0);

    const NextResult faked = searchNext(1, -Infinity, true);
    EXPECT_TRUE(mainWorker().rootFailHigh);
    EXPECT_FALSE(mainWorker().easyMove);
    EXPECT_EQ(mainWorker().bestMove, findMove("d1d5"));
    EXPECT_EQ(mainWorker().bestScore, plain.score0);
    EXPECT_EQ(faked.first, findMove("d1d5"));
    EXPECT_EQ(faked.score0, plain.score0);
    EXPECT_EQ(faked.score1, -Infinity);
}

TEST(Root, ScoreDropAtFiftyBelowTheLastBestScore) {
    const int best = searchNext(1, -Infinity, false).score0;
    EXPECT_FALSE(mainWorker().scoreDrop);
    searchNext(1, best + 50, false);
    EXPECT_TRUE(mainWorker().scoreDrop);
    EXPECT_FALSE(mainWorker().easyMove);
    searchNext(1, best + 49, false);
    EXPECT_FALSE(mainWorker().scoreDrop);
    EXPECT_TRUE(mainWorker().easyMove);
}

}  // namespace
