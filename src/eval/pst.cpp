/*
 * Holds the evaluation's square and rank tables, written from White's side only. The diagrams and
 * rank lists are spread onto the 16 x 16 board to form each table's first half, and initEvalTables
 * then derives Black's half from it. Until that has run, Black's halves are all zero. Values are
 * not negated for Black, so users must subtract the two sides themselves.
 */
#include "eval/pst.h"

#include "eval/eval.h"

namespace {

// Spreads an 8 x 8 table written rank 8 first (as one reads a diagram) onto the 16 x 16 board.
constexpr SquareTable fromDiagram(const int (&diagram)[64]) {
    // Squares off the board keep the 0 set here. The row flip puts a1 at diagram[56] and a8 at
    // diagram[0], so knightMg gives -50 on a1 and -135 on a8.
    SquareTable t{};
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) t.v[makeSquare(file, rank)] = diagram[8 * (7 - rank) + file];
    return t;
}

// Pawn tables that depend on the rank only, ranks 1..8.
constexpr SquareTable fromRanks(const int (&ranks)[8]) {
    SquareTable t{};
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) t.v[makeSquare(file, rank)] = ranks[rank];
    return t;
}

// Advancing from e2 to e4 gains 20 (5 to 25). The values on ranks 1 and 8 go unused, as no pawn
// stands there.
constexpr int pawnMg[64] = {
    -15, -5, 0, 5, 5, 0, -5, -15,
    -15, -5, 0, 5, 5, 0, -5, -15,
    -15, -5, 0, 5, 5, 0, -5, -15,
    -15, -5, 0, 15, 15, 0, -5, -15,
    -15, -5, 0, 25, 25, 0, -5, -15,
    -15, -5, 0, 15, 15, 0, -5, -15,
    -15, -5, 0, 5, 5, 0, -5, -15,
    -15, -5, 0, 5, 5, 0, -5, -15,
};

// The far corners are 100 below what the step along the rank would give (-35), since a knight
// there has just two moves.
constexpr int knightMg[64] = {
    -135, -25, -15, -10, -10, -15, -25, -135,
    -20, -10, 0, 5, 5, 0, -10, -20,
    -5, 5, 15, 20, 20, 15, 5, -5,
    -5, 5, 15, 20, 20, 15, 5, -5,
    -10, 0, 10, 15, 15, 10, 0, -10,
    -20, -10, 0, 5, 5, 0, -10, -20,
    -35, -25, -15, -10, -10, -15, -25, -35,
    -50, -40, -30, -25, -25, -30, -40, -50,
};

constexpr int knightEg[64] = {
    -40, -30, -20, -15, -15, -20, -30, -40,
    -30, -20, -10, -5, -5, -10, -20, -30,
    -20, -10, 0, 5, 5, 0, -10, -20,
    -15, -5, 5, 10, 10, 5, -5, -15,
    -15, -5, 5, 10, 10, 5, -5, -15,
    -20, -10, 0, 5, 5, 0, -10, -20,
    -30, -20, -10, -5, -5, -10, -20, -30,
    -40, -30, -20, -15, -15, -20, -30, -40,
};

// The first rank is 10 lower than the last, which rewards leaving it.
constexpr int bishopMg[64] = {
    -8, -8, -6, -4, -4, -6, -8, -8,
    -8, 0, -2, 0, 0, -2, 0, -8,
    -6, -2, 4, 2, 2, 4, -2, -6,
    -4, 0, 2, 8, 8, 2, 0, -4,
    -4, 0, 2, 8, 8, 2, 0, -4,
    -6, -2, 4, 2, 2, 4, -2, -6,
    -8, 0, -2, 0, 0, -2, 0, -8,
    -18, -18, -16, -14, -14, -16, -18, -18,
};

constexpr int bishopEg[64] = {
    -18, -12, -9, -6, -6, -9, -12, -18,
    -12, -6, -3, 0, 0, -3, -6, -12,
    -9, -3, 0, 3, 3, 0, -3, -9,
    -6, 0, 3, 6, 6, 3, 0, -6,
    -6, 0, 3, 6, 6, 3, 0, -6,
    -9, -3, 0, 3, 3, 0, -3, -9,
    -12, -6, -3, 0, 0, -3, -6, -12,
    -18, -12, -9, -6, -6, -9, -12, -18,
};

constexpr int rookMg[64] = {
    -6, -3, 0, 3, 3, 0, -3, -6,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -6, -3, 0, 3, 3, 0, -3, -6,
};

constexpr int queenMg[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    -5, -5, -5, -5, -5, -5, -5, -5,
};

constexpr int queenEg[64] = {
    -24, -16, -12, -8, -8, -12, -16, -24,
    -16, -8, -4, 0, 0, -4, -8, -16,
    -12, -4, 0, 4, 4, 0, -4, -12,
    -8, 0, 4, 8, 8, 4, 0, -8,
    -8, 0, 4, 8, 8, 4, 0, -8,
    -12, -4, 0, 4, 4, 0, -4, -12,
    -16, -8, -4, 0, 0, -4, -8, -16,
    -24, -16, -12, -8, -8, -12, -16, -24,
};

// Castling short from e1 to g1 gains 40 (10 to 50), and values fall with each rank the king
// advances.
constexpr int kingMg[64] = {
    -40, -30, -50, -70, -70, -50, -30, -40,
    -30, -20, -40, -60, -60, -40, -20, -30,
    -20, -10, -30, -50, -50, -30, -10, -20,
    -10, 0, -20, -40, -40, -20, 0, -10,
    0, 10, -10, -30, -30, -10, 10, 0,
    10, 20, 0, -20, -20, 0, 20, 10,
    30, 40, 20, 0, 0, 20, 40, 30,
    40, 50, 30, 10, 10, 30, 50, 40,
};

// The reverse of the middlegame: the centre is worth 24 and the corners -72, drawing the king out.
constexpr int kingEg[64] = {
    -72, -48, -36, -24, -24, -36, -48, -72,
    -48, -24, -12, 0, 0, -12, -24, -48,
    -36, -12, 0, 12, 12, 0, -12, -36,
    -24, 0, 12, 24, 24, 12, 0, -24,
    -24, 0, 12, 24, 24, 12, 0, -24,
    -36, -12, 0, 12, 12, 0, -12, -36,
    -48, -24, -12, 0, 0, -12, -24, -48,
    -72, -48, -36, -24, -24, -36, -48, -72,
};

// Indexed by rank minus 1, so 70 belongs to a pawn on the 7th. These four lists are from the
// owner's side.
constexpr int passedMgByRank[8] = {10, 10, 10, 16, 28, 46, 70, 10};
// In 256ths: nothing up to the 3rd rank, about a tenth on the 4th (26) and the whole term on the
// 7th.
constexpr int passerScaleByRank[8] = {0, 0, 0, 26, 77, 154, 256, 0};
constexpr int candidateMgByRank[8] = {5, 5, 5, 10, 20, 35, 55, 5};
// Twice the middlegame bonus on each rank.
constexpr int candidateEgByRank[8] = {10, 10, 10, 20, 40, 70, 110, 10};

// Reads only White's half, so running it again gives the same result.
void mirror(SquareTable (&t)[2]) {
    for (int s = 0; s < 256; ++s) t[1][s] = t[0][relative<Black>(s)];
}

// r ^ 15 equals 15 - r for these rows: White's row 6 is Black's row 9.
void mirror(int (&t)[2][16]) {
    for (int r = 0; r < 16; ++r) t[1][r] = t[0][r ^ 15];
}

}  // namespace

SquareTable pstPawnMg[2] = {fromDiagram(pawnMg), {}};
SquareTable pstKnightMg[2] = {fromDiagram(knightMg), {}};
SquareTable pstKnightEg[2] = {fromDiagram(knightEg), {}};
SquareTable pstBishopMg[2] = {fromDiagram(bishopMg), {}};
SquareTable pstBishopEg[2] = {fromDiagram(bishopEg), {}};
SquareTable pstRookMg[2] = {fromDiagram(rookMg), {}};
SquareTable pstQueenMg[2] = {fromDiagram(queenMg), {}};
SquareTable pstQueenEg[2] = {fromDiagram(queenEg), {}};
SquareTable pstKingMg[2] = {fromDiagram(kingMg), {}};
SquareTable pstKingEg[2] = {fromDiagram(kingEg), {}};
SquareTable passedBonusMg[2] = {fromRanks(passedMgByRank), {}};
SquareTable passerScale[2] = {fromRanks(passerScaleByRank), {}};
SquareTable candidateBonusMg[2] = {fromRanks(candidateMgByRank), {}};
SquareTable candidateBonusEg[2] = {fromRanks(candidateEgByRank), {}};

// The board fills rows 4 to 11, so row 5 is White's 2nd rank and costs nothing. From there the
// penalty is 36 minus the square of the distance to row 11: row 6 gives 36 - 25 = 11.
int shelterPenalty[2][16] = {{0, 0, 0, 0, 0, 0, 11, 20, 27, 32, 35, 36, 0, 0, 0, 0}, {}};
// An enemy pawn costs most on White's 3rd rank (60), halves on the 4th and ends after the 5th.
int stormPenalty[2][16] = {{0, 0, 0, 0, 0, 0, 60, 30, 10, 0, 0, 0, 0, 0, 0, 0}, {}};

// A single attacker counts for nothing. From two on, the gap to 256 halves with each further
// attacker: 128, 64, 32, until it rounds away at ten.
const int attackScale[16] = {0, 0, 128, 192, 224, 240, 248, 252, 254, 255, 256, 256, 256, 256, 256, 256};

// Must run before any evaluation. A new two-sided table needs its own call here, or its Black half
// stays zero.
void initEvalTables() {
    mirror(pstPawnMg);
    mirror(pstKnightMg);
    mirror(pstKnightEg);
    mirror(pstBishopMg);
    mirror(pstBishopEg);
    mirror(pstRookMg);
    mirror(pstQueenMg);
    mirror(pstQueenEg);
    mirror(pstKingMg);
    mirror(pstKingEg);
    mirror(passedBonusMg);
    mirror(passerScale);
    mirror(candidateBonusMg);
    mirror(candidateBonusEg);
    mirror(shelterPenalty);
    mirror(stormPenalty);
}
