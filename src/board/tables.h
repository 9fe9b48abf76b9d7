// Start-up tables and hash keys: geometry of the 16 x 16 board, piece-code tables,
// pawn-rank masks, king-zone tables and the Zobrist keys. Read-only after initTables().
//
// The small geometry and piece-code tables are compile-time constants (built by the
// constexpr makers below); the keys, the 64K rank masks and the 256 x 256 king-zone
// tables are filled by initTables().
#pragma once

#include <cstdint>

#include "board/types.h"

// A table indexed by the difference x - y of two real squares (-119..119).
struct DiffTable {
    int8_t entry[239];
    // Indexing through the centre lets the compiler fold the offset into the address.
    constexpr int operator[](int d) const { return (entry + 119)[d]; }
};

// One of the 64 squares of the game (any int accepted).
constexpr bool realSquare(int s) { return s >= 0 && s < 256 && (s & 15) >= 4 && (s & 15) <= 11 && (s >> 4) >= 4 && (s >> 4) <= 11; }

// Direction lists, walked in this numeric order by both colours.
inline constexpr int bishopDirections[4] = {-17, -15, 15, 17};
inline constexpr int rookDirections[4] = {-16, -1, 1, 16};
inline constexpr int queenDirections[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
inline constexpr int kingDirections[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
inline constexpr int knightJumps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};

namespace tables_detail {

template <typename T, int N> struct Array { T v[N]; };
constexpr int sign(int x) { return (x > 0) - (x < 0); }
constexpr int absolute(int x) { return x < 0 ? -x : x; }

// Every difference of two real squares is 16 * dr + df with dr, df in -7..7 (the
// x-minus-y rank and file differences); f(dr, df) gives the entry, all others stay 0.
template <typename F> constexpr DiffTable makeDiff(F f) {
    DiffTable t{};
    for (int dr = -7; dr <= 7; dr++)
        for (int df = -7; df <= 7; df++) t.entry[16 * dr + df + 119] = static_cast<int8_t>(f(dr, df));
    return t;
}

// Steps from x toward y, where y - x has rank difference -dr and file difference -df.
constexpr int stepToward(int dr, int df) { return 16 * sign(-dr) + sign(-df); }
constexpr bool isKnightJump(int dr, int df) {
    return (absolute(dr) == 1 && absolute(df) == 2) || (absolute(dr) == 2 && absolute(df) == 1);
}
constexpr bool isDiagonal(int dr, int df) { return dr != 0 && absolute(dr) == absolute(df); }
constexpr bool isLine(int dr, int df) { return (dr == 0) != (df == 0); }
constexpr bool isAdjacent(int dr, int df) { return (dr != 0 || df != 0) && absolute(dr) <= 1 && absolute(df) <= 1; }

constexpr int knightStepOf(int dr, int df) { return isKnightJump(dr, df) ? -(16 * dr + df) : 0; }
constexpr int bishopStepOf(int dr, int df) { return isDiagonal(dr, df) ? stepToward(dr, df) : 0; }
constexpr int rookStepOf(int dr, int df) { return isLine(dr, df) ? stepToward(dr, df) : 0; }
constexpr int queenStepOf(int dr, int df) { return bishopStepOf(dr, df) ? bishopStepOf(dr, df) : rookStepOf(dr, df); }

// Whether a man of this code on x attacks y on an empty board (dr, df: x minus y).
// Pawns have a colour; the other types read the same for 2..6, 10..14 and 18..22.
constexpr bool reaches(int code, int dr, int df) {
    if (code == 9) return dr == -1 && absolute(df) == 1;  // White pawn: y = x + 15, x + 17
    if (code == 17) return dr == 1 && absolute(df) == 1;  // Black pawn: y = x - 15, x - 17
    int type = (code >= 2 && code <= 6) ? code : (code >= 10 && code <= 14) ? code - 8 : (code >= 18 && code <= 22) ? code - 16 : 0;
    switch (type) {
    case 2: return isKnightJump(dr, df);
    case 3: return isDiagonal(dr, df);
    case 4: return isLine(dr, df);
    case 5: return isDiagonal(dr, df) || isLine(dr, df);
    case 6: return isAdjacent(dr, df);
    default: return false;
    }
}

constexpr Array<DiffTable, 33> makePieceReach() {
    Array<DiffTable, 33> t{};
    for (int c = 0; c < 33; c++) t.v[c] = makeDiff([c](int dr, int df) { return reaches(c, dr, df) ? 1 : 0; });
    return t;
}

template <typename T, typename F> constexpr Array<T, 256> makeBySquare(F f) {
    Array<T, 256> t{};
    for (int s = 0; s < 256; s++) t.v[s] = static_cast<T>(f(s));
    return t;
}

constexpr int typeOfCode(int c) { return (c >= 1 && c <= 6) ? c : (c >= 9 && c <= 14) ? c - 8 : (c >= 17 && c <= 22) ? c - 16 : 0; }

template <typename F> constexpr Array<int, 33> makeByCode(F f) {
    Array<int, 33> t{};
    for (int c = 0; c < 33; c++) t.v[c] = f(c);
    return t;
}

constexpr int exchangeValueOf(int type) {
    constexpr int values[7] = {0, 100, 325, 325, 500, 1000, 10000};
    return values[type];
}

constexpr Array<int[256], 2> makePromotionSquare() {
    Array<int[256], 2> t{};
    for (int s = 0; s < 256; s++) {
        if (!realSquare(s) || (s >> 4) < 5 || (s >> 4) > 10) continue;
        t.v[0][s] = 176 + (s & 15);
        t.v[1][s] = 64 + (s & 15);
    }
    return t;
}

constexpr Array<int[33], 2> makeMobilityWeight() {
    Array<int[33], 2> t{};
    t.v[0][0] = t.v[1][0] = 1;
    for (int c = 17; c <= 22; c++) t.v[0][c] = 1;
    for (int c = 9; c <= 14; c++) t.v[1][c] = 1;
    return t;
}

constexpr Array<int, 16> makeRankMask(bool above) {
    Array<int, 16> t{};
    for (int r = 4; r <= 11; r++) t.v[r] = above ? 0xFFFF & ~((1 << r) - 1) : (1 << (r + 1)) - 1;
    return t;
}

inline constexpr auto squareFileData = makeBySquare<uint8_t>([](int s) { return s & 15; });
inline constexpr auto squareRankData = makeBySquare<uint8_t>([](int s) { return s >> 4; });
inline constexpr auto onBoardData = makeBySquare<uint8_t>([](int s) { return realSquare(s) ? 1 : 0; });
inline constexpr auto square64Data = makeBySquare<int>([](int s) { return realSquare(s) ? ((s & 15) - 4) + 8 * ((s >> 4) - 4) : 0; });
inline constexpr auto rankBitData = makeBySquare<int>([](int s) { return realSquare(s) ? 1 << (s >> 4) : 0; });
inline constexpr auto squareColourData = makeBySquare<int>([](int s) { return realSquare(s) && (((s & 15) + (s >> 4)) % 2 == 0) ? 1 : 0; });
inline constexpr auto promotionSquareData = makePromotionSquare();
inline constexpr auto pieceReachData = makePieceReach();
inline constexpr auto exchangeValueData = makeByCode([](int c) { return exchangeValueOf(typeOfCode(c)); });
inline constexpr auto pieceOrdinalData = makeByCode([](int c) { return typeOfCode(c) - 1; });
inline constexpr auto pieceIndexData = makeByCode([](int c) { return (c >= 9 && c <= 14) ? c - 9 : (c >= 17 && c <= 22) ? c - 11 : 0; });
inline constexpr auto mobilityWeightData = makeMobilityWeight();
inline constexpr auto ranksAtOrAboveData = makeRankMask(true);
inline constexpr auto ranksAtOrBelowData = makeRankMask(false);

// Lines on the 64 squares (index file + 8 * rank), one per queen direction in the order of
// queenDirections: the squares a slider crosses from a square on an empty board, their number,
// and the guard square where the line leaves the board.
struct RayTables {
    uint64_t mask[8][64];
    uint8_t length[8][64];
    uint8_t edge[8][64];
    uint8_t square[64];  // index back to the square
};
constexpr RayTables makeRays() {
    RayTables t{};
    for (int i = 0; i < 64; i++) {
        const int s = makeSquare(i % 8, i / 8);
        t.square[i] = static_cast<uint8_t>(s);
        for (int d = 0; d < 8; d++) {
            const int step = queenDirections[d];
            int q = s + step;
            int n = 0;
            for (; realSquare(q); q += step, n++) t.mask[d][i] |= uint64_t{1} << square64Data.v[q];
            t.length[d][i] = static_cast<uint8_t>(n);
            t.edge[d][i] = static_cast<uint8_t>(q);
        }
    }
    return t;
}
// The queen direction (0..7) of a step, by step + 17; steps that are no direction give 0.
constexpr Array<int8_t, 35> makeDirectionIndex() {
    Array<int8_t, 35> t{};
    for (int d = 0; d < 8; d++) t.v[queenDirections[d] + 17] = static_cast<int8_t>(d);
    return t;
}
inline constexpr RayTables raysData = makeRays();
inline constexpr auto directionIndexData = makeDirectionIndex();

}  // namespace tables_detail

// By square (0..255).
inline constexpr const uint8_t (&squareFile)[256] = tables_detail::squareFileData.v;  // s & 15: column, a..h are 4..11
inline constexpr const uint8_t (&squareRank)[256] = tables_detail::squareRankData.v;  // s >> 4: row, ranks 1..8 are 4..11
inline constexpr const uint8_t (&onBoard)[256] = tables_detail::onBoardData.v;
inline constexpr const int (&square64)[256] = tables_detail::square64Data.v;      // file + 8 * rank for real squares, 0 elsewhere
// The occupancy bit of a real square.
constexpr uint64_t squareBit(int s) { return uint64_t{1} << square64[s]; }
inline constexpr const int (&rankBit)[256] = tables_detail::rankBitData.v;        // 1 << squareRank for real squares, 0 elsewhere
inline constexpr const int (&squareColour)[256] = tables_detail::squareColourData.v;  // 1 on a1's colour
inline constexpr const int (&promotionSquare)[2][256] = tables_detail::promotionSquareData.v;  // [colourIndex][s], ranks 2..7 only

// By square difference.
inline constexpr DiffTable knightStep = tables_detail::makeDiff(tables_detail::knightStepOf);
inline constexpr DiffTable bishopStep = tables_detail::makeDiff(tables_detail::bishopStepOf);
inline constexpr DiffTable rookStep = tables_detail::makeDiff(tables_detail::rookStepOf);
inline constexpr DiffTable queenStep = tables_detail::makeDiff(tables_detail::queenStepOf);
inline constexpr DiffTable kingStep = tables_detail::makeDiff(
    [](int dr, int df) { return tables_detail::isAdjacent(dr, df) ? -(16 * dr + df) : 0; });
inline constexpr DiffTable anyStep = tables_detail::makeDiff([](int dr, int df) {
    return tables_detail::queenStepOf(dr, df) ? tables_detail::queenStepOf(dr, df) : tables_detail::knightStepOf(dr, df);
});
inline constexpr DiffTable distance = tables_detail::makeDiff([](int dr, int df) {
    return tables_detail::absolute(dr) > tables_detail::absolute(df) ? tables_detail::absolute(dr) : tables_detail::absolute(df);
});
inline constexpr DiffTable fileDistance = tables_detail::makeDiff([](int, int df) { return tables_detail::absolute(df); });
// [piece code][x - y]: a piece on x attacks y on an empty board
inline constexpr const DiffTable (&pieceReach)[33] = tables_detail::pieceReachData.v;

// By piece code (0..32).
inline constexpr const int (&exchangeValue)[33] = tables_detail::exchangeValueData.v;
inline constexpr const int (&pieceOrdinal)[33] = tables_detail::pieceOrdinalData.v;
inline constexpr const int (&pieceIndex)[33] = tables_detail::pieceIndexData.v;
inline constexpr const int (&mobilityWeight)[2][33] = tables_detail::mobilityWeightData.v;  // [colourIndex of the mover][code]

// Lines by queen direction and 64-square index.
inline constexpr const tables_detail::RayTables& rays = tables_detail::raysData;
constexpr int directionIndex(int step) { return tables_detail::directionIndexData.v[step + 17]; }

// Pawn-rank masks (bit r = row r).
inline constexpr const int (&ranksAtOrAbove)[16] = tables_detail::ranksAtOrAboveData.v;
inline constexpr const int (&ranksAtOrBelow)[16] = tables_detail::ranksAtOrBelowData.v;
extern uint8_t lowestRank[65536];
extern uint8_t highestRank[65536];

// King-zone tables [from][king]: a square next to king reachable in one move on an empty board.
extern uint8_t kingZoneKnight[256][256];
extern uint8_t kingZoneBishop[256][256];
extern uint8_t kingZoneRook[256][256];
extern uint8_t kingZoneQueen1[256][256];
extern uint8_t kingZoneQueen2[256][256];

// Hash keys.
using HashKey = uint64_t;
constexpr uint32_t keyLow(HashKey k) { return static_cast<uint32_t>(k); }
constexpr uint32_t keyHigh(HashKey k) { return static_cast<uint32_t>(k >> 32); }
extern HashKey squareKeys[23][256];
extern HashKey enpassantKeys[256];
extern HashKey sideKey;
extern HashKey materialKeys[22][16];

// Fills every table that is not a compile-time constant; first thing at start-up.
// Draws the keys from a fresh generator, so calling it again gives the same keys.
void initTables();
// Next key of the deterministic generator (only initTables draws keys).
HashKey randomKey();
