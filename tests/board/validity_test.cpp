// The validity test for stored moves: the stated cases, and over perft trees a move drawn
// from any position of the tree is valid exactly when the generator produces it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/attacks.h"
#include "board/chess960_util.h"
#include "board/make.h"
#include "board/movegen.h"
#include "support/test_position.h"

namespace {

// Offers move words to isValidMove() in positions they may not fit, and expects 1 just when
// generateMoves() lists the same word there. The stated cases mostly vary one feature of a
// position or word. The tree tests let collect() gather words into the shared pool, then let
// check() walk the tree and compare. Both walks change the global position and must unmake each
// move before trying the next. Valid means pseudo-legal here: a move that leaves its own king
// attacked still counts, but the walks do not go below it.
int valid(Move m) { return pos.turn == White ? isValidMove<White>(pos, m) : isValidMove<Black>(pos, m); }

// The target comes before the origin, as in makeMoveWord(). With the defaults the word is a quiet
// move; special is 1 for en passant and castling.
Move mv(int to, int from, int type, int captured = 0, int promotion = 0, int special = 0) {
    return makeMoveWord(to, from, type, captured, promotion, special);
}

// One word offered to one position. The side to move in the FEN decides which colour's validity
// test is run.
struct ValidityCase {
    const char* fen;
    Move move;
    int expected;
    const char* why;
};

TEST(Validity, StatedCases) {
    // The word carries the code of the man it captures, here 18, Black's knight. A different man
    // on e5 therefore makes it invalid, even though the bishop could still capture there.
    const Move bishopTakesKnight = mv(E5, C3, Bishop, 18);
    const Move rookA1A5 = mv(A5, A1, Rook);
    // The captured pawn, code 17, is part of the word although d6 itself is empty; the flag tells
    // make to take the pawn beside the target.
    const Move enpassant = mv(D6, E5, Pawn, 17, 0, 1);
    const ValidityCase cases[] = {
        {"4k3/8/8/4n3/8/2B5/8/4K3 w - - 0 1", bishopTakesKnight, 1, "the knight is there"},
        {"4k3/8/8/4b3/8/2B5/8/4K3 w - - 0 1", bishopTakesKnight, 0, "a bishop stands there now"},
        {"4k3/8/8/8/8/2B5/8/4K3 w - - 0 1", bishopTakesKnight, 0, "the square is empty"},
        {"4k3/8/8/4n3/3p4/2B5/8/4K3 w - - 0 1", bishopTakesKnight, 0, "the diagonal is blocked"},
        {"4k3/8/8/4n3/8/2N5/8/4K3 w - - 0 1", bishopTakesKnight, 0, "another man on from"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", rookA1A5, 1, "clear file"},
        {"4k3/8/8/8/8/p7/8/R3K3 w - - 0 1", rookA1A5, 0, "an enemy man between"},
        {"4k3/8/8/8/8/P7/8/R3K3 w - - 0 1", rookA1A5, 0, "an own man between"},
        {"4k3/8/8/p7/8/8/8/R3K3 w - - 0 1", rookA1A5, 0, "a man on to"},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", mv(A5, A1, Queen), 1, "a queen along the file"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", enpassant, 1, "the square is the en-passant square"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", enpassant, 0, "no en-passant square"},
        {"4k3/8/8/3pPp2/8/8/8/4K3 w - f6 0 1", enpassant, 0, "another en-passant square"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", mv(D6, E5, Pawn, 17), 0, "an unflagged capture onto the en-passant square (make would not take the pawn)"},
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", mv(D6, E5, Pawn, 17), 1, "a plain pawn capture"},
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", mv(D6, E5, Pawn, 17, 0, 1), 0, "a flagged capture onto a man (make would take beside it)"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", mv(E4, E2, Pawn), 1, "a free double step"},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", mv(E4, E2, Pawn), 0, "the square of passage is occupied"},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", mv(E4, E2, Pawn), 0, "the target is occupied"},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", mv(E3, E2, Pawn), 1, "the single step"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", mv(E3, E2, Pawn, 0, 0, 1), 0, "a flagged quiet pawn move"},
        // Killers are shared by both colours at a ply: the other side's pawn words never pass.
        {"4k3/8/8/8/p7/8/8/4K3 b - - 0 1", mv(A5, A4, Pawn), 0, "a White push for a Black pawn"},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", mv(A4, A2, Pawn), 0, "a White double step for a Black pawn"},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", mv(E2, E4, Pawn), 0, "a Black double step for a White pawn"},
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", mv(D5, E4, Pawn, 18), 1, "a capture ahead"},
        {"4k3/8/8/8/4P3/3n4/8/4K3 w - - 0 1", mv(D3, E4, Pawn, 18), 0, "a capture behind"},
        {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", mv(E5, E3, Pawn), 0, "a double step off the 2nd rank"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", mv(B8, A7, Pawn, 18, Rook), 1, "a capturing promotion"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", mv(A8, A7, Pawn, 0, Queen), 1, "a promotion push"},
        {"n3k3/P7/8/8/8/8/8/4K3 w - - 0 1", mv(A8, A7, Pawn, 0, Queen), 0, "a blocked promotion push"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", WhiteShortCastle, 1, "short castling"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", WhiteShortCastle, 0, "moved[e1] or moved[h1] set"},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", WhiteLongCastle, 1, "long castling"},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", WhiteLongCastle, 0, "b1 occupied"},
        {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", WhiteLongCastle, 1, "b1 attacked is no matter"},
        {"2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1", WhiteLongCastle, 0, "c1 attacked"},
        {"4r1k1/8/8/8/8/8/8/R3K3 w Q - 0 1", WhiteLongCastle, 0, "in check"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv(C1, E1, King), 0, "no long-side right for this target"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv(F2, E1, King), 1, "a king step"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv(F2, E1, King, 0, 0, 1), 0, "a flagged king step"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, 0, "the empty move"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv(F2, E1, 0), 0, "moving type 0"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", mv(F2, E1, 7), 0, "moving type 7"},
        {"4k3/8/8/8/8/5N2/8/4K2R w K - 0 1", mv(H1, F3, Knight, 12), 0, "a capture of an own man (only another side's word can hold it)"},
        {"4k3/8/8/8/8/5N2/8/4K2R w K - 0 1", mv(G5, F3, Knight, 0, 0, 1), 0, "a flagged knight move"},
        {"4k3/8/8/8/8/5N2/8/4K2R w K - 0 1", mv(G5, F3, Knight), 1, "a knight jump"},
        // Black's mirror.
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", mv(E5, E7, Pawn), 1, "Black's double step"},
        {"4k3/4p3/4N3/8/8/8/8/4K3 b - - 0 1", mv(E5, E7, Pawn), 0, "Black's square of passage occupied"},
        {"4k3/4p3/4N3/8/8/8/8/4K3 b - - 0 1", mv(E6, E7, Pawn), 0, "Black's push onto a man"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", mv(D3, E4, Pawn, 9, 0, 1), 1, "Black's en passant"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1", mv(D3, E4, Pawn, 9, 0, 1), 0, "Black's en passant without the square"},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", BlackLongCastle, 1, "Black's long castling"},
        {"r3k3/8/8/8/8/8/8/3RK3 b q - 0 1", BlackLongCastle, 0, "d8 attacked"},
        {"4k2r/8/8/8/8/8/8/4K3 b k - 0 1", BlackShortCastle, 1, "Black's short castling"},
        {"4k2r/8/8/8/8/8/8/4KR2 b k - 0 1", BlackShortCastle, 0, "f8 attacked"},
        {"4k2r/8/8/8/8/8/8/4K2R b K - 0 1", WhiteShortCastle, 0, "White's word for Black"},
    };
    for (const ValidityCase& c : cases) {
        // Every case replaces the global position, so no case depends on the one before it. A FEN
        // that fails to load ends the test, as the later checks would otherwise read a stale
        // position.
        ASSERT_TRUE(setTestPosition(c.fen)) << c.fen;
        EXPECT_EQ(valid(c.move), c.expected) << c.why << ": " << c.fen;
    }
}

// Both kings step away and return, so the board looks as it did at the start with White to move
// again. Only the moved record can tell that the castling right is gone.
TEST(Validity, CastlingLostOnceTheKingHasMoved) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
    UndoRecord u[4];
    makeMove<White>(pos, u[0], mv(F1, E1, King));
    makeMove<Black>(pos, u[1], mv(D8, E8, King));
    makeMove<White>(pos, u[2], mv(E1, F1, King));
    makeMove<Black>(pos, u[3], mv(E8, D8, King));
    // Coming back to e1 must not clear the mark that leaving it has set.
    EXPECT_EQ(pos.moved[E1], 1);
    EXPECT_EQ(isValidMove<White>(pos, WhiteShortCastle), 0);
}

// Words by colour index of the side that generated them. The tree tests clear or replace both
// lists before check() reads them.
std::vector<Move> pool[2];

// Gathers the moves of each position down to the given depth, swapping colours at each ply. With
// depth 2 that covers the root, its children and its grandchildren.
template <Colour Us> void collect(int depth) {
    constexpr Colour Them = opposite(Us);
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    // The whole list goes in before any legality test, so words that would leave the king attacked
    // are offered as well.
    pool[colourIndex(Us)].insert(pool[colourIndex(Us)].end(), list, list + n);
    if (depth == 0) return;
    for (int i = 0; i < n; i++) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        // The king is looked up after the move, so a king move is judged on its new square. Lines
        // that leave it attacked are not followed.
        if (!attackedBy<Them>(pos, listOf(pos, Us).king)) collect<Them>(depth - 1);
        unmakeMove<Us>(pos, undo, list[i]);
    }
}

// Returns void because ASSERT_EQ can only be used in such a function, so the number of comparisons
// comes back through the reference.
template <Colour Us> void check(int depth, uint64_t& checks) {
    constexpr Colour Them = opposite(Us);
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    std::vector<Move> own(list, list + n);
    // binary_search needs sorted input. The sorted copy leaves list as it was for the walk below.
    std::sort(own.begin(), own.end());
    for (Move m : pool[colourIndex(Us)]) {
        // Checks both directions at once: a pool word missing from the generated list must give 0,
        // and one that is in it must give exactly 1.
        ASSERT_EQ(isValidMove<Us>(pos, m), std::binary_search(own.begin(), own.end(), m) ? 1 : 0) << std::hex << m;
        checks++;
    }
    if (depth == 0) return;
    for (int i = 0; i < n; i++) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        if (!attackedBy<Them>(pos, listOf(pos, Us).king)) check<Them>(depth - 1, checks);
        unmakeMove<Us>(pos, undo, list[i]);
        // A failed assertion leaves only the call it is in, so each level has to stop by itself.
        // Testing after the unmake means the position is restored on the way out.
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(Validity, ValidExactlyWhenGeneratedOverPerftTrees) {
    uint64_t checks = 0;
    for (const PerftCase& c : loadPerftCases()) {
        ASSERT_TRUE(setTestPosition(c.fen.c_str()));
        SCOPED_TRACE(c.fen);
        pool[0].clear();
        pool[1].clear();
        // The pool is gathered two plies deep but checked only one ply deep, so many words come
        // from positions other than the one they are tried in.
        if (pos.turn == White) collect<White>(2);
        else collect<Black>(2);
        for (std::vector<Move>& p : pool) {
            // Different move orders repeat the same words, and unique() drops only neighbouring
            // equals, so the sort has to come first.
            std::sort(p.begin(), p.end());
            p.erase(std::unique(p.begin(), p.end()), p.end());
        }
        if (pos.turn == White) check<White>(1, checks);
        else check<Black>(1, checks);
        if (HasFatalFailure()) return;
    }
    // Guards against passing without work: if no positions were loaded, the loop would succeed
    // with zero comparisons.
    EXPECT_GT(checks, 90000u);
}

// The words of all the trees are offered to every position of every tree, so a castling of
// another arrangement, of the other side, or after its right is spent must be refused.
TEST(Validity, ValidExactlyWhenGeneratedOverChess960Trees) {
    // A named object, so it lasts until the test ends; an unnamed one would be destroyed at the
    // end of this statement.
    Chess960Mode on;
    const std::vector<PerftCase> cases = loadPerftCases(Perft960File);
    std::vector<Move> words;
    for (const PerftCase& c : cases) {
        ASSERT_TRUE(setTestPosition(c.fen.c_str())) << c.fen;
        pool[0].clear();
        pool[1].clear();
        if (pos.turn == White) collect<White>(2);
        else collect<Black>(2);
        // Both colours go into one list, so each side is later offered the other's words too.
        for (const std::vector<Move>& p : pool) words.insert(words.end(), p.begin(), p.end());
    }
    // And every castling word there can be: either colour, the king on any file, either side.
    for (int file = 0; file < 8; file++) {
        for (Square to : {int(G1), int(C1)}) {
            // Eight king files, two targets and two colours add 32 flagged words, whether or not a
            // tree contains them. With file 4 and target G1 this is the king going from e1 to g1,
            // and the next line adds the same move for Black.
            words.push_back(makeMoveWord(to, A1 + file, King, 0, 0, 1));
            words.push_back(makeMoveWord(relative<Black>(to), relative<Black>(A1 + file), King, 0, 0, 1));
        }
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // Each side gets the full list, so check() needs no change to try White's words on Black's
    // positions.
    pool[0] = pool[1] = words;
    uint64_t checks = 0;
    for (const PerftCase& c : cases) {
        // Positions are set up a second time because the first loop had to finish collecting from
        // all of them before any could be checked.
        ASSERT_TRUE(setTestPosition(c.fen.c_str()));
        SCOPED_TRACE(c.fen);
        if (pos.turn == White) check<White>(1, checks);
        else check<Black>(1, checks);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(checks, 1000000u);
}

}  // namespace
