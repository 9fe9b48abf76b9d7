// The start position and the rebuild of the derived state.
#include <gtest/gtest.h>

#include <vector>

#include "board/make.h"
#include "board/movegen.h"
#include "board/position.h"
#include "support/test_position.h"

namespace {

// Copies only the first count entries, in stored order, so the tests built on it compare the order
// of a list as well as its members.
std::vector<int> squaresOf(Colour c, int type) {
    const SquareList& l = listOf(pos, c).list[type];
    return std::vector<int>(l.square, l.square + l.count);
}

TEST(Position, StartPositionBoard) {
    setTestStart();
    // A man's code is 8 plus its type for White and 16 plus its type for Black, so a rook is 12 or
    // 20 and a pawn 9 or 17.
    const int rank1[8] = {12, 10, 11, 13, 14, 11, 10, 12};
    const int rank8[8] = {20, 18, 19, 21, 22, 19, 18, 20};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(pos.board[A1 + f], rank1[f]);
        EXPECT_EQ(pos.board[A2 + f], 9);
        EXPECT_EQ(pos.board[A7 + f], 17);
        EXPECT_EQ(pos.board[A8 + f], rank8[f]);
        // Ranks count from zero here, so 2 to 5 are the four empty ranks 3 to 6.
        for (int r = 2; r < 6; r++) EXPECT_EQ(pos.board[makeSquare(f, r)], 0);
    }
    for (int s = 0; s < 256; s++) {
        // The border around the 8x8 board holds 32, which differs from an empty square's 0, so a
        // walk along a line stops there without a bounds check.
        if (!onBoard[s]) {
            EXPECT_EQ(pos.board[s], 32) << s;
        }
        EXPECT_EQ(pos.moved[s], 0) << s;
    }
    EXPECT_EQ(pos.turn, White);
    EXPECT_EQ(pos.enpassantSquare, 0);
    EXPECT_EQ(pos.rule50moves, 0);
    EXPECT_EQ(pos.captureSquare, 0);
    EXPECT_EQ(pos.keys, 0);
}

TEST(Position, StartPositionLists) {
    setTestStart();
    // Pawns and the king are not in pieceCount: two knights, two bishops, two rooks and a queen
    // make 7.
    EXPECT_EQ(listOf(pos, White).pieceCount, 7);
    EXPECT_EQ(listOf(pos, Black).pieceCount, 7);
    // Rows are 16 apart and the a-file is column 4, so a2 is 5 * 16 + 4 = 84 and a7 is 10 * 16 + 4
    // = 164.
    EXPECT_EQ(squaresOf(White, Pawn), (std::vector<int>{84, 85, 86, 87, 88, 89, 90, 91}));
    EXPECT_EQ(squaresOf(Black, Pawn), (std::vector<int>{164, 165, 166, 167, 168, 169, 170, 171}));
    EXPECT_EQ(squaresOf(White, Knight), (std::vector<int>{B1, G1}));
    EXPECT_EQ(squaresOf(White, Bishop), (std::vector<int>{C1, F1}));
    EXPECT_EQ(squaresOf(White, Rook), (std::vector<int>{A1, H1}));
    EXPECT_EQ(squaresOf(White, Queen), (std::vector<int>{D1}));
    EXPECT_EQ(squaresOf(Black, Knight), (std::vector<int>{B8, G8}));
    EXPECT_EQ(squaresOf(Black, Queen), (std::vector<int>{D8}));
    EXPECT_EQ(listOf(pos, White).king, E1);
    EXPECT_EQ(listOf(pos, Black).king, E8);
    for (Colour c : {White, Black})
        for (int t = Pawn; t <= Queen; t++) {
            const SquareList& l = listOf(pos, c).list[t];
            // slot is the inverse of the list: it gives the index at which the man on a square is
            // stored.
            for (int i = 0; i < l.count; i++) EXPECT_EQ(listOf(pos, c).slot[l.square[i]], i);
        }
    for (int col = 0; col < 16; col++) {
        const bool file = col >= 4 && col <= 11;
        // Each file holds one bit per row of the 16-wide board. White pawns stand in row 84 / 16 =
        // 5, giving 1 << 5 = 32, and black ones in row 10, giving 1024.
        EXPECT_EQ(listOf(pos, White).pawnFiles[col], file ? 32 : 0) << col;
        EXPECT_EQ(listOf(pos, Black).pawnFiles[col], file ? 1024 : 0) << col;
    }
    // Counts the pawns attacking each square: a3 is hit only from b2, while b3 is hit from a2 and
    // c2.
    const int third[8] = {1, 2, 2, 2, 2, 2, 2, 1};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(listOf(pos, White).pawnAttacks[A3 + f], third[f]);
        EXPECT_EQ(listOf(pos, Black).pawnAttacks[A6 + f], third[f]);
        EXPECT_EQ(listOf(pos, White).pawnAttacks[A4 + f], 0);
        EXPECT_EQ(listOf(pos, Black).pawnAttacks[A3 + f], 0);
    }
}

TEST(Position, RebuildWithBlackToMoveLeavesTheSideKeyOut) {
    setTestStart();
    const HashKey white = pos.pieceKey;
    pos.turn = Black;
    rebuildPosition(pos);
    // sideKey is part of pieceKey only with White to move, so the two keys of the same board
    // differ by exactly that one XOR.
    EXPECT_EQ(pos.pieceKey, white ^ sideKey);
    EXPECT_EQ(pos.pawnKey, 0xCA5C3F6ACC014E4Full);
}

TEST(Position, RebuildKeepsHistoryAndCounters) {
    setTestStart();
    UndoRecord undo;
    // A move word takes the destination first, then the origin.
    makeMove<White>(pos, undo, makeMoveWord(F3, G1, Knight));
    // These values cannot be derived from the board, so a rebuild that cleared or recomputed them
    // would be caught.
    pos.moved[H8] = 3;
    pos.rule50moves = 17;
    pos.captureSquare = F3;
    const HashKey first = pos.keyHistory[0];
    rebuildPosition(pos);
    EXPECT_EQ(pos.keys, 1);
    EXPECT_EQ(pos.keyHistory[0], first);
    EXPECT_EQ(pos.moved[G1], 0);  // a knight move counts nothing
    EXPECT_EQ(pos.moved[H8], 3);
    EXPECT_EQ(pos.rule50moves, 17);
    EXPECT_EQ(pos.captureSquare, F3);
    EXPECT_EQ(pos.turn, Black);
}

TEST(Position, RebuildLeavesTheEnpassantKeyOut) {
    // The black pawn on d4 can capture on e3, so the double step sets the en passant square.
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1"));
    UndoRecord undo;
    makeMove<White>(pos, undo, makeMoveWord(E4, E2, Pawn));
    ASSERT_EQ(pos.enpassantSquare, E3);
    const HashKey made = pos.pieceKey;
    rebuildPosition(pos);
    EXPECT_EQ(pos.enpassantSquare, E3);
    // The square survives the rebuild but its key does not, so pieceKey after a rebuild differs
    // from the one makeMove left whenever that key was included.
    EXPECT_EQ(pos.pieceKey, made ^ enpassantKeys[E3]);
}

TEST(Position, RebuildSortsListsBySquare) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/2n5/8/1N2K1N1 b - - 0 1"));
    UndoRecord undo;
    // The last argument is the code of the captured man, here 10 for a white knight.
    const Move capture = makeMoveWord(B1, C3, Knight, 10);
    makeMove<Black>(pos, undo, capture);
    unmakeMove<Black>(pos, undo, capture);
    // Taking back the capture leaves b1 behind g1. Without this disorder the sorting check below
    // would prove nothing.
    ASSERT_EQ(squaresOf(White, Knight), (std::vector<int>{G1, B1}));
    rebuildPosition(pos);
    EXPECT_EQ(squaresOf(White, Knight), (std::vector<int>{B1, G1}));
    EXPECT_EQ(listOf(pos, White).slot[B1], 0);
    EXPECT_EQ(listOf(pos, White).slot[G1], 1);
}

// The i-th man of a kind contributes materialKeys[code][i] whatever its square.
TEST(Position, MaterialKeyDependsOnCountsOnly) {
    ASSERT_TRUE(setTestPosition("4k3/pp6/8/8/8/8/5PPP/RN2K3 w - - 0 1"));
    const HashKey a = pos.materialKey;
    // Three white pawns use indices 0 to 2, and each other kind starts again at 0. Kings and the
    // side to move add nothing.
    EXPECT_EQ(a, materialKeys[9][0] ^ materialKeys[9][1] ^ materialKeys[9][2] ^ materialKeys[12][0] ^
                     materialKeys[10][0] ^ materialKeys[17][0] ^ materialKeys[17][1]);
    // The same men on other squares, with Black to move.
    ASSERT_TRUE(setTestPosition("1k6/7p/p7/8/2P5/1R2N3/P6P/7K b - - 0 1"));
    EXPECT_EQ(pos.materialKey, a);
    EXPECT_NE(pos.pawnKey, 0u);
}

// The line ends read from the occupancy bits are the ones a walk over the board finds, from
// every square in every direction, on every reference position and the positions one move on.
int lineEndMismatches() {
    int mismatches = 0;
    for (int s = 0; s < 256; ++s) {
        if (!onBoard[s]) continue;
        for (const int step : queenDirections) {
            int t = s + step, empties = 0;
            // The start square itself is not tested, and the border ends the loop. From a2 up the
            // file in the start position, a3 to a6 give 4 empties and t stops on a7.
            for (; pos.board[t] == Empty; t += step) ++empties;
            const LineEnd end = lineEnd(pos, s, step);
            if (end.square != t || end.empties != empties || firstMan(pos, s, step) != t) ++mismatches;
        }
    }
    return mismatches;
}

// Us must be the side to move.
template <Colour Us> int lineEndMismatchesAfterEachMove() {
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    int mismatches = 0;
    for (int i = 0; i < n; ++i) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        mismatches += lineEndMismatches();
        unmakeMove<Us>(pos, undo, list[i]);
    }
    // The last call checks the root again, after every move has been taken back.
    return mismatches + lineEndMismatches();
}

TEST(Position, LineEndsMatchTheBoardWalk) {
    for (const PerftCase& c : loadPerftCases()) {
        ASSERT_TRUE(setTestPosition(c.fen.c_str()));
        // The colour is a template argument, so the side to move has to be turned into one of two
        // instantiations here.
        EXPECT_EQ(pos.turn == White ? lineEndMismatchesAfterEachMove<White>() : lineEndMismatchesAfterEachMove<Black>(), 0)
            << c.fen;
    }
}

}  // namespace
