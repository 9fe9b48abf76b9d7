// Generation order, the stated generator cases, and the generators' relations over perft trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/attacks.h"
#include "board/chess960_util.h"
#include "board/make.h"
#include "board/movegen.h"
#include "support/test_position.h"

namespace {

enum Kind { All, Captures, Quiets, Root };

std::vector<Move> generated(Kind kind) {
    Move list[MaxMoves];
    int n = 0;
    const bool white = pos.turn == White;
    switch (kind) {
    case All: n = white ? generateMoves<White>(pos, list) : generateMoves<Black>(pos, list); break;
    case Captures: n = white ? generateCaptures<White>(pos, list) : generateCaptures<Black>(pos, list); break;
    case Quiets: n = white ? generateQuiets<White>(pos, list) : generateQuiets<Black>(pos, list); break;
    case Root: n = white ? generateRootMoves<White>(pos, list) : generateRootMoves<Black>(pos, list); break;
    }
    return std::vector<Move>(list, list + n);
}

Move mv(int to, int from, int type, int captured = 0, int promotion = 0, int special = 0) {
    return makeMoveWord(to, from, type, captured, promotion, special);
}

std::vector<Move> promotions(int to, int from, int captured) {
    std::vector<Move> v;
    for (int p : {Queen, Knight, Rook, Bishop}) v.push_back(mv(to, from, Pawn, captured, p));
    return v;
}

std::vector<Move> concat(std::initializer_list<std::vector<Move>> parts) {
    std::vector<Move> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::vector<Move> lastOf(const std::vector<Move>& v, size_t n) { return std::vector<Move>(v.end() - std::min(n, v.size()), v.end()); }

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

TEST(MoveGen, StartPositionOrder) {
    setTestStart();
    std::vector<Move> expected = {mv(A3, B1, Knight), mv(C3, B1, Knight), mv(F3, G1, Knight), mv(H3, G1, Knight)};
    for (int f = 0; f < 8; f++) {
        expected.push_back(mv(A3 + f, A2 + f, Pawn));
        expected.push_back(mv(A4 + f, A2 + f, Pawn));
    }
    EXPECT_EQ(generated(All), expected);
    EXPECT_EQ(generated(Quiets), expected);
    EXPECT_EQ(generated(Root), expected);
    EXPECT_TRUE(generated(Captures).empty());
}

TEST(MoveGen, BlackStartPositionWalksTheSameDirections) {
    setTestStart();
    pos.turn = Black;
    rebuildPosition(pos);
    std::vector<Move> expected = {mv(A6, B8, Knight), mv(C6, B8, Knight), mv(F6, G8, Knight), mv(H6, G8, Knight)};
    for (int f = 0; f < 8; f++) {
        expected.push_back(mv(A6 + f, A7 + f, Pawn));
        expected.push_back(mv(A5 + f, A7 + f, Pawn));
    }
    EXPECT_EQ(generated(All), expected);
}

// Slider rays nearest first with the capture last, in the direction order -17 first.
TEST(MoveGen, PieceAndDirectionOrder) {
    ASSERT_TRUE(setTestPosition("7k/8/8/8/2p5/1n6/1R6/K7 w - - 0 1"));
    const std::vector<Move> expected = {
        // king a1: -17.. +17, only b1 (+1) is free; a2 (+16) is free too
        mv(B1, A1, King), mv(A2, A1, King),
        // rook b2: -16 b1, -1 a2, +1 c2..h2, +16 capture b3
        mv(B1, B2, Rook), mv(A2, B2, Rook), mv(C2, B2, Rook), mv(D2, B2, Rook), mv(E2, B2, Rook), mv(F2, B2, Rook),
        mv(G2, B2, Rook), mv(H2, B2, Rook), mv(B3, B2, Rook, 18)};
    EXPECT_EQ(generated(All), expected);
    EXPECT_EQ(generated(Captures), (std::vector<Move>{mv(B3, B2, Rook, 18)}));

    ASSERT_TRUE(setTestPosition("k7/8/5p2/8/8/8/1Q6/K7 w - - 0 1"));
    std::vector<Move> queen = {mv(B1, A1, King), mv(A2, A1, King), mv(B1, B2, Queen), mv(C1, B2, Queen),
                               mv(A2, B2, Queen)};
    for (int s = C2; s <= H2; s++) queen.push_back(mv(s, B2, Queen));
    queen.push_back(mv(A3, B2, Queen));
    for (int s = B3; s <= B8; s += 16) queen.push_back(mv(s, B2, Queen));
    for (int s : {C3, D4, E5}) queen.push_back(mv(s, B2, Queen));
    queen.push_back(mv(F6, B2, Queen, 17));
    EXPECT_EQ(generated(All), queen);
}

TEST(MoveGen, PromotionOrderWhite) {
    ASSERT_TRUE(setTestPosition("r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
    const std::vector<Move> all = generated(All);
    EXPECT_EQ(lastOf(all, 12), concat({promotions(A8, B7, 20), promotions(B8, B7, 0), promotions(C8, B7, 18)}));
    EXPECT_EQ(generated(Captures), concat({promotions(A8, B7, 20), promotions(C8, B7, 18), promotions(B8, B7, 0)}));
    for (Move m : generated(Quiets)) EXPECT_EQ(moveType(m), King);
}

// Black takes toward the a-file first as well: s - 17 before s - 15.
TEST(MoveGen, PromotionOrderBlack) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1"));
    const std::vector<Move> all = generated(All);
    EXPECT_EQ(lastOf(all, 12), concat({promotions(A1, B2, 12), promotions(B1, B2, 0), promotions(C1, B2, 10)}));
    EXPECT_EQ(generated(Captures), concat({promotions(A1, B2, 12), promotions(C1, B2, 10), promotions(B1, B2, 0)}));
}

TEST(MoveGen, PawnCaptureOrderBothColours) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/3n1b2/4P3/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(lastOf(generated(All), 3), (std::vector<Move>{mv(D5, E4, Pawn, 18), mv(E5, E4, Pawn), mv(F5, E4, Pawn, 19)}));
    ASSERT_TRUE(setTestPosition("4k3/8/8/4p3/3N1B2/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(lastOf(generated(All), 3), (std::vector<Move>{mv(D4, E5, Pawn, 10), mv(E4, E5, Pawn), mv(F4, E5, Pawn, 11)}));
    EXPECT_EQ(lastOf(generated(Captures), 2), (std::vector<Move>{mv(D4, E5, Pawn, 10), mv(F4, E5, Pawn, 11)}));
}

TEST(MoveGen, EnpassantOrderWhite) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1"));
    ASSERT_EQ(pos.enpassantSquare, D6);
    const std::vector<Move> ep = {mv(D6, C5, Pawn, 17, 0, 1), mv(D6, E5, Pawn, 17, 0, 1)};
    EXPECT_EQ(lastOf(generated(All), 2), ep);
    EXPECT_EQ(generated(Captures), ep);
    EXPECT_EQ(lastOf(generated(Root), 2), ep);
}

TEST(MoveGen, EnpassantOrderBlack) {
    // Reach the position by the double step itself, with capturers on both sides.
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/3p1p2/8/4P3/4K3 w - - 0 1"));
    UndoRecord undo;
    makeMove<White>(pos, undo, mv(E4, E2, Pawn));
    ASSERT_EQ(pos.enpassantSquare, E3);
    const std::vector<Move> ep = {mv(E3, D4, Pawn, 9, 0, 1), mv(E3, F4, Pawn, 9, 0, 1)};
    EXPECT_EQ(lastOf(generated(All), 2), ep);
    EXPECT_EQ(generated(Captures), ep);
    for (Move m : ep) {
        UndoRecord u;
        makeMove<Black>(pos, u, m);
        EXPECT_EQ(pos.board[E4], 0);
        EXPECT_EQ(pos.board[E3], 17);
        EXPECT_EQ(listOf(pos, White).list[Pawn].count, 0);
        unmakeMove<Black>(pos, u, m);
        EXPECT_EQ(pos.board[E4], 9);
    }
}

TEST(MoveGen, EnpassantExposingTheKeyIsNotLegal) {
    ASSERT_TRUE(setTestPosition("8/8/8/KPp4r/8/8/8/7k w - c6 0 1"));
    const std::vector<Move> all = generated(All), root = generated(Root);
    EXPECT_TRUE(contains(all, mv(C6, B5, Pawn, 17, 0, 1)));
    EXPECT_FALSE(contains(root, mv(C6, B5, Pawn, 17, 0, 1)));
    EXPECT_TRUE(contains(root, mv(B6, B5, Pawn)));
}

TEST(MoveGen, DoubleSteps) {
    // The target is occupied: only the single step.
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/4n3/8/4P3/K7 w - - 0 1"));
    EXPECT_EQ(lastOf(generated(All), 1), (std::vector<Move>{mv(E3, E2, Pawn)}));
    // Blocked on the push square: no pawn move at all.
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/4n3/4P3/K7 w - - 0 1"));
    for (Move m : generated(All)) EXPECT_NE(moveType(m), Pawn);
    for (Move m : generated(Quiets)) EXPECT_NE(moveType(m), Pawn);
    // Black from its own seventh rank, to s - 32.
    ASSERT_TRUE(setTestPosition("k7/4p3/8/8/8/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(lastOf(generated(All), 2), (std::vector<Move>{mv(E6, E7, Pawn), mv(E5, E7, Pawn)}));
    ASSERT_TRUE(setTestPosition("k7/8/4p3/8/8/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(lastOf(generated(All), 1), (std::vector<Move>{mv(E5, E6, Pawn)}));
}

struct CastlingCase {
    const char* fen;
    bool shortCastle, longCastle;
};

TEST(MoveGen, CastlingConditions) {
    const CastlingCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},  // in check
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},    // f1 attacked
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},   // g1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},    // b1 attacked: not tested
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},    // d1 attacked
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},   // c1 attacked
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", false, false},  // b1 and g1 occupied
        {"4k3/8/8/8/8/8/8/R2QKB1R w KQ - 0 1", false, false},  // d1 and f1 occupied
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", true, false},
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", false, true},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},
        {"4k3/8/8/8/8/6n1/8/R3K2R w KQ - 0 1", false, true},  // a knight hits f1
        {"4k3/8/8/8/8/8/2p5/R3K2R w KQ - 0 1", true, false},  // a pawn hits d1 (and b1)
        {"4k3/8/8/8/8/8/3p4/R3K2R w KQ - 0 1", false, false}, // a pawn gives check
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", false, true},   // f8 attacked
        {"r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", true, true},   // b8 attacked: not tested
        {"r3k2r/8/8/8/8/8/8/3RK3 b kq - 0 1", true, false},   // d8 attacked
        {"r3k2r/8/8/8/8/8/8/4K3 b k - 0 1", true, false},
        {"r3k2r/8/8/8/8/8/8/4K1Q1 b kq - 0 1", false, true},  // g8 attacked
        {"r3k2r/8/8/8/8/8/8/4K2Q b kq - 0 1", true, true},    // the attacked rook on h8 does not matter
        {"r3k2r/1P6/8/8/8/8/8/4K3 b kq - 0 1", true, false},  // a pawn hits c8
        {"rn2k1nr/8/8/8/8/8/8/4K3 b kq - 0 1", false, false},
    };
    for (const CastlingCase& c : cases) {
        ASSERT_TRUE(setTestPosition(c.fen)) << c.fen;
        const bool white = pos.turn == White;
        const Move s = white ? WhiteShortCastle : BlackShortCastle, l = white ? WhiteLongCastle : BlackLongCastle;
        const std::vector<Move> all = generated(All), quiet = generated(Quiets), captures = generated(Captures);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(contains(all, s), c.shortCastle);
        EXPECT_EQ(contains(all, l), c.longCastle);
        EXPECT_EQ(contains(quiet, s), c.shortCastle);
        EXPECT_EQ(contains(quiet, l), c.longCastle);
        EXPECT_FALSE(contains(captures, s) || contains(captures, l));
        // Castling comes last, short before long.
        std::vector<Move> tail;
        if (c.shortCastle) tail.push_back(s);
        if (c.longCastle) tail.push_back(l);
        EXPECT_EQ(lastOf(all, tail.size()), tail);
        EXPECT_EQ(lastOf(quiet, tail.size()), tail);
    }
}

TEST(MoveGen, InList) {
    const int squares[4] = {E4, D5, 0, H8};
    EXPECT_EQ(inList(4, H8, squares), 1);
    EXPECT_EQ(inList(4, E4, squares), 1);
    EXPECT_EQ(inList(3, H8, squares), 0);  // only the first count entries
    EXPECT_EQ(inList(0, E4, squares), 0);
    EXPECT_EQ(inList(4, A1, squares), 0);
}

// Over perft trees: captures and quiets split the full list; quiets keep its order, the
// captures too apart from the rank-7 pushes; the root list is the legal part in order, out of
// check the test without making agrees with making, and the leaf counter's legal list and
// count agree with both.
template <Colour Us> void checkTree(int depth, uint64_t& nodes) {
    constexpr Colour Them = opposite(Us);
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    const std::vector<Move> all(list, list + n);
    const std::vector<Move> captures = generated(Captures), quiets = generated(Quiets);
    std::vector<Move> tactical, quiet, legal;
    for (Move m : all) (moveIsQuiet(m) ? quiet : tactical).push_back(m);
    ASSERT_EQ(quiets, quiet);
    // Men by kind (king, queens, rooks, bishops, knights, pawns), each kind in list order,
    // then en passant, then castling.
    int lastRank = 0, lastSlot = 0;
    for (Move m : all) {
        const int type = moveType(m);
        const int rank = moveSpecial(m) ? (type == Pawn ? 6 : 7) : 6 - type;
        const int slot = type == King || moveSpecial(m) ? 0 : listOf(pos, Us).slot[moveFrom(m)];
        ASSERT_GE(rank, lastRank) << std::hex << m;
        if (rank == lastRank) {
            ASSERT_GE(slot, lastSlot) << std::hex << m;
        }
        lastRank = rank;
        lastSlot = slot;
    }
    std::vector<Move> captureOnly, expectedCaptures;
    for (Move m : captures)
        if (!(movePromotion(m) && !moveCaptured(m))) captureOnly.push_back(m);
    for (Move m : tactical)
        if (!(movePromotion(m) && !moveCaptured(m))) expectedCaptures.push_back(m);
    ASSERT_EQ(captureOnly, expectedCaptures);
    // The root list makes and unmakes every move, which can reorder the lists; so it comes
    // after the order checks, but before any other make.
    const std::vector<Move> root = generated(Root);
    std::vector<Move> a = captures, b = tactical;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b);
    const bool checked = attackedBy<Them>(pos, listOf(pos, Us).king);
    for (Move m : all) {
        const int tested = checked ? -1 : isLegalOutOfCheck<Us>(pos, m);
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        nodes++;
        const bool ok = !attackedBy<Them>(pos, listOf(pos, Us).king);
        if (!checked) {
            ASSERT_EQ(tested, ok ? 1 : 0) << std::hex << m;
        }
        if (ok) legal.push_back(m);
        if (ok && depth > 1) checkTree<Them>(depth - 1, nodes);
        unmakeMove<Us>(pos, undo, m);
        if (testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(root, legal);
    // The leaf counter's list (made only for en passant) holds the same moves, and its count
    // of the last ply the same number.
    std::vector<Move> unmade(list, list + generateLegalMoves<Us>(pos, list));
    std::sort(unmade.begin(), unmade.end());
    std::sort(legal.begin(), legal.end());
    ASSERT_EQ(unmade, legal);
    ASSERT_EQ(perft(pos, 1), legal.size());
}

// checkTree to depth 3 from every position of a perft file; the nodes it made.
uint64_t checkTrees(const char* file) {
    uint64_t nodes = 0;
    for (const PerftCase& c : loadPerftCases(file)) {
        if (!setTestPosition(c.fen.c_str())) {
            ADD_FAILURE() << "unreadable: " << c.fen;
            break;
        }
        SCOPED_TRACE(c.fen);
        if (pos.turn == White) checkTree<White>(3, nodes);
        else checkTree<Black>(3, nodes);
        if (testing::Test::HasFatalFailure()) break;
    }
    return nodes;
}

TEST(MoveGen, GeneratorsAgreeOverPerftTrees) {
    EXPECT_GT(checkTrees("perft.epd"), 1000000u);
}

TEST(MoveGen, GeneratorsAgreeOverChess960Trees) {
    Chess960Mode on;
    EXPECT_GT(checkTrees(Perft960File), 1000000u);
}

}  // namespace
