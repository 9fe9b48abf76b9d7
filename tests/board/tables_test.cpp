// The precomputed tables: the stated cases and their defining rules over every square pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "board/tables.h"
#include "support/test_position.h"

namespace {

// Works out from a square's file and rank what the lookup tables hold and compares entry by entry.
// Squares index a 16-wide, 256-entry board whose real 8x8 part sits inside a border, so loops sort
// real squares from border ones first. Step, distance and reach tables are indexed by origin minus
// target, which can be negative. Rank masks, king zones and keys are read after ensureTables().
// The key test also refills the shared tables, so a refill has to give the same contents.
bool real(int s) { return s >= 0 && s < 256 && onBoard[s]; }
// Real squares have low four bits from 4 to 11: A1 is 4 * 16 + 4 = 68 and gives file 0. For border
// squares the result is no file.
int fileOf(int s) { return (s & 15) - 4; }
int rankOf(int s) { return (s >> 4) - 4; }

TEST(Tables, StatedDifferenceCases) {
    EXPECT_EQ(knightStep[A1 - B3], 33);
    EXPECT_EQ(knightStep[B3 - A1], -33);
    EXPECT_EQ(rookStep[A1 - A8], 16);
    EXPECT_EQ(bishopStep[A1 - H8], 17);
    EXPECT_EQ(queenStep[A1 - B3], 0);
    EXPECT_EQ(anyStep[A1 - B3], 33);
    EXPECT_EQ(distance[A1 - H8], 7);
    EXPECT_EQ(distance[E4 - E4], 0);
    EXPECT_EQ(fileDistance[A1 - H8], 7);
    EXPECT_EQ(pieceReach[9][E4 - F5], 1);
    EXPECT_EQ(pieceReach[9][E4 - F3], 0);
    EXPECT_EQ(pieceReach[17][E4 - F3], 1);
    EXPECT_EQ(pieceReach[13][A1 - H8], 1);
}

// Every difference table against its rule, for every pair of real squares.
TEST(Tables, DifferenceTablesFollowTheirRules) {
    for (int x = 0; x < 256; x++) {
        if (!real(x)) continue;
        for (int y = 0; y < 256; y++) {
            if (!real(y)) continue;
            // Negative whenever y has the higher index: x = A1 (68) and y = B3 (101) give -33.
            const int d = x - y;
            const int df = fileOf(y) - fileOf(x), dr = rankOf(y) - rankOf(x);  // from x toward y
            const int adf = std::abs(df), adr = std::abs(dr);
            const bool jump = (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
            const bool diagonal = adf == adr && adf != 0;
            // Exactly one difference must be zero, so x == y, where both are, counts as no line.
            const bool line = (adf == 0) != (adr == 0);
            const bool adjacent = std::max(adf, adr) == 1;
            // Each sign adds -1, 0 or 1, so A1 toward H8 gives 16 + 1 = 17. Unaligned pairs get a
            // value too, so it is used only behind diagonal or line.
            const int unit = 16 * ((dr > 0) - (dr < 0)) + ((df > 0) - (df < 0));
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            ASSERT_EQ(knightStep[d], jump ? y - x : 0);
            ASSERT_EQ(bishopStep[d], diagonal ? unit : 0);
            ASSERT_EQ(rookStep[d], line ? unit : 0);
            ASSERT_EQ(queenStep[d], diagonal || line ? unit : 0);
            ASSERT_EQ(kingStep[d], adjacent ? y - x : 0);
            // A jump has unequal, non-zero differences, so it cannot also be aligned and the order
            // of the two tests does not matter.
            ASSERT_EQ(anyStep[d], diagonal || line ? unit : jump ? y - x : 0);
            ASSERT_EQ(distance[d], std::max(adf, adr));
            ASSERT_EQ(fileDistance[d], adf);
            // A step leads from x to y in whole steps.
            if (queenStep[d]) {
                ASSERT_EQ((y - x) % queenStep[d], 0);
            }
            // Pawn reach means captures and depends on colour: code 9 reaches one rank up, code 17
            // one rank down. The square straight ahead has adf 0 and is not reached.
            ASSERT_EQ(pieceReach[9][d], dr == 1 && adf == 1 ? 1 : 0);
            ASSERT_EQ(pieceReach[17][d], dr == -1 && adf == 1 ? 1 : 0);
            for (int colour : {0, 8, 16}) {
                ASSERT_EQ(pieceReach[colour + 2][d], jump ? 1 : 0);
                ASSERT_EQ(pieceReach[colour + 3][d], diagonal ? 1 : 0);
                ASSERT_EQ(pieceReach[colour + 4][d], line ? 1 : 0);
                ASSERT_EQ(pieceReach[colour + 5][d], diagonal || line ? 1 : 0);
                ASSERT_EQ(pieceReach[colour + 6][d], adjacent ? 1 : 0);
            }
            // These codes name no man, except 1, the bare pawn, which has no colour and so no
            // forward direction.
            for (int code : {0, 1, 7, 8, 15, 16, 23, 24, 31, 32}) ASSERT_EQ(pieceReach[code][d], 0) << code;
        }
    }
}

TEST(Tables, SquareTables) {
    EXPECT_EQ(square64[A1], 0);
    EXPECT_EQ(square64[H1], 7);
    EXPECT_EQ(square64[A2], 8);
    EXPECT_EQ(square64[H8], 63);
    // The bit number counts border rows: the first rank is row 4, giving 1 << 4 = 16, and the
    // eighth is row 11, giving 2048.
    EXPECT_EQ(rankBit[A1], 16);
    EXPECT_EQ(rankBit[H8], 2048);
    EXPECT_EQ(squareColour[A1], 1);
    EXPECT_EQ(squareColour[B1], 0);
    EXPECT_EQ(squareColour[H8], 1);
    EXPECT_EQ(promotionSquare[0][E2], E8);
    EXPECT_EQ(promotionSquare[0][A7], A8);
    EXPECT_EQ(promotionSquare[1][H7], H1);
    // A pawn cannot stand on its own first rank. The 0 is not a real square, so it can mean none.
    EXPECT_EQ(promotionSquare[0][E1], 0);
    EXPECT_EQ(promotionSquare[1][E8], 0);
    int real64 = 0;
    std::set<int> seen;
    for (int s = 0; s < 256; s++) {
        EXPECT_EQ(squareFile[s], s & 15);
        EXPECT_EQ(squareRank[s], s >> 4);
        if (!onBoard[s]) {
            // An or is zero only when all its operands are, so one check covers five entries.
            EXPECT_EQ(square64[s] | rankBit[s] | squareColour[s] | promotionSquare[0][s] | promotionSquare[1][s], 0) << s;
            continue;
        }
        real64++;
        seen.insert(square64[s]);
        EXPECT_EQ(rankBit[s], 1 << (s >> 4));
    }
    EXPECT_EQ(real64, 64);
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(*seen.rbegin(), 63);
}

// A square's rank from White's side is its own; from Black's side that of the square it
// stands for on the board turned over.
TEST(Tables, RelativeRanks) {
    struct Case { Square s; int white; int black; };
    const Case cases[] = {
        {A1, Rank1, Rank8}, {E2, Rank2, Rank7}, {D4, Rank4, Rank5}, {H7, Rank7, Rank2}, {B8, Rank8, Rank1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relativeRank<White>(c.s), c.white) << c.s;
        EXPECT_EQ(relativeRank<Black>(c.s), c.black) << c.s;
    }
    for (int file = 0; file < 8; file++)
        for (int rank = 0; rank < 8; rank++) {
            const Square s = makeSquare(file, rank);
            EXPECT_EQ(relativeRank<White>(s), rank) << s;
            // Turning the board over maps E2 to E7, whose rank from White's side is the one Black
            // sees for E2.
            EXPECT_EQ(relativeRank<Black>(s), relativeRank<White>(relative<Black>(s))) << s;
        }
}

TEST(Tables, PieceCodeTables) {
    const int values[7] = {0, 100, 325, 325, 500, 1000, 10000};
    for (int c = 0; c < 33; c++) {
        const int type = c & 7;
        // The low three bits alone would let through codes such as 25, which has type 1 but
        // belongs to neither colour, hence the explicit ranges.
        const bool piece = type >= 1 && type <= 6 && (c < 8 || (c > 8 && c < 15) || (c > 16 && c < 23));
        EXPECT_EQ(exchangeValue[c], piece ? values[type] : 0) << c;
        // Pawns have ordinal 0, so codes without a man need -1.
        EXPECT_EQ(pieceOrdinal[c], piece ? type - 1 : -1) << c;
        // The twelve coloured codes pack into 0 to 11: 9 gives 0, and 17 gives 17 - 11 = 6. The
        // other codes share 0 with code 9, so the index alone does not prove that a man is there.
        EXPECT_EQ(pieceIndex[c], (c >= 9 && c <= 14) ? c - 9 : (c >= 17 && c <= 22) ? c - 11 : 0) << c;
        EXPECT_EQ(mobilityWeight[0][c], c == 0 || (c >= 17 && c <= 22) ? 1 : 0) << c;
        EXPECT_EQ(mobilityWeight[1][c], c == 0 || (c >= 9 && c <= 14) ? 1 : 0) << c;
    }
}

// Order counts as much as content here, because king-zone entries depend on which direction comes
// first or last.
TEST(Tables, DirectionLists) {
    const int bishop[4] = {-17, -15, 15, 17}, rook[4] = {-16, -1, 1, 16};
    const int queen[8] = {-17, -16, -15, -1, 1, 15, 16, 17}, knight[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
    for (int i = 0; i < 4; i++) EXPECT_EQ(bishopDirections[i], bishop[i]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(rookDirections[i], rook[i]);
    for (int i = 0; i < 8; i++) EXPECT_EQ(queenDirections[i], queen[i]);
    for (int i = 0; i < 8; i++) EXPECT_EQ(kingDirections[i], queen[i]);
    for (int i = 0; i < 8; i++) EXPECT_EQ(knightJumps[i], knight[i]);
}

TEST(Tables, PawnRankMasks) {
    ensureTables();
    // The masks run into the border rows: from row 4 up sets bits 4 to 15, from row 4 down sets
    // bits 0 to 4.
    EXPECT_EQ(ranksAtOrAbove[4], 0xFFF0);
    EXPECT_EQ(ranksAtOrAbove[11], 0xF800);
    EXPECT_EQ(ranksAtOrBelow[4], 0x1F);
    EXPECT_EQ(ranksAtOrBelow[11], 0xFFF);
    for (int r : {0, 3, 12, 15}) {
        EXPECT_EQ(ranksAtOrAbove[r], 0) << r;
        EXPECT_EQ(ranksAtOrBelow[r], 0) << r;
    }
    // An empty set gives lowest 11 and highest 4, a crossed pair that no set of real ranks can
    // produce.
    EXPECT_EQ(lowestRank[0], 11);
    EXPECT_EQ(highestRank[0], 4);
    EXPECT_EQ(lowestRank[0x0820], 5);
    EXPECT_EQ(highestRank[0x0820], 11);
    // Only bits 4 to 11 count, so a mask with nothing but border bits behaves like the empty one.
    EXPECT_EQ(lowestRank[0x000F], 11);
    EXPECT_EQ(highestRank[0xF00F], 4);
    EXPECT_EQ(lowestRank[0xF010], 4);
    EXPECT_EQ(highestRank[0x0FF0], 11);
    EXPECT_EQ(highestRank[0x0030 | 0x8000], 5);
}

TEST(Tables, KingZoneStatedCases) {
    ensureTables();
    EXPECT_EQ(kingZoneKnight[D4][E4], F5);  // f3 is adjacent too but comes earlier in the jump order
    // Both c2 and e2 touch the king; e2 is jump -31, listed after c2's -33, and the later match
    // stays.
    EXPECT_EQ(kingZoneKnight[D4][D2], E2);
    EXPECT_EQ(kingZoneQueen1[D4][D8], D7);
    EXPECT_EQ(kingZoneQueen2[D4][D8], 0);
    EXPECT_EQ(kingZoneRook[A1][B3], A2);
    EXPECT_EQ(kingZoneRook[A1][A2], B1);  // the ray that runs into the king gives nothing
    EXPECT_EQ(kingZoneBishop[A1][C2], B2);
    EXPECT_EQ(kingZoneRook[A1][C3], 0);
    // from = king: every first step is adjacent; the last direction wins, the queen's first is -17.
    EXPECT_EQ(kingZoneKnight[D4][D4], 0);
    EXPECT_EQ(kingZoneRook[D4][D4], D5);
    EXPECT_EQ(kingZoneBishop[D4][D4], E5);
    // The two queen tables take opposite ends of the direction list: c3 lies at -17, the first
    // entry, and e5 at 17, the last.
    EXPECT_EQ(kingZoneQueen1[D4][D4], C3);
    EXPECT_EQ(kingZoneQueen2[D4][D4], E5);
    // The ray stops at the first square next to the king, not the last.
    EXPECT_EQ(kingZoneRook[A4][E4], D4);
    EXPECT_EQ(kingZoneQueen1[A1][H8], G7);
}

// Each king-zone entry is 0 or a real square next to the king that the piece reaches on an
// empty board; the entries of non-real squares are 0.
TEST(Tables, KingZoneEntriesAreReachableNeighbours) {
    ensureTables();
    for (int from = 0; from < 256; from++) {
        for (int king = 0; king < 256; king++) {
            const int zone[5] = {kingZoneKnight[from][king], kingZoneBishop[from][king], kingZoneRook[from][king],
                                 kingZoneQueen1[from][king], kingZoneQueen2[from][king]};
            const int codes[5] = {10, 11, 12, 13, 13};
            if (!real(from) || !real(king)) {
                for (int z : zone) ASSERT_EQ(z, 0);
                continue;
            }
            for (int i = 0; i < 5; i++) {
                if (!zone[i]) continue;
                ASSERT_TRUE(real(zone[i]));
                ASSERT_EQ(distance[zone[i] - king], 1) << from << " " << king;
                ASSERT_EQ(pieceReach[codes[i]][from - zone[i]], 1) << from << " " << king;
            }
            if (kingZoneQueen2[from][king]) {
                ASSERT_NE(kingZoneQueen1[from][king], 0);
                ASSERT_NE(queenStep[from - kingZoneQueen1[from][king]], queenStep[from - kingZoneQueen2[from][king]]);
            }
            // A knight jump onto a neighbour of the king is always found.
            bool any = false;
            // The sum can leave the array, so real() has to come before the distance lookup.
            for (int j : knightJumps) any |= real(from + j) && distance[from + j - king] == 1;
            ASSERT_EQ(any, kingZoneKnight[from][king] != 0);
        }
    }
}

// The keys re-derived from the generator's definition, in the specified draw order.
TEST(Tables, KeysFollowTheDrawOrder) {
    ensureTables();
    uint32_t state = 1;
    // A key takes 16 steps of four bits each, lowest digit first. From state 1 the first step
    // gives 2745024; shifted right by 16 that is 41, whose low four bits are 9, the last hex digit
    // of squareKeys[9][0].
    auto draw = [&state]() {
        uint64_t key = 0;
        for (int i = 0; i < 16; i++) {
            state = state * 214013u + 2531011u;
            key |= static_cast<uint64_t>((state >> 16) & 15) << (4 * i);
        }
        return key;
    };
    // Border squares use up draws too; skipping them would shift every later key. Each square
    // takes 13 keys, twelve for men and one for en passant.
    for (int s = 0; s < 256; s++) {
        for (int c : {9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22}) ASSERT_EQ(squareKeys[c][s], draw()) << c << " " << s;
        ASSERT_EQ(enpassantKeys[s], draw()) << s;
    }
    for (int i = 0; i < 16; i++)
        for (int c : {9, 10, 11, 12, 13, 17, 18, 19, 20, 21}) ASSERT_EQ(materialKeys[c][i], draw()) << c << " " << i;
    // Filling the tables again reproduces the same keys.
    const HashKey last = materialKeys[21][15];
    initTables();
    // This is the last key drawn, so it would differ if the refill carried on from the old
    // generator state.
    EXPECT_EQ(materialKeys[21][15], last);
    EXPECT_EQ(squareKeys[9][0], 0xB9B11902E6C14E39ull);
}

}  // namespace
