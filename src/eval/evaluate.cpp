#include <algorithm>

#include "board/exchange.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval.h"
#include "eval/material.h"
#include "eval/pst.h"
#include "eval/shelter.h"

namespace {

// The side to move's bonus.
constexpr int TempoMg = 20;
constexpr int TempoEg = 10;
// The lazy exit takes the rest of the evaluation to move the material score less than this.
constexpr int LazyMargin = 400;
// Scales are sixteenths.
constexpr int FullScale = 16;

struct Terms {
    int mg;
    int eg;
};

struct PieceTerms {
    int mg;
    int eg;
    int attackers;
    int weight;
};

// Empty squares along each ray plus the first occupied square if it holds an enemy.
template <int N>
inline int slidingMobility(const Position& pos, const int* weightOf, Square s, const int (&directions)[N]) {
    int c = 0;
    for (const int step : directions) {
        const LineEnd end = lineEnd(pos, s, step);
        c += end.empties + weightOf[pos.board[end.square]];
    }
    return c;
}

// Every square strictly between from and to (on one line) is empty.
inline bool clearBetween(const int* board, Square from, Square to) {
    const int step = queenStep[from - to];
    for (Square s = from + step; s != to; s += step)
        if (board[s] != Empty) return false;
    return true;
}

// Endgame passed-pawn term of Us, positive = good for Us.
template <Colour Us>
int passerTerms(const Position& pos, const PawnEntry& pe) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int ci = colourIndex(Us);
    const PieceList& us = listOf(pos, Us);
    const PieceList& them = listOf(pos, Them);
    const int* board = pos.board;
    const Square ownKing = us.king;
    const Square enemyKing = them.king;
    const int count = passerCount<Us>(pe);
    const uint8_t* list = passers<Us>(pe);
    int eg = 0;
    for (int i = 0; i < count; ++i) {
        const Square d = list[i];
        const int scale = passerScale[ci][d];
        if (scale == 0) continue;  // the term is 0 on the 2nd and 3rd ranks whatever the base
        const Square f = d + Up;
        int base = 0;
        if (them.pieceCount == 0) {
            bool ownManAhead = false;
            for (Square s = f; board[s] != Guard; s += Up) ownManAhead |= (board[s] & Us) != 0;
            if (!ownManAhead) {
                const Square start = relativeRank<Us>(d) == Rank2 ? d + Up : d;  // the double step
                const Square queening = promotionSquare[ci][start];
                if (distance[enemyKing - queening] > distance[start - queening] + (pos.turn == Them ? 1 : 0))
                    base = 920;
            }
            // The king escorts it in, except from the rook file's queening square itself.
            if (base == 0 && distance[ownKing - d] <= 1 && distance[ownKing - promotionSquare[ci][d]] <= 1 &&
                (squareFile[ownKing] != squareFile[d] || (squareFile[d] != 4 && squareFile[d] != 11)))
                base = 920;
        }
        if (base == 0) base = board[f] != Empty || see<Us>(pos, makeMoveWord(f, d, Pawn)) < 0 ? 120 : 180;
        eg += ((base + 20 * distance[f - enemyKing] - 5 * distance[f - ownKing]) * scale + 128) / 256;
    }
    return eg;
}

// Square values, mobility, file and 7th-rank terms and king-attack counts of Us's pieces.
template <Colour Us>
PieceTerms pieceTerms(const Position& pos, const PawnEntry& pe, bool attacks) {
    constexpr Colour Them = opposite(Us);
    constexpr int ci = colourIndex(Us);
    const PieceList& us = listOf(pos, Us);
    const PieceList& them = listOf(pos, Them);
    const int* board = pos.board;
    const int* weightOf = mobilityWeight[ci];
    const Square enemyKing = them.king;
    const bool seventhCounts = relativeRank<Us>(enemyKing) == Rank8 || homeRankPawns<Them>(pe) > 0;
    PieceTerms t{0, 0, 0, 0};

    const SquareList& knights = us.list[Knight];
    for (int i = 0; i < knights.count; ++i) {
        const Square s = knights.square[i];
        int c = 0;
        for (const int jump : knightJumps) c += weightOf[board[s + jump]];
        const int m = c - 4;
        t.mg += pstKnightMg[ci][s] + 4 * m;
        t.eg += pstKnightEg[ci][s] + 4 * m;
        if (attacks && kingZoneKnight[s][enemyKing] != 0) {
            t.attackers += 1;
            t.weight += 1;
        }
    }

    const SquareList& bishops = us.list[Bishop];
    for (int i = 0; i < bishops.count; ++i) {
        const Square s = bishops.square[i];
        const int m = slidingMobility(pos, weightOf, s, bishopDirections) - 6;
        t.mg += pstBishopMg[ci][s] + 5 * m;
        t.eg += pstBishopEg[ci][s] + 5 * m;
        if (attacks) {
            const Square z = kingZoneBishop[s][enemyKing];
            if (z != 0 && clearBetween(board, s, z)) {
                t.attackers += 1;
                t.weight += 1;
            }
        }
    }

    const SquareList& rooks = us.list[Rook];
    for (int i = 0; i < rooks.count; ++i) {
        const Square s = rooks.square[i];
        const int m = slidingMobility(pos, weightOf, s, rookDirections) - 7;
        t.mg += pstRookMg[ci][s] + 2 * m - 10;
        t.eg += 4 * m - 10;
        const int column = squareFile[s];
        if (us.pawnFiles[column] == 0) {
            const int open = them.pawnFiles[column] != 0 ? 10 : 20;
            t.mg += open;
            t.eg += open;
            if (attacks) {
                const int apart = fileDistance[s - enemyKing];
                t.mg += apart == 0 ? 20 : apart == 1 ? 10 : 0;
            }
        }
        if (relativeRank<Us>(s) == Rank7 && seventhCounts) {
            t.mg += 20;
            t.eg += 40;
        }
        if (attacks) {
            const Square z = kingZoneRook[s][enemyKing];
            if (z != 0 && clearBetween(board, s, z)) {
                t.attackers += 1;
                t.weight += 2;
            }
        }
    }

    const SquareList& queens = us.list[Queen];
    for (int i = 0; i < queens.count; ++i) {
        const Square s = queens.square[i];
        const int m = slidingMobility(pos, weightOf, s, queenDirections) - 13;
        t.mg += pstQueenMg[ci][s] + m;
        t.eg += pstQueenEg[ci][s] + 2 * m;
        if (relativeRank<Us>(s) == Rank7 && seventhCounts) {
            t.mg += 10;
            t.eg += 20;
        }
        if (attacks) {
            const Square z1 = kingZoneQueen1[s][enemyKing];
            const Square z2 = kingZoneQueen2[s][enemyKing];
            if ((z1 != 0 && clearBetween(board, s, z1)) || (z2 != 0 && clearBetween(board, s, z2))) {
                t.attackers += 1;
                t.weight += 4;
            }
        }
    }
    return t;
}

// Half the sum of the shelter where the king stands and the best one castling still offers.
template <Colour Us>
int shelterTerm(const Position& pos) {
    const int here = kingShelter<Us>(pos, listOf(pos, Us).king);
    int best = here;
    if (castlingRightExists<Us, ShortSide>(pos)) best = std::min(best, kingShelter<Us>(pos, relative<Us>(G1)));
    if (castlingRightExists<Us, LongSide>(pos)) best = std::min(best, kingShelter<Us>(pos, relative<Us>(B1)));
    return (here + best) / 2;
}

// Fixed-square patterns, positive = good for Us (all are penalties).
template <Colour Us>
Terms patternTerms(const Position& pos) {
    constexpr Colour Them = opposite(Us);
    constexpr int ownBishop = pieceCode(Us, Bishop);
    constexpr int ownPawn = pieceCode(Us, Pawn);
    constexpr int ownRook = pieceCode(Us, Rook);
    constexpr int ownKing = pieceCode(Us, King);
    constexpr int enemyPawn = pieceCode(Them, Pawn);
    const int* board = pos.board;
    const auto at = [board](Square s) { return board[relative<Us>(s)]; };
    Terms t{0, 0};
    // A bishop caught behind the enemy pawns.
    if ((at(A7) == ownBishop && at(B6) == enemyPawn) || (at(B8) == ownBishop && at(C7) == enemyPawn)) {
        t.mg -= 100;
        t.eg -= 100;
    }
    if ((at(H7) == ownBishop && at(G6) == enemyPawn) || (at(G8) == ownBishop && at(F7) == enemyPawn)) {
        t.mg -= 100;
        t.eg -= 100;
    }
    if (at(A6) == ownBishop && at(B5) == enemyPawn) {
        t.mg -= 50;
        t.eg -= 50;
    }
    if (at(H6) == ownBishop && at(G5) == enemyPawn) {
        t.mg -= 50;
        t.eg -= 50;
    }
    // A blocked centre pawn on its home square locks its bishop in.
    if (at(D2) == ownPawn && at(D3) != Empty && at(C1) == ownBishop) t.mg -= 50;
    if (at(E2) == ownPawn && at(E3) != Empty && at(F1) == ownBishop) t.mg -= 50;
    // A king that went to the corner without castling shuts its rook in.
    if ((at(C1) == ownKing || at(B1) == ownKing) && (at(A1) == ownRook || at(A2) == ownRook || at(B1) == ownRook))
        t.mg -= 50;
    if ((at(G1) == ownKing || at(F1) == ownKing) && (at(H1) == ownRook || at(H2) == ownRook || at(G1) == ownRook))
        t.mg -= 50;
    return t;
}

// The score cache keeps what the full evaluation returned, one word per position: at the
// index of the position key, its bits above the index with the castling squares' moved flags
// mixed in (the shelter reads them; the position key does not hold them), then the score plus
// ScoreBias in the low 16 bits. The bias keeps a cleared (zero) slot from matching.
constexpr int ScoreBias = 32768;
constexpr uint64_t ScoreField = 0xFFFF;
static_assert(ScoreCacheMask == ScoreField, "the index and the check together hold the whole key");
template <Colour Us> inline uint64_t castlingBits(const Position& pos) {
    const int c = colourIndex(Us);
    return (pos.moved[pos.castlingKing[c]] != 0) | (pos.moved[pos.castling[c][ShortSide].rook] != 0) << 1 |
           (pos.moved[pos.castling[c][LongSide].rook] != 0) << 2;
}
inline uint64_t scoreCheck(const Position& pos, HashKey key) {
    // Any odd multiplier spreads the six bits over the whole word.
    const uint64_t castling = (castlingBits<White>(pos) | castlingBits<Black>(pos) << 3) * 0x9E3779B97F4A7C15ull;
    return (key ^ castling) & ~ScoreField;
}
inline uint64_t& scoreSlot(EvalCaches& caches, HashKey key) { return caches.scores[key & ScoreCacheMask]; }

constexpr int EndgamePhase = 256;  // the phase of a board without pieces
inline int blend(int phase, int mg, int eg) { return (phase * eg + (EndgamePhase - phase) * mg) / EndgamePhase; }

}  // namespace

template <Colour Us>
int kingShelter(const Position& pos, Square k) {
    constexpr int ci = colourIndex(Us);
    const PieceList& us = listOf(pos, Us);
    const PieceList& them = listOf(pos, opposite(Us));
    const int column = squareFile[k];
    const int* shelter = shelterPenalty[ci];
    const int* storm = stormPenalty[ci];
    // Own pawns level with or in front of the king; the nearest one shelters, the enemy's
    // most advanced one storms.
    const int front = Us == White ? ranksAtOrAbove[squareRank[k]] : ranksAtOrBelow[squareRank[k]];
    const auto nearest = [](int mask) { return Us == White ? lowestRank[mask] : highestRank[mask]; };
    int s = 2 * shelter[nearest(front & us.pawnFiles[column])];
    int t = storm[nearest(them.pawnFiles[column])];
    if (column != 4) {
        s += shelter[nearest(front & us.pawnFiles[column - 1])];
        t += storm[nearest(them.pawnFiles[column - 1])];
    }
    if (column != 11) {
        s += shelter[nearest(front & us.pawnFiles[column + 1])];
        t += storm[nearest(them.pawnFiles[column + 1])];
    }
    if (s == 0) s = 11;
    return s + t;
}

template int kingShelter<White>(const Position& pos, Square k);
template int kingShelter<Black>(const Position& pos, Square k);

int evaluate(const Position& pos, EvalCaches& caches, int alpha, int beta) {
    // The entries are usually out of the nearer caches; start the loads at once.
    const HashKey key = positionKey(pos);
    __builtin_prefetch(&scoreSlot(caches, key));
    __builtin_prefetch(&caches.pawns[keyLow(pos.pawnKey) & PawnCacheMask]);
    const MaterialEntry& material = probeMaterial(pos, caches);
    const int phase = material.phase;
    const int flags = material.flags;
    int ws = material.whiteScale;
    int bs = material.blackScale;
    int mg = material.materialMg;
    int eg = material.materialEg;
    if (pos.turn == White) {
        mg += TempoMg;
        eg += TempoEg;
    } else {
        mg -= TempoMg;
        eg -= TempoEg;
    }

    if (flags & EVAL_LAZY) {
        const int lazy = blend(phase, mg, eg);
        if (lazy - LazyMargin >= beta || lazy + LazyMargin <= alpha) return lazy;
    }

    uint64_t& slot = scoreSlot(caches, key);
    const uint64_t check = scoreCheck(pos, key);
    if ((slot & ~ScoreField) == check && (slot & ScoreField) != 0) return static_cast<int>(slot & ScoreField) - ScoreBias;

    if (flags & EVAL_SCALED) {
        if (ws == 0 && bs == 0) return 0;
        scaleChecks(pos, flags, ws, bs);
    }

    const PawnEntry& pawns = probePawns(pos, caches);
    mg += pawns.pawnMg;
    eg += pawns.pawnEg;

    const PieceList& white = listOf(pos, White);
    const PieceList& black = listOf(pos, Black);
    const bool whiteAttacks = white.list[Queen].count >= 1 && white.pieceCount >= 2;
    const bool blackAttacks = black.list[Queen].count >= 1 && black.pieceCount >= 2;

    eg += passerTerms<White>(pos, pawns) - passerTerms<Black>(pos, pawns);

    const PieceTerms wp = pieceTerms<White>(pos, pawns, whiteAttacks);
    const PieceTerms bp = pieceTerms<Black>(pos, pawns, blackAttacks);
    mg += wp.mg - bp.mg;
    eg += wp.eg - bp.eg;

    mg += pstKingMg[0][white.king] - pstKingMg[1][black.king];
    if (whiteAttacks) mg += 20 * wp.weight * attackScale[std::min(wp.attackers, 15)] / 256;
    if (blackAttacks) mg -= 20 * bp.weight * attackScale[std::min(bp.attackers, 15)] / 256;
    if (blackAttacks) mg -= shelterTerm<White>(pos);
    if (whiteAttacks) mg += shelterTerm<Black>(pos);
    eg += pstKingEg[0][white.king] - pstKingEg[1][black.king];

    const Terms wt = patternTerms<White>(pos);
    const Terms bt = patternTerms<Black>(pos);
    mg += wt.mg - bt.mg;
    eg += wt.eg - bt.eg;

    const int blended = blend(phase, mg, eg);
    const int score = blended * (blended > 0 ? ws : bs) / FullScale;
    // The bare kings' score changes with EvalCaches::bareKingsComputed, which a stored score
    // would outlive.
    if (score > -ScoreBias && score < ScoreBias && pos.materialKey != 0)
        slot = check | static_cast<uint64_t>(score + ScoreBias);
    return score;
}
