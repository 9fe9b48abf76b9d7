// Square and move text, FEN reading and writing, move-text reading.
#pragma once

#include <string_view>

#include "board/position.h"

// Two characters plus NUL; "xx" for squares off the 64.
void squareText(Square s, char out[3]);
// At most five characters plus NUL; "xxxx" for the empty move. Castling is the king's move to
// g1 or c1 (g8, c8).
void moveText(Move m, char out[6]);
// The same in the game's notation: with pos.chess960, castling is the king's move onto its own
// rook (e1h1, b1a1), the only form that names Chess960 castling unambiguously.
void moveText(const Position& pos, Move m, char out[6]);

// Reads a FEN: the eight ranks, side, castling and en passant, then the half-move clock
// (clamped to 0..100) and the move number when they are numbers. Spaces and slashes part
// the fields alike, other characters in the ranks, castling and en passant are skipped, and
// whatever follows the move number is not read. Rights whose king or
// rook is not at home and an en-passant square no double step can have left are dropped.
// Castling is read in X-FEN and Shredder-FEN alike; without pos.chess960 a right needs the
// king on e1 (e8) and the rook in the corner, and the rights dropped for that alone are
// counted in chess960Rights. Returns 1, having replaced pos's fields and rebuilt it, when the
// text describes a position that can arise in a game; returns 0 and leaves pos untouched
// otherwise. pos.chess960 stays as it was. A side to move other than "w" or "b" is refused.
// A half-move clock or move number that is not a count (a sign, a letter) is read as 0 or 1,
// and countersUnread says so.
int parseFen(Position& pos, std::string_view text, int* chess960Rights = nullptr, bool* countersUnread = nullptr);
// Room for the longest FEN writeFen gives, with its NUL.
constexpr int FenSize = 128;
// The position as a FEN, cut to size - 1 characters; castling rights as the moved counters
// of the king and rook squares give them, as file letters with pos.chess960, else KQkq.
void writeFen(const Position& pos, char* out, int size);
// The FEN letter of a piece code (upper case for White), a space for an empty square.
char pieceLetter(int code);
// The legal move of the side to move named by text, or 0 (pos is rebuilt first).
Move parseMoveText(Position& pos, const char* text);
