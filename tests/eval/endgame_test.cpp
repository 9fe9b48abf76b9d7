// Scale factors and flags from the material, the exact endgame draws and winner.
#include <gtest/gtest.h>

#include "eval/endgame.h"
#include "eval_util.h"

namespace {

// Tests endgame knowledge at three levels: scales and flags from bare piece counts, draw rules
// from a few squares, and the verdict of winner() on a whole position. The first level needs no
// board at all. The square rules are called directly after ensureEval(), while winner() reads the
// global position that setEvalPosition() has filled. Sides are written as 8 for White and 16 for
// Black, and winner() returns their sum when neither is ruled out.
constexpr int Lazy = EVAL_LAZY;
// The cases join flags with +, which matches a bitwise or only as long as the flags occupy
// separate bits.
constexpr int Scaled = EVAL_SCALED;
constexpr int BishopEnding = EVAL_BISHOP_ENDING;
constexpr int RookPawnEnding = EVAL_ROOK_PAWN_ENDING;

// {pawns, knights, bishops, rooks, queens}; the piece count follows.
MaterialCounts side(int p, int n, int b, int r, int q) { return {p, n, b, r, q, n + b + r + q}; }

// Counts for both sides and the result expected from them. Each side has a scale of its own, since
// the same material can leave one side winning chances and the other none.
struct ScaleCase {
    const char* name;
    MaterialCounts white;
    MaterialCounts black;
    int whiteScale;
    int blackScale;
    int flags;
};

// Swapping colours does not always swap the result, so a mirrored case cannot be derived from its
// partner. KPKR gives 8 and 2, but KRKP gives 16 for the rook and 8 for the pawn, because White's
// rule runs first and changes the counts Black's rules see.
TEST(MaterialScales, RulesFromTheCounts) {
    const ScaleCase cases[] = {
        {"start", side(8, 2, 2, 2, 1), side(8, 2, 2, 2, 1), 16, 16, Lazy},
        {"KNK", side(0, 1, 0, 0, 0), side(0, 0, 0, 0, 0), 0, 2, Scaled},
        {"KBK", side(0, 0, 1, 0, 0), side(0, 0, 0, 0, 0), 0, 2, Scaled},
        {"KNNK", side(0, 2, 0, 0, 0), side(0, 0, 0, 0, 0), 0, 2, Scaled},
        {"KBBKN", side(0, 0, 2, 0, 0), side(0, 1, 0, 0, 0), 8, 0, Scaled},
        {"KBBKB", side(0, 0, 2, 0, 0), side(0, 0, 1, 0, 0), 2, 0, Scaled},
        {"KNKBB", side(0, 1, 0, 0, 0), side(0, 0, 2, 0, 0), 0, 8, Scaled},
        {"KBNK", side(0, 1, 1, 0, 0), side(0, 0, 0, 0, 0), 16, 2, Scaled},
        {"KQKR", side(0, 0, 0, 0, 1), side(0, 0, 0, 1, 0), 16, 2, Scaled},
        {"KRRKQ", side(0, 0, 0, 2, 0), side(0, 0, 0, 0, 1), 2, 2, Scaled},
        {"KQRKQR: heavy count above 2", side(0, 0, 0, 1, 1), side(0, 0, 0, 1, 1), 16, 16, Lazy},
        {"KRKR", side(0, 0, 0, 1, 0), side(0, 0, 0, 1, 0), 0, 0, Scaled},
        {"KQKQ", side(0, 0, 0, 0, 1), side(0, 0, 0, 0, 1), 0, 0, Scaled},
        {"KQPKQ", side(1, 0, 0, 0, 1), side(0, 0, 0, 0, 1), 16, 2, Scaled},
        {"KNPKB", side(1, 1, 0, 0, 0), side(0, 0, 1, 0, 0), 4, 2, Scaled},
        {"KNNPKN", side(1, 2, 0, 0, 0), side(0, 1, 0, 0, 0), 4, 2, Scaled},
        {"KBBPKN", side(1, 0, 2, 0, 0), side(0, 1, 0, 0, 0), 16, 2, Scaled},
        {"KRPKB", side(1, 0, 0, 1, 0), side(0, 0, 1, 0, 0), 16, 2, Scaled},
        {"KRPKR", side(1, 0, 0, 1, 0), side(0, 0, 0, 1, 0), 16, 2, Scaled + RookPawnEnding},
        {"KRKRP", side(0, 0, 0, 1, 0), side(1, 0, 0, 1, 0), 2, 16, Scaled + RookPawnEnding},
        {"KPKQ: no minor or rook to give up", side(1, 0, 0, 0, 0), side(0, 0, 0, 0, 1), 16, 16, 0},
        {"KPPKN", side(2, 0, 0, 0, 0), side(0, 1, 0, 0, 0), 16, 0, Scaled},
        {"KNNPKP", side(1, 2, 0, 0, 0), side(1, 0, 0, 0, 0), 16, 8, Scaled},
        {"KRPPKRPP", side(2, 0, 0, 1, 0), side(2, 0, 0, 1, 0), 16, 16, Lazy},
        {"KBPPPKBPP", side(3, 0, 1, 0, 0), side(2, 0, 1, 0, 0), 16, 16, Lazy + Scaled + BishopEnding},
        {"KBPPPPKB: pawn difference 4", side(4, 0, 1, 0, 0), side(0, 0, 1, 0, 0), 16, 0, Scaled},
        // White's one-pawn rule lowers Black's units, and Black's rules then see the lowered counts.
        {"KPKR", side(1, 0, 0, 0, 0), side(0, 0, 0, 1, 0), 8, 2, Scaled},
        {"KRKP", side(0, 0, 0, 1, 0), side(1, 0, 0, 0, 0), 16, 8, Scaled},
        {"KPKN", side(1, 0, 0, 0, 0), side(0, 1, 0, 0, 0), 8, 2, Scaled},
        {"KNKP", side(0, 1, 0, 0, 0), side(1, 0, 0, 0, 0), 0, 8, Scaled},
        {"KPKBB", side(1, 0, 0, 0, 0), side(0, 0, 2, 0, 0), 8, 0, Scaled},
        {"KBBKP", side(0, 0, 2, 0, 0), side(1, 0, 0, 0, 0), 16, 8, Scaled},
        {"KPKRR", side(1, 0, 0, 0, 0), side(0, 0, 0, 2, 0), 8, 16, Scaled},
        {"KQPKQR: lowered heavy count", side(1, 0, 0, 0, 1), side(0, 0, 0, 1, 1), 8, 2, Scaled},
        {"KPKRQ", side(1, 0, 0, 0, 0), side(0, 0, 0, 1, 1), 8, 16, Scaled},
    };
    for (const ScaleCase& c : cases) {
        // White has to come first: the array index is the colour.
        const MaterialCounts counts[2] = {c.white, c.black};
        const MaterialScales s = materialScales(counts);
        EXPECT_EQ(s.whiteScale, c.whiteScale) << c.name;
        EXPECT_EQ(s.blackScale, c.blackScale) << c.name;
        EXPECT_EQ(s.flags, c.flags) << c.name;
    }
}

// Squares and side to move for king and pawn against king. The attacker is the king on the pawn's
// side; draw is 1 when the pawn cannot win and 0 otherwise.
struct DrawCase {
    const char* name;
    int pawn;
    int defender;
    int attacker;
    int toMove;  // 8: the pawn's side
    int draw;
};

// In these cases the pawn stands on files a to d and moves up the board. Several neighbours differ
// only in the side to move: with pawn d7, defender d8 and attacker e6 it is a draw if the pawn's
// side moves, but if the defender must move he has to leave d8 and the pawn gets through.
TEST(KpkDraw, NormalisedCases) {
    const DrawCase cases[] = {
        {"defender in front, 6th rank, pawn side to move", D6, D7, D5, 8, 1},
        {"defender in front, 6th rank, defender to move", D6, D7, D5, 16, 1},
        {"defender in front, 7th rank, attacker behind diagonally, pawn side", D7, D8, E6, 8, 1},
        {"defender in front, 7th rank, attacker behind diagonally, defender", D7, D8, E6, 16, 0},
        {"defender in front, 7th rank, attacker not behind, pawn side", D7, D8, B6, 8, 0},
        {"defender in front, 7th rank, attacker not behind, defender to move", D7, D8, B6, 16, 1},
        {"defender two ahead, 5th rank", D5, D7, E5, 8, 1},
        {"defender two ahead, 6th rank, defender to move", D6, D8, E6, 16, 1},
        {"defender two ahead, 6th rank, attacker beside", D6, D8, E6, 8, 0},
        {"defender two ahead, 6th rank, attacker away", D6, D8, B2, 8, 1},
        {"attacker beside, defender opposes, pawn side to move", D5, E7, E5, 8, 1},
        {"attacker beside, defender opposes, defender to move", D5, E7, E5, 16, 0},
        {"attacker in front, 4th rank, opposition", D4, D7, D5, 8, 1},
        {"attacker in front, 4th rank, defender to move", D4, D7, D5, 16, 0},
        {"attacker in front, 5th rank, opposition", D5, D8, D6, 8, 0},
        {"far away, b-file", B4, H8, H1, 8, 0},
        {"rook pawn, defender in the corner", A4, B8, H1, 8, 1},
        {"rook pawn, defender next to the corner", A5, B7, C3, 16, 1},
        {"rook pawn, defender on the c-file above the pawn", A4, C6, A3, 8, 1},
        {"rook pawn, defender on the c-file level with the pawn", A4, C4, A3, 8, 0},
        {"rook pawn on the 2nd rank counts as on the 3rd", A2, C3, A3, 8, 0},
        {"rook pawn on the 2nd rank, defender above the 3rd", A2, C4, A3, 8, 1},
        {"rook pawn, attacker not on the a-file", A4, C6, B3, 8, 0},
    };
    // Prepares the evaluation before kpkDraw() is called directly, as no position is set up in
    // this test.
    ensureEval();
    for (const DrawCase& c : cases) EXPECT_EQ(kpkDraw(c.pawn, c.defender, c.attacker, c.toMove), c.draw) << c.name;
}

// The arguments are the bishop, the pawn, the defending king and a switch that skips the rook-pawn
// test. A draw needs a bishop that cannot control the promotion corner and a defender close to it:
// b7 is one step from a8 and still holds, c6 is two steps away and does not.
TEST(WrongBishopDraw, Cases) {
    ensureEval();
    EXPECT_EQ(wrongBishopDraw(C1, A5, A8, 0), 1);   // dark bishop, light corner
    EXPECT_EQ(wrongBishopDraw(C1, A5, B7, 0), 1);
    EXPECT_EQ(wrongBishopDraw(D1, A5, A8, 0), 0);   // light bishop controls a8
    EXPECT_EQ(wrongBishopDraw(C1, A5, C6, 0), 0);   // defender too far from the corner
    // This call and the next differ only in the switch, so the changed result comes from the file
    // test alone.
    EXPECT_EQ(wrongBishopDraw(C1, B5, A8, 0), 0);   // not a rook pawn
    EXPECT_EQ(wrongBishopDraw(C1, B5, A8, 1), 1);   // file test skipped
}

// The expected value is 0 for a draw, 8 or 16 when only White or only Black can still win, and 24
// when neither is excluded.
struct WinnerCase {
    const char* fen;
    int winner;
};

// A set bit means not ruled out, rather than winning: three knights against a bare king give 24,
// although Black has nothing to win with.
TEST(Winner, Cases) {
    // The pawn endings use the e-file and both colours, which the normalised cases leave out.
    // White pawn e7, king d6 and defender e8 mirror the d7, e6, d8 case from left to right: White
    // to move gives 0 and Black to move gives 8. The same setup with a black pawn gives 0 and 16.
    const WinnerCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3BKN2 w - - 0 1", 8},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", 8},
        {"3nkn2/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4kr2/8/8/8/8/8/8/4K3 w - - 0 1", 16},
        {"4k3/8/8/8/8/8/8/2NNKN2 w - - 0 1", 24},  // three pieces
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", 24},  // pawns on both sides
        {"4kn2/8/8/8/8/8/4P3/4KN2 w - - 0 1", 8},   // Black cannot win, White can
        {"4kn2/4p3/8/8/8/8/8/4KN2 w - - 0 1", 16},
        // King and pawn against king.
        {"8/4k3/4P3/8/8/8/8/4K3 w - - 0 1", 0},
        {"8/4k3/4P3/8/8/8/8/4K3 b - - 0 1", 0},
        {"4k3/4P3/3K4/8/8/8/8/8 w - - 0 1", 0},
        {"4k3/4P3/3K4/8/8/8/8/8 b - - 0 1", 8},
        {"8/8/8/8/8/3k4/4p3/4K3 b - - 0 1", 0},     // the same two, Black's pawn
        {"8/8/8/8/8/3k4/4p3/4K3 w - - 0 1", 16},
        {"8/8/8/4k3/4P3/8/8/4K3 w - - 0 1", 0},  // defender in front of the pawn
        {"k7/8/8/8/4P3/8/8/4K3 w - - 0 1", 8},
        {"4k3/8/8/8/4p3/8/8/4K3 w - - 0 1", 16},
        {"r3k3/8/8/8/4p3/8/8/4K3 w - - 0 1", 16},   // the pawn side has a rook besides
        // Rook pawn with the bishop that does not control the corner.
        {"7k/8/8/8/8/8/7P/4KB2 w - - 0 1", 0},
        {"8/6k1/8/8/8/8/7P/4KB2 w - - 0 1", 0},
        {"7k/8/8/8/8/8/7P/2B1K3 w - - 0 1", 8},
        {"8/8/5k2/8/8/8/7P/4KB2 w - - 0 1", 8},
        {"7k/8/8/8/8/8/6P1/4KB2 w - - 0 1", 8},
        {"4kb2/7p/8/8/8/8/8/7K b - - 0 1", 0},       // Black: dark bishop, h-pawn, king h1
        {"2b1k3/7p/8/8/8/8/8/7K b - - 0 1", 16},
        {"4k3/7p/8/8/8/8/8/4KB2 w - - 0 1", 16},     // a lone bishop cannot win
    };
    for (const WinnerCase& c : cases) {
        // Stops the whole test if a FEN is refused, because winner() would otherwise judge the
        // position left by the previous case.
        ASSERT_TRUE(setEvalPosition(c.fen)) << c.fen;
        EXPECT_EQ(winner(pos), c.winner) << c.fen;
    }
}

}  // namespace
