// Static exchange values of hand-built captures (each also with colours exchanged), and the
// gives-check test against make plus the attack test over the reference trees.
#include <gtest/gtest.h>

#include "board/chess960_util.h"
#include "board/exchange.h"
#include "board/tactics_util.h"

using namespace tactics;

namespace {

int seeOf(Move m) {
    return forTurn([&]<Colour Us>() { return see<Us>(pos, m); });
}

struct SeeCase {
    const char* name;
    const char* fen;
    const char* move;
    int expected;
};

const SeeCase seeCases[] = {
    {"king takes an undefended pawn", "4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", "e4d5", 100},
    {"king takes a pawn defended by a pawn", "4k3/8/2p5/3p4/4K3/8/8/8 w - - 0 1", "e4d5", -10000},
    {"rook takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/8/K2R4 w - - 0 1", "d1d5", -400},
    {"undefended knight", "4k3/8/8/3n4/8/8/8/K2R4 w - - 0 1", "d1d5", 325},
    {"empty square, nothing attacks it", "4k3/8/8/8/8/8/8/K2R4 w - - 0 1", "d1d5", 0},
    // The rook on d1 stands behind the capturing rook and recaptures.
    {"hidden rook behind the mover", "3r3k/8/3n4/8/8/8/3R4/K2R4 w - - 0 1", "d2d6", 325},
    {"no rook behind the mover", "3r3k/8/3n4/8/8/8/3R4/K7 w - - 0 1", "d2d6", -175},
    // Black's queen behind its rook joins after the rook has taken: the rook exchange ends
    // with the queen taking back.
    {"hidden queen behind the defender", "3q3k/3r4/8/3p4/8/8/3R4/K2R4 w - - 0 1", "d2d5", -400},
    // The pawn takes, the knight takes back and the bishop behind the pawn wins the knight.
    {"bishop behind the capturing pawn", "4k3/8/5n2/3p4/4P3/8/6B1/K7 w - - 0 1", "e4d5", 100},
    {"knight takes back the pawn", "4k3/8/5n2/3p4/4P3/8/8/K7 w - - 0 1", "e4d5", 0},
    // A Black pawn on the second rank recaptures onto the first rank and promotes.
    {"defender promotes while recapturing", "4k3/8/8/8/8/8/4p3/K2n1R2 w - - 0 1", "f1d1", 325 - 1400},
    // Quiet queen promotion: nothing attacks e8, and no promotion gain is counted.
    {"quiet promotion, no defender", "k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 0},
    {"quiet promotion taken by the rook", "k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", -100},
    {"promotion defended by a hidden rook", "k2r4/4P3/8/8/8/8/8/K3R3 w - - 0 1", "e7e8q", 400},
    // Only an x-ray defender behind the mover: the early exit is skipped.
    {"x-ray defender behind the mover", "k7/8/4p3/8/4R3/8/K7/4r3 w - - 0 1", "e4e6", -400},
    // The defending king cannot take back a piece that is still defended.
    {"king cannot recapture a defended piece", "8/8/4k3/3p4/4P3/8/6B1/K7 w - - 0 1", "e4d5", 100},
    {"king recaptures an undefended piece", "8/8/4k3/3p4/8/8/8/K2R4 w - - 0 1", "d1d5", -400},
    {"en passant gains the captured pawn", "4k3/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6", 100},
};

TEST(Exchange, SeeCasesForBothColours) {
    for (const SeeCase& c : seeCases) {
        ASSERT_TRUE(setTestPosition(c.fen)) << c.name;
        Move m = findMove(c.move);
        ASSERT_NE(m, NoMove) << c.name;
        EXPECT_EQ(seeOf(m), c.expected) << c.name;

        std::string mirrored = mirrorFen(c.fen);
        ASSERT_TRUE(setTestPosition(mirrored.c_str())) << c.name;
        Move mm = findMove(mirrorMoveText(c.move));
        ASSERT_NE(mm, NoMove) << c.name << " mirrored";
        EXPECT_EQ(seeOf(mm), c.expected) << c.name << " mirrored";
    }
}

struct GivesCheckTally {
    long judged = 0, checking = 0, special = 0, discovered = 0;
};

GivesCheckTally judgeTrees(int depth, const char* file) {
    GivesCheckTally t;
    auto visit = [&]() {
        for (Move m : pseudoMoves()) {
            const Colour us = static_cast<Colour>(pos.turn);
            const int k = listOf(pos, opposite(us)).king;
            const bool direct = pieceReach[pos.board[moveFrom(m)]][moveTo(m) - k] != 0;
            const int predicted = us == White ? givesCheck<White>(pos, m) : givesCheck<Black>(pos, m);
            const bool actual = outcomeOf(m).givesCheck;
            ASSERT_EQ(predicted != 0, actual) << positionText() << " " << moveName(m);
            t.judged++;
            if (!actual) continue;
            t.checking++;
            if (m & MaskPromotionOrSpecial)
                t.special++;
            else if (!direct)
                t.discovered++;
        }
    };
    visitReferenceTrees(depth, visit, file);
    return t;
}

TEST(Exchange, GivesCheckAgreesWithMakeInEveryNodeOfTheReferenceTrees) {
    const GivesCheckTally t = judgeTrees(3, "perft.epd");
    EXPECT_GT(t.judged, 50000000);
    EXPECT_GT(t.checking, 1000000);
    EXPECT_GT(t.special, 100);
    EXPECT_GT(t.discovered, 100);
}

TEST(Exchange, GivesCheckAgreesWithMakeInEveryNodeOfTheChess960Trees) {
    Chess960Mode on;
    const GivesCheckTally t = judgeTrees(3, Perft960File);
    EXPECT_GT(t.judged, 10000000);
    EXPECT_GT(t.checking, 100000);
    EXPECT_GT(t.discovered, 100);
}

struct CheckCase {
    const char* name;
    const char* fen;
    const char* move;
    int expected;
};

const CheckCase checkCases[] = {
    {"knight jump", "4k3/8/8/8/8/8/8/K5N1 w - - 0 1", "g1f3", 0},
    {"knight jump onto a checking square", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", "e4d6", 1},
    {"blocked rook", "4k3/4p3/8/8/8/8/8/K2R4 w - - 0 1", "d1e1", 0},
    {"open rook", "4k3/8/8/8/8/8/8/K2R4 w - - 0 1", "d1e1", 1},
    {"discovery by the knight", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4c3", 1},
    {"push along the line uncovers nothing", "4k3/8/8/8/4P3/8/8/K3R3 w - - 0 1", "e4e5", 0},
    {"discovery by a pawn capture", "8/8/4k3/8/n7/1P6/B7/K7 w - - 0 1", "b3a4", 1},
    {"en passant opens the diagonal of the taken pawn", "6k1/8/8/3pP3/8/8/B7/K7 w - d6 0 1", "e5d6", 1},
    {"en passant opens the rank of both pawns", "8/8/8/R2pP2k/8/8/8/K7 w - d6 0 1", "e5d6", 1},
    {"en passant with nothing behind", "8/8/8/3pP3/8/8/8/K6k w - d6 0 1", "e5d6", 0},
    {"castling rook checks", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
    {"promotion checks along the rank", "7k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8q", 1},
    {"knight promotion checks", "8/1P1k4/8/8/8/8/8/K7 w - - 0 1", "b7b8n", 1},
    {"promotion to a knight that does not reach", "7k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8n", 0},
};

TEST(Exchange, GivesCheckCasesForBothColours) {
    for (const CheckCase& c : checkCases) {
        ASSERT_TRUE(setTestPosition(c.fen)) << c.name;
        Move m = findMove(c.move);
        ASSERT_NE(m, NoMove) << c.name;
        EXPECT_EQ(givesCheck<White>(pos, m), c.expected) << c.name;
        EXPECT_EQ(outcomeOf(m).givesCheck, c.expected != 0) << c.name;
        std::string mirrored = mirrorFen(c.fen);
        ASSERT_TRUE(setTestPosition(mirrored.c_str())) << c.name;
        Move mm = findMove(mirrorMoveText(c.move));
        ASSERT_NE(mm, NoMove) << c.name << " mirrored";
        EXPECT_EQ(givesCheck<Black>(pos, mm), c.expected) << c.name << " mirrored";
    }
}

}  // namespace
