#include "eval/endgame.h"

#include <cstdlib>

#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"

namespace {

constexpr int unitsOf(const MaterialCounts& c) { return c.knights + c.bishops + 2 * c.rooks + 4 * c.queens; }
constexpr int heavyOf(const MaterialCounts& c) { return c.rooks + 2 * c.queens; }

// Scale of side Us. ourUnits/ourHeavy and theirUnits/theirHeavy are the unit counts as the
// rules run so far have left them.
template <Colour Us>
int sideScale(const MaterialCounts& us, const MaterialCounts& them, int ourUnits, int ourHeavy, int& theirUnits,
              int& theirHeavy) {
    if (us.pawns == 0) {
        if (ourUnits == 1) return 0;
        if (ourUnits == 2 && us.knights == 2) return 0;
        if (ourUnits == 2 && us.bishops == 2 && theirUnits == 1 && them.knights == 1) return 8;
        return ourUnits - theirUnits > 1 || ourHeavy > 2 ? 16 : 2;
    }
    if (us.pawns == 1) {
        // The defender's best piece is counted as given up for the pawn.
        int units = theirUnits;
        int heavy = theirHeavy;
        if (them.knights + them.bishops > 0) {
            units -= 1;
        } else if (them.rooks > 0) {
            units -= 2;
            heavy -= 1;
        } else {
            return 16;
        }
        // White's rule runs first and its lowered counts stay in force for every one of Black's
        // rules; Black's own lowering serves only its own comparison. The one colour asymmetry.
        if constexpr (Us == White) {
            theirUnits = units;
            theirHeavy = heavy;
        }
        if (ourUnits == 1) return 4;
        if (ourUnits == 2 && us.knights == 2) return 4;
        return ourUnits - units > 1 || ourHeavy > 2 ? 16 : 8;
    }
    return 16;
}

// The one pawn of Us stands on the file of the enemy king, with that king in front of it.
template <Colour Us>
bool kingBlocksRookPawn(const Position& pos) {
    const PieceList& us = listOf(pos, Us);
    if (us.list[Pawn].count == 0) return false;
    const Square p = us.list[Pawn].square[0];
    const Square k = listOf(pos, opposite(Us)).king;
    return squareFile[k] == squareFile[p] && (Us == White ? k > p : k < p);
}

// No pawn and at most one minor piece or two knights: cannot force mate.
template <Colour Us>
bool cannotWin(const Position& pos) {
    const PieceList& us = listOf(pos, Us);
    if (us.list[Pawn].count != 0) return false;
    return us.pieceCount == 0 || (us.pieceCount == 1 && (us.list[Knight].count == 1 || us.list[Bishop].count == 1)) ||
           (us.pieceCount == 2 && us.list[Knight].count == 2);
}

// Us has exactly one pawn, the other side a bare king: the exact draws of king and pawn and
// of the bishop that does not control the rook pawn's promotion square.
template <Colour Us>
bool onePawnDraw(const Position& pos) {
    const PieceList& us = listOf(pos, Us);
    const PieceList& them = listOf(pos, opposite(Us));
    const Square p = us.list[Pawn].square[0];
    const int flipFiles = squareFile[p] >= 8 ? 15 : 0;
    const auto normal = [flipFiles](Square s) { return relative<Us>(s) ^ flipFiles; };
    if (us.pieceCount == 0)
        return kpkDraw(normal(p), normal(them.king), normal(us.king), pos.turn == Us ? White : Black) != 0;
    if (us.pieceCount == 1 && us.list[Bishop].count == 1)
        return wrongBishopDraw(normal(us.list[Bishop].square[0]), normal(p), normal(them.king), 0) != 0;
    return false;
}

}  // namespace

MaterialScales materialScales(const MaterialCounts (&counts)[2]) {
    const MaterialCounts& w = counts[0];
    const MaterialCounts& b = counts[1];
    int whiteUnits = unitsOf(w), whiteHeavy = heavyOf(w);
    int blackUnits = unitsOf(b), blackHeavy = heavyOf(b);
    MaterialScales s;
    s.whiteScale = sideScale<White>(w, b, whiteUnits, whiteHeavy, blackUnits, blackHeavy);
    s.blackScale = sideScale<Black>(b, w, blackUnits, blackHeavy, whiteUnits, whiteHeavy);
    s.flags = 0;
    if (w.pieces == 1 && b.pieces == 1) {
        if (w.pawns + b.pawns == 0 && ((w.rooks == 1 && b.rooks == 1) || (w.queens == 1 && b.queens == 1)))
            s.whiteScale = s.blackScale = 0;
        if (w.bishops == 1 && b.bishops == 1 && std::abs(w.pawns - b.pawns) <= 2)
            s.flags = EVAL_SCALED + EVAL_BISHOP_ENDING;
        if (w.rooks == 1 && b.rooks == 1 && w.pawns + b.pawns == 1) s.flags |= EVAL_SCALED + EVAL_ROOK_PAWN_ENDING;
    }
    if (s.whiteScale != 16 || s.blackScale != 16) s.flags |= EVAL_SCALED;
    if (s.whiteScale == 16 && s.blackScale == 16 && w.pieces >= 1 && b.pieces >= 1) s.flags |= EVAL_LAZY;
    return s;
}

void scaleChecks(const Position& pos, int flags, int& whiteScale, int& blackScale) {
    int lowered = 16;
    if (flags & EVAL_BISHOP_ENDING) {
        const SquareList& wb = listOf(pos, White).list[Bishop];
        const SquareList& bb = listOf(pos, Black).list[Bishop];
        if (wb.count > 0 && bb.count > 0 && squareColour[wb.square[0]] != squareColour[bb.square[0]]) lowered = 8;
    }
    if ((flags & EVAL_ROOK_PAWN_ENDING) && (kingBlocksRookPawn<White>(pos) || kingBlocksRookPawn<Black>(pos)))
        lowered = 1;
    if (whiteScale == 16) whiteScale = lowered;
    if (blackScale == 16) blackScale = lowered;
}

int kpkDraw(int pawn, int defendingKing, int attackingKing, int toMove) {
    const int p = pawn, d = defendingKing, a = attackingKing;
    const int rank = relativeRank<White>(p);
    const bool pawnSideToMove = toMove == White;
    const bool behindDiagonally = a == p - 15 || a == p - 17;
    const bool beside = a == p - 1 || a == p + 1;
    if (d == p + 16) {
        if (rank < Rank7) return 1;
        if (pawnSideToMove ? behindDiagonally : !behindDiagonally) return 1;
    } else if (d == p + 32) {
        if (rank <= Rank5) return 1;
        if (!pawnSideToMove) return 1;
        if (!beside) return 1;
    } else if (beside) {
        if (pawnSideToMove && d == a + 32) return 1;
    } else if (a == p + 15 || a == p + 16 || a == p + 17) {
        if (pawnSideToMove && rank <= Rank4 && d == a + 32) return 1;
    }
    // Rook pawn: the defender reaches the corner, or shuts the attacking king in on the a-file.
    if (squareFile[p] != 4) return 0;
    if (distance[d - A8] <= 1) return 1;
    const int pawnRank = rank == Rank2 ? Rank3 : rank;  // the double step counts as made
    return squareFile[a] == 4 && squareFile[d] == 6 && relativeRank<White>(d) > pawnRank;
}

int wrongBishopDraw(int bishop, int pawn, int defendingKing, int skipFileTest) {
    return (skipFileTest || squareFile[pawn] == 4) && distance[defendingKing - A8] <= 1 &&
           squareColour[bishop] != squareColour[A8];
}

int winner(const Position& pos) {
    const PieceList& w = listOf(pos, White);
    const PieceList& b = listOf(pos, Black);
    if (w.pieceCount >= 3 || b.pieceCount >= 3) return 24;
    if (w.list[Pawn].count > 0 && b.list[Pawn].count > 0) return 24;
    int result = 24;
    if (cannotWin<White>(pos)) result &= ~White;
    if (cannotWin<Black>(pos)) result &= ~Black;
    if (w.pieceCount == 0 && w.list[Pawn].count == 0 && b.list[Pawn].count == 1 && onePawnDraw<Black>(pos)) return 0;
    if (b.pieceCount == 0 && b.list[Pawn].count == 0 && w.list[Pawn].count == 1 && onePawnDraw<White>(pos)) return 0;
    return result;
}
