// Checking moves: exactly the quiet, non-promoting pseudo-legal moves that attack the enemy
// king, once each, in every node of the reference trees; and the order of the generator.
#include <gtest/gtest.h>

#include "board/chess960_util.h"
#include "board/tactics_util.h"

using namespace tactics;

namespace {

std::vector<Move> checks() {
    Move list[MaxMoves];
    int n = forTurn([&]<Colour Us>() { return genChecks<Us>(pos, list); });
    return std::vector<Move>(list, list + n);
}

std::vector<std::string> checkNames() {
    std::vector<Move> c = checks();
    return moveNames(c.data(), static_cast<int>(c.size()));
}

// Quiet, non-promoting pseudo-legal moves after which the enemy king is attacked by a man
// other than the own king (a king step next to the enemy king is no check, just illegal).
std::vector<Move> checkingQuietMoves() {
    std::vector<Move> result;
    for (Move m : pseudoMoves())
        if (moveIsQuiet(m) && outcomeOf(m).checksByMen) result.push_back(m);
    return result;
}

struct CheckTally {
    long nodes = 0, checkingMoves = 0, discovered = 0, castlingChecks = 0;
};

CheckTally checkTrees(int depth, const char* file) {
    CheckTally t;
    auto visit = [&]() {
        if (sideInCheck()) return;  // the quiescence search asks only outside check
        t.nodes++;
        std::vector<Move> generated = checks();
        std::vector<Move> expected = checkingQuietMoves();
        ASSERT_FALSE(hasDuplicates(generated)) << positionText();
        ASSERT_TRUE(sameSet(generated, expected)) << positionText() << " " << setDifference(generated, expected);
        t.checkingMoves += static_cast<long>(generated.size());
        for (Move m : generated) {
            if (moveSpecial(m)) t.castlingChecks++;
            // Discovered: the moved man itself does not attack the king.
            const int k = listOf(pos, opposite(static_cast<Colour>(pos.turn))).king;
            if (!moveSpecial(m) && !pieceReach[pos.board[moveFrom(m)]][moveTo(m) - k]) t.discovered++;
        }
    };
    visitReferenceTrees(depth, visit, file);
    return t;
}

TEST(Checks, ExactlyTheQuietCheckingMovesInEveryNodeOfTheReferenceTrees) {
    const CheckTally t = checkTrees(3, "perft.epd");
    EXPECT_GT(t.nodes, 1000000);
    EXPECT_GT(t.checkingMoves, 1000000);
    EXPECT_GT(t.discovered, 100);
    RecordProperty("castlingChecks", static_cast<int>(t.castlingChecks));
}

// Chess960 castling can check with the rook from f1 or d1, or by the king or rook uncovering a line.
TEST(Checks, ExactlyTheQuietCheckingMovesInEveryNodeOfTheChess960Trees) {
    Chess960Mode on;
    const CheckTally t = checkTrees(3, Perft960File);
    EXPECT_GT(t.nodes, 1000000);
    EXPECT_GT(t.castlingChecks, 10);
}

struct OrderCase {
    const char* name;
    const char* fen;
    const char* expected;
};

const OrderCase orderCases[] = {
    // The knight uncovers the rook with every jump; d6 and f6 also check directly, once each.
    {"candidate knight", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4d2 e4f2 e4c3 e4g3 e4c5 e4g5 e4d6 e4f6"},
    // The c1 bishop stands on the other colour than the king and gives nothing.
    {"bishop of the other colour", "4k3/8/8/8/8/8/8/2B2B1K w - - 0 1", "f1b5"},
    {"double push checks, single does not", "8/8/8/3k4/8/8/4P3/K7 w - - 0 1", "e2e4"},
    {"double push checks, single does not, Black", "k7/4p3/8/8/3K4/8/8/8 b - - 0 1", "e7e5"},
    {"blocked pawn never jumps", "8/8/8/3k4/8/4p3/4P3/K7 w - - 0 1", ""},
    {"candidate pawn uncovers a diagonal", "8/8/7k/8/8/8/3P4/K1B5 w - - 0 1", "d2d3 d2d4"},
    {"candidate pawn stays on its file", "3k4/8/8/8/8/8/3P4/3R3K w - - 0 1", ""},
    // The king leaves the bishop's diagonal on every step but the one along it.
    {"candidate king", "8/6k1/8/8/8/8/1K6/B7 w - - 0 1", "b2b1 b2c1 b2a2 b2c2 b2a3 b2b3"},
    // Rays in numeric order, every checking square of each.
    {"queen checks", "4k3/8/8/8/8/8/8/K2Q4 w - - 0 1", "d1e1 d1a4 d1d7 d1d8 d1e2 d1h5"},
    // Black walks its rays in the same numeric order as White (-17 first), not mirrored.
    {"queen checks, Black", "k2q4/8/8/8/8/8/8/4K3 b - - 0 1", "d8a5 d8d2 d8d1 d8e7 d8h4 d8e8"},
    // Castling gives check with the rook on f1; the rook also checks from f1 and h8 itself.
    {"castling short with check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "h1f1 h1h8 e1g1"},
    {"castling long with check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "a1d1 a1a8 e1c1"},
    {"castling through an attacked square", "5k2/8/b7/8/8/8/8/4K2R w K - 0 1", "h1f1 h1h8"},
    {"castling short with check, Black", "4k2r/8/8/8/8/8/8/5K2 b k - 0 1", "h8h1 h8f8 e8g8"},
};

TEST(Checks, OrderOfTheGeneratedMoves) {
    for (const OrderCase& c : orderCases) {
        ASSERT_TRUE(setTestPosition(c.fen)) << c.name;
        EXPECT_EQ(checkNames(), split(c.expected)) << c.name;
        EXPECT_TRUE(sameSet(checks(), checkingQuietMoves())) << c.name;
    }
}

TEST(Checks, CastlingCheckIsTheCastlingWord) {
    ASSERT_TRUE(setTestPosition("5k2/8/8/8/8/8/8/4K2R w K - 0 1"));
    std::vector<Move> c = checks();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), WhiteShortCastle);
    ASSERT_TRUE(setTestPosition("4k2r/8/8/8/8/8/8/5K2 b k - 0 1"));
    c = checks();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), BlackShortCastle);
}

TEST(Checks, NoCheckWritesNothing) {
    setTestStart();
    Move list[MaxMoves];
    for (Move& m : list) m = 777;
    EXPECT_EQ(genChecks<White>(pos, list), 0);
    for (Move m : list) ASSERT_EQ(m, 777);
}

}  // namespace
