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

// One castling right of one colour: the rook's start square (NoSquare when the right was never
// granted) and the occupancy bits of the squares that must be empty besides king and rook.
struct CastlingRight {
    Square rook;
    uint64_t between;
};
enum CastlingSide : int { ShortSide, LongSide };

struct Position {
    PieceList lists[2];  // [colourIndex]
    int board[256];
    // Moves away from a square by a king or rook (castling's rook part not counted) and rooks
    // captured on it. A right lives while both its squares read 0; moved[NoSquare] is 1 whenever
    // a right names NoSquare, so a right never granted reads as spent.
    int moved[256];
    // Where the castling men start; fixed for the game, so Chess960 arrangements cost nothing
    // per move. castlingKing is NoSquare when the colour was granted no right.
    Square castlingKing[2];            // [colourIndex]
    CastlingRight castling[2][2];      // [colourIndex][CastlingSide]
    // Castling is read and written as the king taking its own rook (Chess960 notation).
    bool chess960 = false;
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
inline LineEnd lineEnd(uint64_t occupied, Square s, int step) {
    const int d = directionIndex(step);
    const int i = square64[s];
    const uint64_t blockers = rays.mask[d][i] & occupied;
    if (blockers == 0) return {rays.edge[d][i], rays.length[d][i]};
    // Positive steps run toward higher indices.
    const int b = step > 0 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
    return {rays.square[b], rays.length[d][i] - rays.length[d][b] - 1};
}
inline LineEnd lineEnd(const Position& pos, Square s, int step) { return lineEnd(pos.occupied, s, step); }
inline Square firstMan(const Position& pos, Square s, int step) { return lineEnd(pos.occupied, s, step).square; }

struct UndoRecord {
    int enpassantSquare;
    int rule50moves;
    int captureSquare;
    HashKey pawnKey;
    HashKey pieceKey;
    HashKey materialKey;
    uint64_t occupied;
};

// Us may still castle to that side: neither the king nor the rook has moved.
template <Colour Us, CastlingSide Side> inline bool castlingRightExists(const Position& pos) {
    return pos.moved[pos.castlingKing[colourIndex(Us)]] == 0 && pos.moved[pos.castling[colourIndex(Us)][Side].rook] == 0;
}
// The castling Move of Us to that side: the king's move to g1 or c1 (mirrored for Black) from
// wherever it starts, with the special flag; the rook's move is implied.
template <Colour Us, CastlingSide Side> inline Move castlingMove(const Position& pos) {
    return makeMoveWord(relative<Us>(Side == ShortSide ? G1 : C1), pos.castlingKing[colourIndex(Us)], King, 0, 0, 1);
}
// The side of a castling Move, from the king's destination.
inline CastlingSide castlingSide(Move m) { return (moveTo(m) & 15) == (G1 & 15) ? ShortSide : LongSide; }

// Grants c the right to castle to side with the king on king and the rook on rook, clearing
// their moved counters; the caller has checked that they stand there.
void grantCastlingRight(Position& pos, Colour c, CastlingSide side, Square king, Square rook);
// Withdraws the rights whose king is not on e1 (e8) or whose rook is not in its corner, which
// only Chess960 notation can name; returns how many were withdrawn.
int dropChess960Rights(Position& pos);
// Withdraws every right: the moved counters all 1, no castling squares.
void clearCastlingRights(Position& pos);

// The castling notation flag is the caller's, kept as it was.
void setStartPosition(Position& pos);
// Everything derived from the board fields: piece lists, pawn files and attacks, keys.
void rebuildPosition(Position& pos);
