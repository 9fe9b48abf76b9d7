// Square and rank tables: the written values, their shape, and Black's mirrored halves.
#include <gtest/gtest.h>

#include "board/tables.h"
#include "eval/pst.h"
#include "eval_util.h"

namespace {

// Pairs a table with its name so that one loop can check them all and a failure still says which
// table broke. The pointer leads to two halves: table[0] is White's and table[1] is Black's.
struct NamedTable {
    const char* name;
    SquareTable* table;  // [2]
};

const NamedTable squareTables[] = {
    {"pstPawnMg", pstPawnMg},         {"pstKnightMg", pstKnightMg},       {"pstKnightEg", pstKnightEg},
    {"pstBishopMg", pstBishopMg},     {"pstBishopEg", pstBishopEg},       {"pstRookMg", pstRookMg},
    {"pstQueenMg", pstQueenMg},       {"pstQueenEg", pstQueenEg},         {"pstKingMg", pstKingMg},
    {"pstKingEg", pstKingEg},         {"passedBonusMg", passedBonusMg},   {"passerScale", passerScale},
    {"candidateBonusMg", candidateBonusMg}, {"candidateBonusEg", candidateBonusEg},
};

TEST(EvalTables, BlackPiecesOnTheirHomeSquaresGetWhitesValues) {
    ensureEval();
    EXPECT_EQ(pstKnightMg[1][G8], -40);
    EXPECT_EQ(pstKnightEg[1][G8], -30);
    EXPECT_EQ(pstKingMg[1][G8], 50);
    EXPECT_EQ(pstKingEg[1][G8], -48);
    EXPECT_EQ(pstQueenMg[1][D8], -5);
    EXPECT_EQ(pstPawnMg[1][E5], 25);  // Black's e5 is White's e4
    EXPECT_EQ(passerScale[1][C2], 256);
    EXPECT_EQ(passedBonusMg[1][C2], 70);
    EXPECT_EQ(candidateBonusEg[1][C3], 70);
}

TEST(EvalTables, BlackRankTablesAreIndexedFromTheOtherEnd) {
    ensureEval();
    // Index 4 for Black must read White's entry 15 - 4 = 11, and index 9 White's entry 6.
    EXPECT_EQ(shelterPenalty[1][4], 36);
    EXPECT_EQ(stormPenalty[1][9], 60);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(shelterPenalty[1][r], shelterPenalty[0][15 - r]) << r;
        EXPECT_EQ(stormPenalty[1][r], stormPenalty[0][15 - r]) << r;
    }
}

TEST(EvalTables, EverySquareTableIsMirroredAndZeroOffTheBoard) {
    ensureEval();
    for (const NamedTable& t : squareTables) {
        for (int s = 0; s < 256; ++s) {
            // Flipping the high four bits turns row r into 15 - r, so A1 (0x44) pairs with A8
            // (0xB4), and border squares pair with border squares.
            EXPECT_EQ(t.table[1][s], t.table[0][s ^ 0xF0]) << t.name << " " << s;
            if (!onBoard[s]) {
                EXPECT_EQ(t.table[0][s], 0) << t.name << " " << s;
                EXPECT_EQ(t.table[1][s], 0) << t.name << " " << s;
            }
        }
    }
}

// Only White's halves are compared here, because the mirror test ties Black's halves to them.
TEST(EvalTables, WhiteSquareTablesAreLeftRightSymmetric) {
    for (const NamedTable& t : squareTables)
        for (int s = 0; s < 256; ++s)
            if (onBoard[s]) {
                // Flipping the low four bits swaps the files, so E1 (0x48) is compared with D1
                // (0x47).
                EXPECT_EQ(t.table[0][s], t.table[0][s ^ 15]) << t.name << " " << s;
            }
}

}  // namespace
