// Chess960 test helpers: the castling notation of the shared test position held for a scope,
// castling by colour and side chosen at run time, and positions that each show one castling rule.
#pragma once

#include "board/position.h"
#include "support/test_position.h"

// The Chess960 and double-Chess960 reference positions, castling in X-FEN and Shredder-FEN.
inline constexpr const char* Perft960File = "perft960.epd";

// pos reads and writes Chess960 castling while one lives, and gets back the notation it had:
// the tests of one executable share pos, and a Chess960 FEN read without the flag quietly
// loses its rights.
class Chess960Mode {
public:
    explicit Chess960Mode(bool on = true) : before_(pos.chess960) { pos.chess960 = on; }
    ~Chess960Mode() { pos.chess960 = before_; }
    Chess960Mode(const Chess960Mode&) = delete;
    Chess960Mode& operator=(const Chess960Mode&) = delete;

private:
    bool before_;
};

inline Move castlingMoveOf(const Position& p, Colour c, CastlingSide side) {
    if (c == White) return side == ShortSide ? castlingMove<White, ShortSide>(p) : castlingMove<White, LongSide>(p);
    return side == ShortSide ? castlingMove<Black, ShortSide>(p) : castlingMove<Black, LongSide>(p);
}

inline bool castlingRightOf(const Position& p, Colour c, CastlingSide side) {
    if (c == White) return side == ShortSide ? castlingRightExists<White, ShortSide>(p) : castlingRightExists<White, LongSide>(p);
    return side == ShortSide ? castlingRightExists<Black, ShortSide>(p) : castlingRightExists<Black, LongSide>(p);
}

// White to move and to castle, with that one right and one rook per side, so the FENs mirror
// for Black as they stand; read in Chess960 notation.
struct CastlingCase {
    const char* name;
    const char* fen;
    CastlingSide side;
    const char* after;  // the position once castled; nullptr where castling is illegal
};

inline const CastlingCase castlingCases[] = {
    {"a clear path from b1", "4k3/8/8/8/8/8/8/1K5R w K - 0 1", ShortSide, "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
    {"a man on the king's path", "4k3/8/8/8/8/8/8/1K1N3R w K - 0 1", ShortSide, nullptr},
    {"a man on the king's destination only", "4k3/8/8/8/8/8/8/1KR3N1 w K - 0 1", ShortSide, nullptr},
    {"a clear path from d1", "4k3/8/8/8/8/8/8/R2K4 w Q - 0 1", LongSide, "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
    {"a man on the rook's path only", "4k3/8/8/8/8/8/8/RN1K4 w Q - 0 1", LongSide, nullptr},
    {"a square the king crosses attacked", "4kr2/8/8/8/8/8/8/1K5R w K - 0 1", ShortSide, nullptr},
    {"the king's destination attacked", "4k1r1/8/8/8/8/8/8/1K5R w K - 0 1", ShortSide, nullptr},
    {"a square only the rook crosses attacked", "1r2k3/8/8/8/8/8/8/R2K4 w Q - 0 1", LongSide, "1r2k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
    {"the castling rook attacked", "r3k3/8/8/8/8/8/8/R2K4 w Q - 0 1", LongSide, "r3k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
    {"the king in check", "4kr2/8/8/8/8/8/8/5K1R w K - 0 1", ShortSide, nullptr},
    // Once the b1 rook is lifted the a1 rook reaches c1.
    {"an enemy rook behind the castling rook", "4k3/8/8/8/8/8/8/rR1K4 w Q - 0 1", LongSide, nullptr},
    {"an enemy bishop behind the castling rook", "4k3/8/8/8/8/8/8/bR1K4 w Q - 0 1", LongSide, "4k3/8/8/8/8/8/8/b1KR4 b - - 0 1"},
    {"an enemy rook behind the castling rook, the king on c1", "4k3/8/8/8/8/8/8/rRK5 w Q - 0 1", LongSide, nullptr},
    {"the king already on g1", "4k3/8/8/8/8/8/8/6KR w K - 0 1", ShortSide, "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
    {"the king already on c1", "4k3/8/8/8/8/8/8/R1K5 w Q - 0 1", LongSide, "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
    {"the king on g1 in check", "k5r1/8/8/8/8/8/8/6KR w K - 0 1", ShortSide, nullptr},
    {"the rook already on f1", "4k3/8/8/8/8/8/8/4KR2 w K - 0 1", ShortSide, "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
    {"the rook already on d1", "4k3/8/8/8/8/8/8/3RK3 w Q - 0 1", LongSide, "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
    {"the king lands on its rook's square, short", "4k3/8/8/8/8/8/8/5KR1 w K - 0 1", ShortSide, "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
    {"the king lands on its rook's square, long", "4k3/8/8/8/8/8/8/2RK4 w Q - 0 1", LongSide, "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
};
