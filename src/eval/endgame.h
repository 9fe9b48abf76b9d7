// Endgame knowledge: scale factors from the material, the position checks on them, and
// the exact draws of king and pawn against king and of the wrong rook-pawn bishop.
#pragma once

#include "board/position.h"

struct MaterialCounts {
    int pawns;
    int knights;
    int bishops;
    int rooks;
    int queens;
    int pieces;  // knights + bishops + rooks + queens
};

struct MaterialScales {
    int whiteScale;
    int blackScale;
    int flags;
};

// counts[colourIndex]
MaterialScales materialScales(const MaterialCounts (&counts)[2]);

// Lowers the working scales (16 -> 8 or 1) by the bishop and rook-pawn checks the flags ask for.
void scaleChecks(const Position& pos, int flags, int& whiteScale, int& blackScale);

// Normalised squares: the pawn's side is White, its pawn on files a..d moving up the board.
// toMove is 8 when the pawn's side is to move, 16 otherwise.
int kpkDraw(int pawn, int defendingKing, int attackingKing, int toMove);
int wrongBishopDraw(int bishop, int pawn, int defendingKing, int skipFileTest);
