// Start-up tables and hash keys: geometry of the 16 x 16 board, piece-code tables,
// pawn-rank masks, king-zone tables and the Zobrist keys. Read-only after initTables().
#pragma once

#include <cstdint>

#include "board/types.h"

// A table indexed by the difference x - y of two real squares (-119..119).
struct DiffTable {
    int8_t entry[239];
    constexpr int operator[](int d) const { return entry[d + 119]; }
};

// By square (0..255).
extern const uint8_t squareFile[256];  // s & 15: column, a..h are 4..11
extern const uint8_t squareRank[256];  // s >> 4: row, ranks 1..8 are 4..11
extern const uint8_t onBoard[256];
extern const int square64[256];    // file + 8 * rank for real squares, 0 elsewhere
extern const int rankBit[256];     // 1 << squareRank for real squares, 0 elsewhere
extern const int squareColour[256];  // 1 on a1's colour
extern const int promotionSquare[2][256];  // [colourIndex][s], ranks 2..7 only

// By square difference.
extern const DiffTable knightStep;
extern const DiffTable bishopStep;
extern const DiffTable rookStep;
extern const DiffTable queenStep;
extern const DiffTable kingStep;
extern const DiffTable anyStep;
extern const DiffTable distance;
extern const DiffTable fileDistance;
extern const DiffTable pieceReach[33];  // [piece code][x - y]: a piece on x attacks y on an empty board

// By piece code (0..32).
extern const int exchangeValue[33];
extern const int pieceOrdinal[33];
extern const int pieceIndex[33];
extern const int mobilityWeight[2][33];  // [colourIndex of the mover][code]

// Direction lists, walked in this numeric order by both colours.
extern const int bishopDirections[4];
extern const int rookDirections[4];
extern const int queenDirections[8];
extern const int kingDirections[8];
extern const int knightJumps[8];

// Pawn-rank masks (bit r = row r).
extern const int ranksAtOrAbove[16];
extern const int ranksAtOrBelow[16];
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
void initTables();
// Next key of the deterministic generator (only initTables draws keys).
HashKey randomKey();
