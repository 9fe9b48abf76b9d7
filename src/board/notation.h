// Square and move text, FEN and move-text reading.
#pragma once

#include "board/position.h"

// Two characters plus NUL; "xx" for squares off the 64.
void squareText(Square s, char out[3]);
// At most five characters plus NUL; "xxxx" for the empty move.
void moveText(Move m, char out[6]);

// Reads the FEN from fields[0..10] (the eight ranks, side, castling, en passant), one text each.
// Returns 1 and replaces the board fields of pos (the caller rebuilds it) when the text
// describes a position that can arise in a game; returns 0 and leaves pos untouched otherwise.
int parseFen(Position& pos, const char (*fields)[64]);
// The legal move of the side to move named by text, or 0 (pos is rebuilt first).
Move parseMoveText(Position& pos, const char* text);
// Plays a legal move of a game (position command), compacting the key history when full.
void playGameMove(Position& pos, Move m);
