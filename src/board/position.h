// A position with its piece lists and keys; every board routine takes the one it works on.
#pragma once

#include <bit>
#include <cstdint>

#include "board/tables.h"
#include "board/types.h"

// Squares of one kind of man of one colour; order matters to the generators.
struct SquareList {
    int count;
    int square[16];
};

struct PieceList {
    int pieceCount;          // knights, bishops, rooks and queens
    SquareList list[6];      // indexed by type: list[Pawn] .. list[Queen]; list[0] unused
    int pawnFiles[16];       // per column: OR of rankBit over this colour's pawns
    int pawnAttacks[256];    // per square: how many of this colour's pawns attack it
    int king;
    int slot[256];           // position of the man on a square within its list
};

// Game plies the key history keeps; playGameMove compacts beyond it,
// and the extra room holds the plies of a search below the deepest game position.
constexpr int KeyHistoryGame = 1024;
constexpr int KeyHistorySize = KeyHistoryGame + 1024;

struct Position {
    PieceList lists[2];  // [colourIndex]
    int board[256];
    int moved[256];
    int turn;
    int enpassantSquare;
    int rule50moves;
    int captureSquare;
    int keys;
    // The game's move number as a FEN gives it: one more after each of Black's moves. Only
    // the game's moves keep it (playGameMove), so the search never pays for it.
    int fullMove;
    HashKey keyHistory[KeyHistorySize];
    HashKey pawnKey;
    HashKey pieceKey;
    HashKey materialKey;
    uint64_t occupied;  // squareBit of every real square that is not empty
};

inline PieceList& listOf(Position& pos, Colour c) { return pos.lists[colourIndex(c)]; }
inline const PieceList& listOf(const Position& pos, Colour c) { return pos.lists[colourIndex(c)]; }
inline HashKey positionKey(const Position& pos) { return pos.pieceKey ^ pos.pawnKey; }

// Along a line from the real square s in one of the queen directions: the first occupied
// square (a man or the guard beyond the edge) and the empty squares before it, found from
// the occupancy bits of the line.
struct LineEnd {
    Square square;
    int empties;
};
inline LineEnd lineEnd(const Position& pos, Square s, int step) {
    const int d = directionIndex(step);
    const int i = square64[s];
    const uint64_t blockers = rays.mask[d][i] & pos.occupied;
    if (blockers == 0) return {rays.edge[d][i], rays.length[d][i]};
    // Positive steps run toward higher indices.
    const int b = step > 0 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
    return {rays.square[b], rays.length[d][i] - rays.length[d][b] - 1};
}
inline Square firstMan(const Position& pos, Square s, int step) { return lineEnd(pos, s, step).square; }

struct UndoRecord {
    int enpassantSquare;
    int rule50moves;
    int captureSquare;
    HashKey pawnKey;
    HashKey pieceKey;
    HashKey materialKey;
    uint64_t occupied;
};

void setStartPosition(Position& pos);
// Everything derived from the board fields: piece lists, pawn files and attacks, keys.
void rebuildPosition(Position& pos);
