// Chess960 castling: which castlings are legal, and how rights are lost and won back by unmake.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/chess960_util.h"
#include "board/tactics_util.h"

using namespace tactics;

namespace {

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// Picks the instantiation by the side to move, so the move has to belong to that side.
int valid(Move m) { return pos.turn == White ? isValidMove<White>(pos, m) : isValidMove<Black>(pos, m); }

// Runs each case as written and mirrored for the other colour, and asks three sources for the
// verdict: the legal move list, isValidMove and the leaf count of perft.
TEST(Castling, EachRuleInBothColours) {
    Chess960Mode on;
    for (const CastlingCase& c : castlingCases) {
        for (Colour us : {White, Black}) {
            const std::string fen = us == White ? std::string(c.fen) : mirrorFen(c.fen);
            SCOPED_TRACE(std::string(c.name) + ": " + fen);
            ASSERT_TRUE(setTestPosition(fen.c_str()));
            ASSERT_EQ(pos.turn, us);
            // Every refusal below is the rule's, not a right the reader dropped.
            ASSERT_TRUE(castlingRightOf(pos, us, c.side));
            const Move m = castlingMoveOf(pos, us, c.side);
            // A case without an "after" position is one where castling must be refused although
            // the right exists.
            const bool legal = c.after != nullptr;
            const std::vector<Move> moves = legalMoves();
            EXPECT_EQ(contains(moves, m), legal);
            EXPECT_EQ(valid(m), legal ? 1 : 0);
            // The leaf count tests legality its own way; it must find the same moves.
            EXPECT_EQ(perft(pos, 1), moves.size());
        }
    }
}

// The destination comes first in these helpers, as in makeMoveWord: kingStep(D7, D8) goes from d8
// to d7. The captured argument is a full piece code with its colour, and 0 means no capture.
Move kingStep(Square to, Square from) { return makeMoveWord(to, from, King); }
Move rookMove(Square to, Square from, int captured = 0) { return makeMoveWord(to, from, Rook, captured); }
Move pawnStep(Square to, Square from) { return makeMoveWord(to, from, Pawn); }

// The side to move generates this castling.
bool castles(CastlingSide side) { return contains(pseudoMoves(), castlingMoveOf(pos, static_cast<Colour>(pos.turn), side)); }

// Black's rook on h1 takes the castling rook on g1, and White's rook from g4 retakes there. A
// white rook then stands on g1 again, so a check that looked only at the board would wrongly find
// the right intact.
TEST(Castling, RookTakenOnItsSquareLosesTheRightUntilUnmade) {
    Chess960Mode on;
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/6R1/8/8/RK4Rr b GA - 0 1"));
    // The test rests on this: the short-side right must belong to the very rook that is about to
    // be taken.
    ASSERT_EQ(pos.castling[colourIndex(White)][ShortSide].rook, G1);
    const Move take = rookMove(G1, H1, pieceCode(White, Rook));
    const Move retake = rookMove(G1, G4, pieceCode(Black, Rook));
    // One record for each ply, handed back in reverse order, since each restores the state just
    // before its own move.
    UndoRecord u[2];
    makeMove<Black>(pos, u[0], take);
    EXPECT_FALSE(castlingRightOf(pos, White, ShortSide));
    EXPECT_TRUE(castlingRightOf(pos, White, LongSide));
    // A rook that comes to g1 later is not the one that had the right.
    makeMove<White>(pos, u[1], retake);
    EXPECT_FALSE(castlingRightOf(pos, White, ShortSide));
    unmakeMove<White>(pos, u[1], retake);
    // Undoing the retake returns to the position after the capture, where the right was already
    // gone. Only undoing the capture itself brings it back.
    EXPECT_FALSE(castlingRightOf(pos, White, ShortSide));
    unmakeMove<Black>(pos, u[0], take);
    EXPECT_TRUE(castlingRightOf(pos, White, ShortSide));
    EXPECT_TRUE(castlingRightOf(pos, White, LongSide));
}

// Kings on d1 and d8 with a rook on each side, and a pawn each to wait with.
const char* const TwoRightsEach = "r2k3r/7p/8/8/8/8/P7/1R1K3R w HBha - 0 1";

// The rook goes b1-b2-b1 while Black waits with h7-h6-h5. Four plies give White the move again,
// which castles() needs because it asks for the side to move.
TEST(Castling, RookThatLeavesAndComesBackHasLostItsRight) {
    Chess960Mode on;
    ASSERT_TRUE(setTestPosition(TwoRightsEach));
    const Move moves[4] = {rookMove(B2, B1), pawnStep(H6, H7), rookMove(B1, B2), pawnStep(H5, H6)};
    UndoRecord u[4];
    makeMove<White>(pos, u[0], moves[0]);
    makeMove<Black>(pos, u[1], moves[1]);
    makeMove<White>(pos, u[2], moves[2]);
    makeMove<Black>(pos, u[3], moves[3]);
    // King and rook are back on their starting squares with c1 empty between them, so the refusals
    // below can come only from the lost right.
    ASSERT_EQ(pos.board[B1], pieceCode(White, Rook));
    EXPECT_FALSE(castlingRightOf(pos, White, LongSide));
    EXPECT_FALSE(castles(LongSide));
    EXPECT_EQ(isValidMove<White>(pos, castlingMoveOf(pos, White, LongSide)), 0);
    // The other rook's right is its own.
    EXPECT_TRUE(castlingRightOf(pos, White, ShortSide));
    EXPECT_TRUE(castles(ShortSide));
    unmakeMove<Black>(pos, u[3], moves[3]);
    unmakeMove<White>(pos, u[2], moves[2]);
    unmakeMove<Black>(pos, u[1], moves[1]);
    unmakeMove<White>(pos, u[0], moves[0]);
    // The right returns with the undo of the rook's first move, the last one unmade here.
    EXPECT_TRUE(castlingRightOf(pos, White, LongSide));
    EXPECT_TRUE(castles(LongSide));
}

// The same idea for Black's king, d8-d7-d8, with White waiting by a2-a3-a4. A king move costs both
// rights at once, where a rook move costs one.
TEST(Castling, KingThatLeavesAndComesBackHasLostBothRights) {
    Chess960Mode on;
    std::string fen = TwoRightsEach;
    // The piece placement holds no spaces, so the first " w " is the side-to-move field, and the
    // letter sits one past the match. Black now moves first and is on move again after the four
    // plies.
    fen[fen.find(" w ") + 1] = 'b';
    ASSERT_TRUE(setTestPosition(fen.c_str()));
    const Move moves[4] = {kingStep(D7, D8), pawnStep(A3, A2), kingStep(D8, D7), pawnStep(A4, A3)};
    UndoRecord u[4];
    makeMove<Black>(pos, u[0], moves[0]);
    makeMove<White>(pos, u[1], moves[1]);
    makeMove<Black>(pos, u[2], moves[2]);
    makeMove<White>(pos, u[3], moves[3]);
    ASSERT_EQ(pos.board[D8], pieceCode(Black, King));
    EXPECT_FALSE(castlingRightOf(pos, Black, ShortSide));
    EXPECT_FALSE(castlingRightOf(pos, Black, LongSide));
    EXPECT_FALSE(castles(ShortSide));
    EXPECT_FALSE(castles(LongSide));
    EXPECT_EQ(isValidMove<Black>(pos, castlingMoveOf(pos, Black, ShortSide)), 0);
    EXPECT_EQ(isValidMove<Black>(pos, castlingMoveOf(pos, Black, LongSide)), 0);
    // White moved only a pawn, so its rights must survive the loss of Black's.
    EXPECT_TRUE(castlingRightOf(pos, White, ShortSide));
    EXPECT_TRUE(castlingRightOf(pos, White, LongSide));
    unmakeMove<White>(pos, u[3], moves[3]);
    unmakeMove<Black>(pos, u[2], moves[2]);
    unmakeMove<White>(pos, u[1], moves[1]);
    unmakeMove<Black>(pos, u[0], moves[0]);
    EXPECT_TRUE(castlingRightOf(pos, Black, ShortSide));
    EXPECT_TRUE(castlingRightOf(pos, Black, LongSide));
    EXPECT_TRUE(castles(ShortSide));
    EXPECT_TRUE(castles(LongSide));
}

}  // namespace
