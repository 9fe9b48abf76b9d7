// Square and move text, FEN reading and writing, move-text reading.
#pragma once

#include <string_view>

#include "board/position.h"

// Two characters plus NUL; "xx" for squares off the 64.
void squareText(Square s, char out[3]);
// At most five characters plus NUL; "xxxx" for the empty move.
void moveText(Move m, char out[6]);

// Reads a FEN: the eight ranks, side, castling and en passant, then the half-move clock
// (clamped to 0..100) and the move number when they are numbers. Spaces and slashes part
// the fields alike, other characters are skipped (a side field without "w" or "b" keeps
// pos's side), and whatever follows the move number is not read. Rights whose king or
// rook is not at home and an en-passant square no double step can have left are dropped.
// Returns 1, having replaced pos's fields and rebuilt it, when the text describes a position
// that can arise in a game; returns 0 and leaves pos untouched otherwise.
int parseFen(Position& pos, std::string_view text);
// Room for the longest FEN writeFen gives, with its NUL.
constexpr int FenSize = 128;
// The position as a FEN, cut to size - 1 characters; castling rights as the moved counters
// of the king and rook squares give them.
void writeFen(const Position& pos, char* out, int size);
// The FEN letter of a piece code (upper case for White), a space for an empty square.
char pieceLetter(int code);
// The legal move of the side to move named by text, or 0 (pos is rebuilt first).
Move parseMoveText(Position& pos, const char* text);
// Plays a legal move of a game (position command), compacting the key history when full,
// and counts the move number on.
void playGameMove(Position& pos, Move m);
