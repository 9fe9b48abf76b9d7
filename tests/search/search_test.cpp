#include <gtest/gtest.h>

#include "board/tactics_util.h"
#include "search/search_env.h"

namespace {

// m, made by the side to move, checkmates.
bool mates(Move m) {
    UndoRecord undo;
    Move replies[MaxMoves];
    bool mate;
    if (pos.turn == White) {
        makeMove<White>(pos, undo, m);
        mate = sideInCheck() && generateRootMoves<Black>(pos, replies) == 0;
        unmakeMove<White>(pos, undo, m);
    } else {
        makeMove<Black>(pos, undo, m);
        mate = sideInCheck() && generateRootMoves<White>(pos, replies) == 0;
        unmakeMove<Black>(pos, undo, m);
    }
    return mate;
}

// Black to move and checkmated (queen on b7 held by the king on b6).
constexpr const char* MatedFen = "k7/1Q6/1K6/8/8/8/8/8 b - -";
// Black to move and stalemated.
constexpr const char* StalemateFen = "k7/8/1QK5/8/8/8/8/8 b - -";
// White a queen up, to move; every black move then allows a mate in one.
constexpr const char* MateThreatFen = "k7/7Q/1K6/8/8/8/8/8 w - -";
// Black's one reply to a pass is Kxa7, then Qxa4 mates; White has two pieces or one.
constexpr const char* NullMateFen = "k7/P1K5/8/8/p5Q1/P7/8/7N w - -";
constexpr const char* NullMateOnePieceFen = "k7/P1K5/8/8/p5Q1/P7/8/8 w - -";
// White in check from the bishop on a8 with one reply, Rg2; the search below it is not trivial.
constexpr const char* SingleReplyFen = "b2r2k1/p3qppp/8/8/8/6P1/PPP4P/2Q3RK w - -";
// No capture and no check for either side.
constexpr const char* QuietFen = "7k/7p/8/8/8/8/P7/K7 w - -";

TEST(Search, CheckmateAndStalemateScoresAtAPly) {
    ASSERT_TRUE(setSearchPosition(MatedFen));
    ASSERT_TRUE(sideInCheck());
    for (int ply : {1, 3, 10}) {
        freshSearch();
        EXPECT_EQ(searchHere(8, ply, true, -30000, 30000, PVNode), ply - 30000) << "ply " << ply;
        EXPECT_EQ(quiesceHere(ply, true, -30000, 30000), ply - 30000) << "ply " << ply;
    }
    ASSERT_TRUE(setSearchPosition(StalemateFen));
    ASSERT_FALSE(sideInCheck());
    EXPECT_EQ(searchHere(8, 3, false, -30000, 30000, PVNode), 0);
    EXPECT_EQ(searchHere(8, 3, false, -100, 100, CutNode), 0);
}

TEST(Search, FiftyMoveRuleScoresZeroEvenWhenMated) {
    ASSERT_TRUE(setSearchPosition(MatedFen));
    pos.rule50moves = 100;
    EXPECT_EQ(searchHere(8, 3, true, -30000, 30000, PVNode), 0);
    EXPECT_EQ(quiesceHere(3, true, -30000, 30000), 0);
    pos.rule50moves = 99;
    EXPECT_EQ(searchHere(8, 3, true, -30000, 30000, PVNode), 3 - 30000);
}

TEST(Search, RepetitionFourPliesBackIsADrawTwoPliesBackIsNot) {
    ASSERT_TRUE(setSearchPosition(MateThreatFen));
    const HashKey key = positionKey(pos);
    pos.keys = 6;
    for (int i = 0; i < pos.keys; ++i) pos.keyHistory[i] = ~key - i;
    pos.rule50moves = 6;
    const int plain = searchHere(8, 2, false, -30000, 30000, PVNode);
    EXPECT_GT(plain, 1000);

    freshSearch();
    pos.keyHistory[pos.keys - 2] = key;
    EXPECT_EQ(searchHere(8, 2, false, -30000, 30000, PVNode), plain);

    freshSearch();
    pos.keyHistory[pos.keys - 4] = key;
    EXPECT_EQ(searchHere(8, 2, false, -30000, 30000, PVNode), 0);
    EXPECT_EQ(quiesceHere(2, false, -30000, 30000), 0);
}

TEST(Search, ASingleEvasionIsSearchedOnePlyDeeper) {
    ASSERT_TRUE(setSearchPosition(SingleReplyFen));
    ASSERT_TRUE(sideInCheck());
    Move evasions[MaxMoves];
    ASSERT_EQ(genEvasions<White>(pos, evasions), 1);
    const Move reply = evasions[0];

    // Depth 8 (no internal deepening): the node is its one child searched at the same depth,
    // with the window the mate-distance rule leaves at ply 2 (-29998 .. 29997).
    const int score = searchHere(8, 2, true, -30000, 30000, PVNode);
    const uint32_t nodes = mainWorker().nodes;

    // A search leaves the piece lists in another order (and so the move order); each run
    // starts from rebuilt lists, in which the reply changes nothing but the rook's square.
    UndoRecord undo;
    makeMove<White>(pos, undo, reply);
    rebuildPosition(pos);
    freshSearch();
    const int childScore = searchHere(8, 3, false, -29997, 29998, PVNode);
    const uint32_t childNodes = mainWorker().nodes;
    rebuildPosition(pos);
    freshSearch();
    const int shallowScore = searchHere(4, 3, false, -29997, 29998, PVNode);
    const uint32_t shallowNodes = mainWorker().nodes;
    unmakeMove<White>(pos, undo, reply);

    EXPECT_EQ(score, -childScore);
    EXPECT_EQ(nodes, childNodes + 1);
    // The comparison tells the two depths apart.
    EXPECT_NE(nodes, shallowNodes + 1);
    (void)shallowScore;
}

TEST(Search, NullMoveCutoffNeverReturnsAMateScore) {
    // After the pass Black's one move is Kxa7 (a capture, so not pruned) and Qxa4 mates:
    // the pass finds a mate, and the cut-off is capped and stored as 29744.
    ASSERT_TRUE(setSearchPosition(NullMateFen));
    Move best = 1;
    EXPECT_EQ(searchHere(24, 2, false, 0, 1, CutNode, &best), MateBound);
    EXPECT_EQ(best, NoMove);
    const std::optional<TransEntry> e = probed();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->lowerBound, MateBound);
    EXPECT_EQ(e->lowerDepth, 24);
    EXPECT_EQ(e->upperBound, 30000);
    EXPECT_EQ(e->upperDepth, 0);
    EXPECT_EQ(e->move, NoMove);
}

TEST(Search, WithOnePieceTheNullMoveIsVerifiedByRealMoves) {
    // The same without the knight: deeper than 20 the pass must be confirmed by a real move,
    // which gives an ordinary score and a stored move instead of the capped pass.
    ASSERT_TRUE(setSearchPosition(NullMateOnePieceFen));
    const int score = searchHere(24, 2, false, 0, 1, CutNode);
    EXPECT_GE(score, 1);
    EXPECT_LT(score, MateBound);
    const std::optional<TransEntry> e = probed();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->lowerBound, score);
    EXPECT_EQ(e->lowerDepth, 24);
    EXPECT_NE(e->move, NoMove);
    EXPECT_TRUE(isValidMove<White>(pos, e->move));
}

TEST(Search, AVerificationWithoutAMoveStoresTheCutoffWithMoveZero) {
    // White is stalemated: its one piece, the bishop, is shut in by its own pawn. The pass holds
    // the window, and the verification search finds no move and scores 0, which still confirms
    // the cut-off: stored with move 0, and no killer learnt.
    ASSERT_TRUE(setSearchPosition("k7/8/8/8/8/1p3n1p/1P5P/B6K w - -"));
    ASSERT_FALSE(sideInCheck());
    ASSERT_EQ(tactics::legalMoves().size(), 0u);
    ASSERT_TRUE(setSearchPosition("k7/8/8/8/8/1p3n1p/1P5P/B6K w - -"));
    ASSERT_EQ(listOf(pos, White).pieceCount, 1);
    ASSERT_GE(evaluate(pos, mainWorker().caches, -301, -300), -300);
    Move best = 1;
    EXPECT_EQ(searchHere(24, 2, false, -301, -300, CutNode, &best), 0);
    EXPECT_EQ(best, NoMove);
    const std::optional<TransEntry> e = probed();
    ASSERT_TRUE(e);  // a stalemate found by searching the moves is returned unstored
    EXPECT_EQ(e->lowerBound, 0);
    EXPECT_EQ(e->lowerDepth, 24);
    EXPECT_EQ(e->upperDepth, 0);
    EXPECT_EQ(e->move, NoMove);
    EXPECT_EQ(mainWorker().history.killer1[2], NoMove);
    // Move 0 has no history slot: it would fall on the White pawn's a1 slot, which no move uses.
    EXPECT_EQ(mainWorker().history.score[0][0], 0);
    EXPECT_EQ(mainWorker().history.tries[0][0], 1);
    EXPECT_EQ(mainWorker().history.cutoffs[0][0], 1);
    // Too shallow for the verification: the stalemate is not seen and the pass stands.
    ASSERT_TRUE(setSearchPosition("k7/8/8/8/8/1p3n1p/1P5P/B6K w - -"));
    EXPECT_NE(searchHere(20, 2, false, -301, -300, CutNode), 0);
}

TEST(Search, PvNodesIgnoreHashBoundsButPlayTheHashMoveFirst) {
    ASSERT_TRUE(setSearchPosition(MateThreatFen));
    transStore(testTable(), positionKey(pos), makeMoveWord(H8, H7, Queen), 200, 5, 5);  // an "exact" score deep enough for anything
    const int pv = searchHere(8, 2, false, -30000, 30000, PVNode);
    EXPECT_EQ(pv, 30000 - 3);  // the real mate, not the stored 5
    freshSearch();
    transStore(testTable(), positionKey(pos), makeMoveWord(H8, H7, Queen), 200, 5, 5);
    EXPECT_EQ(searchHere(8, 2, false, -30000, 30000, CutNode), 5);  // a cut node takes the stored score
}

TEST(Search, StopReturnsZeroAndStoresNothing) {
    ASSERT_TRUE(setSearchPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -"));
    for (NodeType nodeType : {PVNode, CutNode, AllNode}) {
        freshSearch();
        testShared().stop = 1;
        EXPECT_EQ(searchHere(24, 2, false, -50, 50, nodeType), 0) << "node type " << nodeType;
        EXPECT_FALSE(probed()) << "node type " << nodeType;
    }
}

// The static evaluation in the side to move's view.
int sideEval(int alpha, int beta) {
    return pos.turn == White ? evaluate(pos, mainWorker().caches, alpha, beta) : -evaluate(pos, mainWorker().caches, -beta, -alpha);
}

TEST(Search, FutilityRaisesTheScoreEvenWhenEveryMoveIsPruned) {
    // Every move of either side is quiet, gives no check and is no pawn move to the 7th rank;
    // neither side has a piece, so no null move is tried.
    for (const char* fen : {QuietFen, "7k/7p/8/8/8/8/P7/K7 b - -"}) {
        for (int depth : {4, 8}) {
            ASSERT_TRUE(setSearchPosition(fen));
            ASSERT_EQ(winner(pos), 24);
            const int margin = depth > 4 ? 300 : 100;
            const int alpha = sideEval(-Infinity, Infinity) + margin;
            ASSERT_EQ(sideEval(alpha, alpha + 1) + margin, alpha) << fen;
            ASSERT_GT(sideEval(alpha - 1, alpha) + margin, alpha - 1) << fen;

            // Futility value equal to alpha: every move is pruned, none is made.
            EXPECT_EQ(searchHere(depth, 2, false, alpha, alpha + 1, CutNode), alpha) << fen << " depth " << depth;
            EXPECT_EQ(mainWorker().nodes, 1u);
            const std::optional<TransEntry> e = probed();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->upperBound, alpha);
            EXPECT_EQ(e->upperDepth, depth);
            EXPECT_EQ(e->lowerDepth, 0);
            EXPECT_EQ(e->move, NoMove);
            // Far above: the score is the futility value, not the window.
            freshSearch();
            EXPECT_EQ(searchHere(depth, 2, false, alpha + 900, alpha + 901, AllNode), sideEval(alpha + 900, alpha + 901) + margin);
            EXPECT_EQ(mainWorker().nodes, 1u);

            // One point lower the moves are searched.
            ASSERT_TRUE(setSearchPosition(fen));
            searchHere(depth, 2, false, alpha - 1, alpha, CutNode);
            EXPECT_GT(mainWorker().nodes, 1u) << fen << " depth " << depth;
            // And never in a PV node.
            ASSERT_TRUE(setSearchPosition(fen));
            searchHere(depth, 2, false, alpha, alpha + 1, PVNode);
            EXPECT_GT(mainWorker().nodes, 1u) << fen << " depth " << depth;
        }
    }
}

TEST(Quiesce, StandsPatInAQuietPositionWhateverTheWindow) {
    ASSERT_TRUE(setSearchPosition(QuietFen));
    struct Window { int alpha, beta; };
    for (Window w : {Window{-30000, 30000}, Window{5000, 6000}, Window{-6000, -5000}, Window{-1, 0}}) {
        freshSearch();
        EXPECT_EQ(quiesceHere(4, false, w.alpha, w.beta), evaluate(pos, mainWorker().caches, w.alpha, w.beta)) << w.alpha;
        EXPECT_EQ(mainWorker().nodes, 1u);
    }
    pos.turn = Black;
    rebuildPosition(pos);
    for (Window w : {Window{-30000, 30000}, Window{5000, 6000}, Window{-6000, -5000}}) {
        freshSearch();
        EXPECT_EQ(quiesceHere(4, false, w.alpha, w.beta), -evaluate(pos, mainWorker().caches, -w.beta, -w.alpha)) << w.alpha;
    }
}

TEST(Quiesce, FindsAMateByCheckAtItsFirstLevelOnly) {
    // Qh8 mates; quiesce at depth 0 tries the quiet check, at depth -4 only captures.
    ASSERT_TRUE(setSearchPosition("k7/8/1K6/8/8/8/7Q/8 w - -"));
    EXPECT_EQ(quiesce<White>(mainWorker(), 0, 4, false, 29000, 29500), 30000 - 5);
    freshSearch();
    EXPECT_LT(quiesce<White>(mainWorker(), -4, 4, false, 29000, 29500), 29000);
}

TEST(Quiesce, NeverSearchesALosingCapture) {
    // Qxd5 loses the queen for a pawn: the stand pat is all that counts.
    ASSERT_TRUE(setSearchPosition("4k3/8/4p3/3p4/8/8/3Q4/4K3 w - -"));
    const int standPat = evaluate(pos, mainWorker().caches, -30000, 30000);
    EXPECT_EQ(quiesce<White>(mainWorker(), -4, 2, false, -30000, 30000), standPat);
    EXPECT_EQ(mainWorker().nodes, 1u);
}

TEST(Search, FindsShortMatesAtFixedDepth) {
    for (const char* fen : {"k7/7Q/1K6/8/8/8/8/8 w - -", "6k1/5ppp/8/8/8/8/8/R5K1 w - -",
                            "r5k1/5ppp/8/8/8/8/5PPP/6K1 b - -"}) {
        ASSERT_TRUE(setSearchPosition(fen)) << fen;
        for (int depth : {4, 8, 12}) {
            freshSearch();
            Move best;
            EXPECT_EQ(searchHere(depth, 0, sideInCheck(), -30000, 30000, PVNode, &best), 30000 - 1) << fen;
            EXPECT_TRUE(mates(best)) << fen;
        }
    }
}

}  // namespace
