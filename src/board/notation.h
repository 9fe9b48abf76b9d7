// Square and move text, FEN and move-text reading.
#pragma once

#include "board/position.h"

// Two characters plus NUL; "xx" for squares off the 64.
void squareText(Square s, char out[3]);
// At most five characters plus NUL; "xxxx" for the empty move.
void moveText(Move m, char out[6]);

// 1 if the two strings are identical (case-sensitive), else 0: all keyword matching.
int tokenEquals(const char* a, const char* b);
// Integer value of a token as the C library reads it, clamped to the int range so that no
// later product of it overflows.
int tokenValue(const char* token);

// Reads the FEN fields from tokens[0..10] (the eight ranks, side, castling, en passant).
// Returns 1 and replaces the Position when the text describes a position that can arise
// in a game; returns 0 and leaves the Position untouched otherwise.
int parseFen(const char (*tokens)[64]);
// The legal move of the side to move named by text, or 0.
Move parseMoveText(const char* text);
// Plays a legal move of a game (position command), compacting the key history when full.
void playGameMove(Move m);
