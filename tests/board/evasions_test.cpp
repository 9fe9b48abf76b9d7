// Check evasions: the exact legal set in every position in check of the reference trees
// (but for the one en-passant case), and the order of the generated moves.
#include <gtest/gtest.h>

#include <cstring>

#include "board/tactics_util.h"

using namespace tactics;

namespace {

std::vector<Move> evasions() {
    Move list[MaxMoves];
    int n = forTurn([&]<Colour Us>() { return genEvasions<Us>(pos, list); });
    return std::vector<Move>(list, list + n);
}

std::vector<std::string> evasionNames() {
    std::vector<Move> e = evasions();
    return moveNames(e.data(), static_cast<int>(e.size()));
}

TEST(Evasions, ExactlyTheLegalMovesInEveryCheckOfTheReferenceTrees) {
    int checkPositions = 0, doubleChecks = 0, extraEnPassant = 0;
    auto visit = [&]() {
        if (!sideInCheck()) {
            Move list[MaxMoves];
            std::memset(list, 0, sizeof list);
            ASSERT_EQ(forTurn([&]<Colour Us>() { return genEvasions<Us>(pos, list); }), 0);
            return;
        }
        checkPositions++;
        std::vector<Move> generated = evasions();
        std::vector<Move> legal = legalMoves();
        ASSERT_FALSE(hasDuplicates(generated));
        for (Move m : legal)
            ASSERT_NE(std::find(generated.begin(), generated.end(), m), generated.end())
                << "missing " << moveName(m) << " in " << positionText();
        for (Move m : generated) {
            if (std::find(legal.begin(), legal.end(), m) != legal.end()) continue;
            // The one admitted fault: en passant whose two vanishing pawns open a line.
            ASSERT_TRUE(moveSpecial(m) && moveType(m) == Pawn) << "extra " << moveName(m);
            ASSERT_TRUE(outcomeOf(m).leavesKingAttacked);
            extraEnPassant++;
        }
        if (countCheckers() >= 2) {
            doubleChecks++;
            for (Move m : generated) ASSERT_EQ(moveType(m), King);
        }
    };
    visitReferenceTrees(3, visit);
    EXPECT_GT(checkPositions, 50000);
    EXPECT_GE(doubleChecks, 40);
    RecordProperty("extraEnPassant", extraEnPassant);
}

TEST(Evasions, EnPassantUncoveringTheDiagonalIsTheOneWrongMove) {
    // Black has just played d7-d5 with check; e5xd6 removes d5 and opens b7-e4. No game
    // reaches this (before d7-d5 White was in check), so the FEN reader drops the square and
    // it is set here by hand.
    ASSERT_TRUE(setTestPosition("k7/1b6/8/3pP3/4K3/8/8/8 w - - 0 1"));
    pos.enpassantSquare = D6;
    Move ep = findMove("e5d6");
    ASSERT_NE(ep, NoMove);
    std::vector<Move> generated = evasions();
    std::vector<Move> legal = legalMoves();
    EXPECT_NE(std::find(generated.begin(), generated.end(), ep), generated.end());
    EXPECT_EQ(std::find(legal.begin(), legal.end(), ep), legal.end());
    EXPECT_EQ(generated.size(), legal.size() + 1);
}

struct OrderCase {
    const char* name;
    const char* fen;
    const char* expected;
};

const OrderCase orderCases[] = {
    // King steps (the one away from the bishop and the one onto its line excluded), then the
    // capture of the checker, then the interpositions: pawn push before knights.
    {"bishop two squares away", "k7/8/8/6b1/8/3NKP1N/8/8 w - - 0 1",
     "e3e2 e3f2 e3d4 e3e4 h3g5 f3f4 d3f4 h3f4"},
    {"bishop two squares away, Black", "8/8/3nkp1n/8/6B1/8/8/K7 b - - 0 1",
     "e6d5 e6e5 e6e7 e6f7 h6g4 f6f5 d6f5 h6f5"},
    // Double check: king moves only (the bishop on c1 could take the knight), never straight
    // away from the rook; the undefended rook next to the king may be taken.
    {"rook and knight double check", "k7/8/8/4r3/4K3/8/3n4/2B5 w - - 0 1", "e4d3 e4d4 e4f4 e4e5"},
    // The knight on e2 and the bishop on c1 are pinned and neither interpose nor capture.
    {"pinned men stay put", "4r2k/8/8/3N4/1b6/P7/2P1N3/r1B1K3 w - - 0 1",
     "e1d1 e1f1 e1f2 a3b4 d5b4 c2c3 d5c3"},
    // The checking pawn has just made its double step: both en-passant captures, White's from
    // e - 15 first.
    {"en passant of the checker", "k7/8/8/3PpP2/3K4/8/8/8 w - e6 0 1",
     "d4c3 d4d3 d4e3 d4c4 d4e4 d4c5 d4e5 f5e6 d5e6"},
    // Black's from e + 15 first: not the mirror image of White's order.
    {"en passant of the checker, Black", "8/8/8/3k4/3pPp2/8/8/K7 b - e3 0 1",
     "d5c4 d5e4 d5c5 d5e5 d5c6 d5d6 d5e6 d4e3 f4e3"},
    // Pawn captures of the checker: White from s - 17 first.
    {"two pawns take the knight", "k7/8/3n4/2P1P3/4K3/8/8/8 w - - 0 1",
     "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 c5d6 e5d6"},
    // Black from s + 17 first.
    {"two pawns take the knight, Black", "8/8/8/4k3/2p1p3/3N4/8/K7 b - - 0 1",
     "e5d4 e5d5 e5f5 e5d6 e5e6 e5f6 e4d3 c4d3"},
    {"capture on the last rank promotes", "k6r/6P1/8/8/8/8/8/7K w - - 0 1", "h1g1 h1g2 g7h8q g7h8n g7h8r g7h8b"},
    {"capture on the first rank promotes, Black", "7k/8/8/8/8/8/6p1/K6R b - - 0 1",
     "h8g7 h8g8 g2h1q g2h1n g2h1r g2h1b"},
    // Interpositions from the king outward; the double push needs the square of passage free.
    {"interpositions in order", "7k/8/8/8/K6r/4P1P1/2P2N2/8 w - - 0 1",
     "a4a3 a4b3 a4a5 a4b5 g3h4 c2c4 e3e4 f2e4 g3g4 f2g4"},
    {"interpositions in order, Black", "8/2p2n2/4p1p1/k6R/8/8/8/7K b - - 0 1",
     "a5a4 a5b4 a5a6 a5b6 g6h5 c7c5 e6e5 f7e5 g6g5 f7g5"},
    // A push onto the back rank between king and checker promotes four times.
    {"interposing promotion", "r3K3/2P5/8/8/8/8/8/7k w - - 0 1", "e8d7 e8e7 e8f7 c7c8q c7c8n c7c8r c7c8b"},
};

TEST(Evasions, OrderOfTheGeneratedMoves) {
    for (const OrderCase& c : orderCases) {
        ASSERT_TRUE(setTestPosition(c.fen)) << c.name;
        ASSERT_TRUE(sideInCheck()) << c.name;
        EXPECT_EQ(evasionNames(), split(c.expected)) << c.name;
        EXPECT_TRUE(sameSet(evasions(), legalMoves())) << c.name;
    }
}

TEST(Evasions, EnPassantEvasionCarriesFlagAndVictimCode) {
    ASSERT_TRUE(setTestPosition("k7/8/8/3PpP2/3K4/8/8/8 w - e6 0 1"));
    std::vector<Move> e = evasions();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[e.size() - 2], makeMoveWord(E6, F5, Pawn, pieceCode(Black, Pawn), 0, 1));
    EXPECT_EQ(e.back(), makeMoveWord(E6, D5, Pawn, pieceCode(Black, Pawn), 0, 1));
    ASSERT_TRUE(setTestPosition("8/8/8/3k4/3pPp2/8/8/K7 b - e3 0 1"));
    e = evasions();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e.back(), makeMoveWord(E3, F4, Pawn, pieceCode(White, Pawn), 0, 1));
}

TEST(Evasions, NotInCheckGivesNothing) {
    setTestStart();
    Move list[MaxMoves];
    list[0] = 12345;
    EXPECT_EQ(genEvasions<White>(pos, list), 0);
    EXPECT_EQ(list[0], 12345);
}

}  // namespace
