// Square and rank tables: the written values, their shape, and Black's mirrored halves.
#include <gtest/gtest.h>

#include "board/tables.h"
#include "eval/pst.h"
#include "eval_util.h"

namespace {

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
            EXPECT_EQ(t.table[1][s], t.table[0][s ^ 0xF0]) << t.name << " " << s;
            if (!onBoard[s]) {
                EXPECT_EQ(t.table[0][s], 0) << t.name << " " << s;
                EXPECT_EQ(t.table[1][s], 0) << t.name << " " << s;
            }
        }
    }
}

TEST(EvalTables, WhiteSquareTablesAreLeftRightSymmetric) {
    for (const NamedTable& t : squareTables)
        for (int s = 0; s < 256; ++s)
            if (onBoard[s]) {
                EXPECT_EQ(t.table[0][s], t.table[0][s ^ 15]) << t.name << " " << s;
            }
}

TEST(EvalTables, WrittenValues) {
    struct Case {
        const SquareTable* table;
        Square square;
        int value;
    };
    const Case cases[] = {
        {&pstPawnMg[0], D4, 25},      {&pstPawnMg[0], A7, -15},     {&pstPawnMg[0], E3, 15},
        {&pstKnightMg[0], A8, -135},  {&pstKnightMg[0], D5, 20},    {&pstKnightMg[0], B1, -40},
        {&pstKnightEg[0], E4, 10},    {&pstKnightEg[0], H8, -40},   {&pstBishopMg[0], A1, -18},
        {&pstBishopMg[0], C6, 4},     {&pstBishopMg[0], B7, 0},     {&pstBishopEg[0], D4, 6},
        {&pstRookMg[0], A5, -6},      {&pstRookMg[0], E8, 3},       {&pstQueenMg[0], E1, -5},
        {&pstQueenMg[0], E2, 0},      {&pstQueenEg[0], A8, -24},    {&pstQueenEg[0], D5, 8},
        {&pstKingMg[0], G1, 50},      {&pstKingMg[0], E8, -70},     {&pstKingMg[0], B2, 40},
        {&pstKingEg[0], E4, 24},      {&pstKingEg[0], A1, -72},     {&pstKingEg[0], D7, 0},
        {&passedBonusMg[0], B6, 46},  {&passedBonusMg[0], H8, 10},  {&passerScale[0], C4, 26},
        {&passerScale[0], F5, 77},    {&passerScale[0], A3, 0},     {&candidateBonusMg[0], G7, 55},
        {&candidateBonusEg[0], D5, 40},
    };
    for (const Case& c : cases) EXPECT_EQ((*c.table)[c.square], c.value) << c.square;
    EXPECT_EQ(attackScale[1], 0);
    EXPECT_EQ(attackScale[2], 128);
    EXPECT_EQ(attackScale[9], 255);
    EXPECT_EQ(attackScale[15], 256);
    EXPECT_EQ(shelterPenalty[0][6], 11);
    EXPECT_EQ(shelterPenalty[0][11], 36);
    EXPECT_EQ(stormPenalty[0][6], 60);
    EXPECT_EQ(stormPenalty[0][8], 10);
}

}  // namespace
