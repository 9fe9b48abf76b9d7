// Probing the loaded tables: the WDL probe of the search, the root ranking and the loader's
// one probe per table. Loading is tablebase_load.cpp's.
#include "search/tablebase.h"

#include <algorithm>
#include <bit>

#include "board/tables.h"

#ifdef KESTRIN_SYZYGY
#include <tbprobe.h>
#endif

namespace {

// The board as Fathom reads it: one bit per square, a1 = 0 .. h8 = 63, which is square64's order.
struct Bitboards {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
};

uint64_t typeBits(const Position& pos, int type) {
    uint64_t bits = 0;
    for (const PieceList& l : pos.lists)
        for (int i = 0; i < l.list[type].count; ++i) bits |= squareBit(l.list[type].square[i]);
    return bits;
}

uint64_t colourBits(const PieceList& l) {
    uint64_t bits = squareBit(l.king);
    for (int type = Pawn; type <= Queen; ++type)
        for (int i = 0; i < l.list[type].count; ++i) bits |= squareBit(l.list[type].square[i]);
    return bits;
}

[[maybe_unused]] Bitboards bitboardsOf(const Position& pos) {
    const PieceList& w = listOf(pos, White);
    const PieceList& b = listOf(pos, Black);
    return {colourBits(w),
            colourBits(b),
            squareBit(w.king) | squareBit(b.king),
            typeBits(pos, Queen),
            typeBits(pos, Rook),
            typeBits(pos, Bishop),
            typeBits(pos, Knight),
            typeBits(pos, Pawn),
            pos.enpassantSquare ? static_cast<unsigned>(square64[pos.enpassantSquare]) : 0u,
            pos.turn == White};
}

}  // namespace

bool tablebasePosition(const Position& pos, int men) {
    return std::popcount(pos.occupied) <= men && !castlingRightExists<White, ShortSide>(pos) &&
           !castlingRightExists<White, LongSide>(pos) && !castlingRightExists<Black, ShortSide>(pos) &&
           !castlingRightExists<Black, LongSide>(pos);
}

#ifndef KESTRIN_SYZYGY

int probeWdl(const Position&) { return TbFailed; }
bool probeTableOnce(const Position&, bool) { return false; }
int rankRootMoves(const Position&, bool, bool, Move*, int, int&) { return 0; }
int quickestRootMoves(const Position&, int, Move*, int count) { return count; }

#else

int probeWdl(const Position& pos) {
    const Bitboards b = bitboardsOf(pos);
    const unsigned r = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0,
                                    b.ep, b.whiteToMove);
    return r == TB_RESULT_FAILED ? TbFailed : static_cast<int>(r);
}

bool probeTableOnce(const Position& p, bool wdl) {
    const Bitboards b = bitboardsOf(p);
    const unsigned w = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0,
                                    b.ep, b.whiteToMove);
    if (wdl) return true;
    if (w == TB_DRAW || w == TB_RESULT_FAILED) return false;
    tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep, b.whiteToMove,
                  nullptr);
    return true;
}

namespace {

// Fathom's root ranks: a win within the fifty-move rule ranks MaxRank, one beyond it MaxRank
// less its distance to a zeroing move; a loss the same negated, a draw 0.
constexpr int MaxRank = 1000;
// With the fifty-move rule a rank below this is a win it takes away (a cursed win).
constexpr int Rule50RankBound = MaxRank - 100;

int promotionType(unsigned promotes) {
    switch (promotes) {
    case TB_PROMOTES_QUEEN: return Queen;
    case TB_PROMOTES_ROOK: return Rook;
    case TB_PROMOTES_BISHOP: return Bishop;
    case TB_PROMOTES_KNIGHT: return Knight;
    default: return NoType;
    }
}

// The legal move of the list that Fathom's move names, or -1.
int findMove(TbMove m, const Move* moves, int count) {
    const int from = static_cast<int>(TB_MOVE_FROM(m));
    const int to = static_cast<int>(TB_MOVE_TO(m));
    const int promotion = promotionType(TB_MOVE_PROMOTES(m));
    for (int i = 0; i < count; ++i)
        if (square64[moveFrom(moves[i])] == from && square64[moveTo(moves[i])] == to &&
            movePromotion(moves[i]) == promotion)
            return i;
    return -1;
}

}  // namespace

int rankRootMoves(const Position& pos, bool hasRepeated, bool useRule50, Move* moves, int count, int& score) {
    if (count == 0) return 0;
    const Bitboards b = bitboardsOf(pos);
    const unsigned rule50 = static_cast<unsigned>(pos.rule50moves);
    // About 100 KB (every move with a line of 256 plies): the driver runs on a thread of the
    // full stack, never on a helper.
    TbRootMoves ranked;
    if (!tb_probe_root_dtz(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, rule50, 0, b.ep,
                           b.whiteToMove, hasRepeated, useRule50, &ranked) &&
        !tb_probe_root_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, rule50, 0, b.ep,
                           b.whiteToMove, useRule50, &ranked))
        return 0;
    // Every legal move must have its rank, or the list would lose moves the tables never saw.
    int rank[MaxMoves];
    for (int i = 0; i < count; ++i) rank[i] = -MaxRank - 1;
    for (unsigned k = 0; k < ranked.size; ++k) {
        const int i = findMove(ranked.moves[k].move, moves, count);
        if (i >= 0) rank[i] = ranked.moves[k].tbRank;
    }
    int best = -MaxRank - 1;
    for (int i = 0; i < count; ++i) {
        if (rank[i] < -MaxRank) return 0;
        if (rank[i] > best) best = rank[i];
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (rank[i] == best) moves[kept++] = moves[i];
    const int bound = useRule50 ? Rule50RankBound : 1;
    const int shortening = std::min(MaxRank - (best < 0 ? -best : best), TbWin - TbBound - 1);
    score = best >= bound ? TbWin - shortening : best <= -bound ? shortening - TbWin : 0;
    return kept;
}

int quickestRootMoves(const Position& pos, int score, Move* moves, int count) {
    if (score == 0 || count <= 1) return count;
    const Bitboards b = bitboardsOf(pos);
    unsigned results[TB_MAX_MOVES];
    const unsigned root = tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                        static_cast<unsigned>(pos.rule50moves), 0, b.ep, b.whiteToMove, results);
    if (root == TB_RESULT_FAILED) return count;
    int dtz[MaxMoves];
    for (int i = 0; i < count; ++i) dtz[i] = -1;
    for (int k = 0; k < TB_MAX_MOVES && results[k] != TB_RESULT_FAILED; ++k) {
        const TbMove m = static_cast<TbMove>(TB_GET_FROM(results[k]) << 6 | TB_GET_TO(results[k]) |
                                             TB_GET_PROMOTES(results[k]) << 12);
        if (const int i = findMove(m, moves, count); i >= 0) dtz[i] = static_cast<int>(TB_GET_DTZ(results[k]));
    }
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        if (dtz[i] < 0) return count;  // a move the probe did not rate: keep them all
        if (chosen < 0 || (score > 0 ? dtz[i] < chosen : dtz[i] > chosen)) chosen = dtz[i];
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (dtz[i] == chosen) std::swap(moves[kept++], moves[i]);
    return kept;
}

#endif
