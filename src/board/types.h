// Shared vocabulary of the engine: colours, squares, piece codes and the Move word.
// Everything here is constexpr; nothing in board/ depends on search, eval or shell.
#pragma once

#include <cstdint>

// Colours are the piece-code colour bits, so `code & Us` tests ownership.
enum Colour : int { White = 8, Black = 16 };

constexpr Colour opposite(Colour c) { return c == White ? Black : White; }
// 0 for White, 1 for Black: index of per-colour arrays.
constexpr int colourIndex(Colour c) { return c >> 4; }

enum PieceType : int { NoType = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

// Piece codes: 0 empty, 32 off-board guard, colour + type otherwise.
constexpr int Empty = 0;
constexpr int Guard = 32;
constexpr int pieceCode(Colour c, int type) { return c + type; }
constexpr int codeType(int code) { return code & 7; }

// Squares of the 16 x 16 board: 16 * (rank + 4) + (file + 4).
using Square = int;
constexpr Square makeSquare(int file, int rank) { return 16 * (rank + 4) + file + 4; }
enum : int {
    A1 = 68, B1, C1, D1, E1, F1, G1, H1,
    A2 = 84, B2, C2, D2, E2, F2, G2, H2,
    A3 = 100, B3, C3, D3, E3, F3, G3, H3,
    A4 = 116, B4, C4, D4, E4, F4, G4, H4,
    A5 = 132, B5, C5, D5, E5, F5, G5, H5,
    A6 = 148, B6, C6, D6, E6, F6, G6, H6,
    A7 = 164, B7, C7, D7, E7, F7, G7, H7,
    A8 = 180, B8, C8, D8, E8, F8, G8, H8,
    NoSquare = 0
};

// Ranks counted from Us's side: Rank1 is Us's back rank, Rank8 the one its pawns promote on.
enum Rank : int { Rank1, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8 };
template <Colour Us> constexpr int relativeRank(Square s) { return Us == White ? (s >> 4) - 4 : 11 - (s >> 4); }
// The square that stands for s on Us's side of the board: the same file, the row turned over.
template <Colour Us> constexpr Square relative(Square s) { return Us == White ? s : s ^ 0xF0; }

// Move word: to 0-7, from 8-15, moving type 16-18, captured code 19-23,
// promotion type 24-26, special flag 27 (castling on a king move, en passant on a pawn move).
using Move = int32_t;
constexpr Move NoMove = 0;

constexpr int MaskCaptured = 0x00F80000;
constexpr int MaskType = 0x00070000;
constexpr int MaskPromotion = 0x07000000;
constexpr int MaskSpecial = 0x08000000;
constexpr int MaskPromotionOrSpecial = 0x0F000000;

constexpr Move makeMoveWord(int to, int from, int type, int captured = 0, int promotion = 0, int special = 0) {
    return to + 256 * from + 65536 * type + 524288 * captured + 16777216 * promotion + 134217728 * special;
}
constexpr int moveTo(Move m) { return m & 255; }
constexpr int moveFrom(Move m) { return (m >> 8) & 255; }
constexpr int moveType(Move m) { return (m >> 16) & 7; }
constexpr int moveCaptured(Move m) { return (m >> 19) & 31; }
constexpr int movePromotion(Move m) { return (m >> 24) & 7; }
constexpr bool moveSpecial(Move m) { return (m & MaskSpecial) != 0; }
// Quiet: neither captures nor promotes (history and killers only learn from these).
constexpr bool moveIsQuiet(Move m) { return (m & (MaskCaptured | MaskPromotion)) == 0; }

constexpr Move WhiteShortCastle = 0x0806484A;
constexpr Move WhiteLongCastle = 0x08064846;
constexpr Move BlackShortCastle = 0x0806B8BA;
constexpr Move BlackLongCastle = 0x0806B8B6;

// Every generator writes into a caller's array of this size.
constexpr int MaxMoves = 256;

// Score scale shared by search and evaluation.
constexpr int Infinity = 30000;   // window bound
constexpr int NoScore = -32767;   // best score before any move
constexpr int MateBound = 29744;  // beyond +-MateBound a score is a mate score
// Tablebase scores, in a band of their own below the mates: a won position the tables know
// scores TbWin - p when probed p plies from the root, a lost one p - TbWin. Beyond +-TbBound
// and within +-TbWin a score is a tablebase score; no evaluation (of at most 16 men a side)
// comes near it, and the capped null-move score (MateBound) lies above it.
constexpr int TbWin = 29000;
constexpr int TbBound = TbWin - 256;
constexpr bool isTbScore(int score) { return (score > TbBound && score <= TbWin) || (score < -TbBound && score >= -TbWin); }
// A mate or a tablebase result: a score that is a distance to a known end, not an estimate.
constexpr bool isDecided(int score) { return score > MateBound || score < -MateBound || isTbScore(score); }
// Moves to mate of a mate score: positive when the side to move mates, negative when it is
// mated (a score of Infinity - p is a mate p plies away).
constexpr int mateInMoves(int score) { return score > 0 ? (Infinity + 1 - score) / 2 : -((score + Infinity) / 2); }
