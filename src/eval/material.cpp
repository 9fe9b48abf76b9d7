#include "eval/material.h"

#include <cstdlib>
#include <cstring>

#include "board/large_pages.h"
#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval.h"
#include "eval/pst.h"

namespace {
// The three caches in one block: the pawn cache alone is two large pages, and the other two
// then share the third instead of taking small pages of their own.
constexpr size_t PawnBytes = PawnCacheSize * sizeof(PawnEntry);
constexpr size_t ScoreBytes = ScoreCacheSize * sizeof(uint64_t);
constexpr size_t MaterialBytes = MaterialCacheSize * sizeof(MaterialEntry);
static_assert(PawnBytes % alignof(uint64_t) == 0 && (PawnBytes + ScoreBytes) % alignof(MaterialEntry) == 0);
}  // namespace

bool allocateEvalCaches(EvalCaches& caches) {
    freeEvalCaches(caches);
    // Cleared: every key half, sum, count, flag and scale 0.
    char* block = static_cast<char*>(allocateLargeCleared(PawnBytes + ScoreBytes + MaterialBytes));
    caches.bareKingsComputed = false;
    if (block == nullptr) return false;
    caches.pawns = reinterpret_cast<PawnEntry*>(block);
    caches.scores = reinterpret_cast<uint64_t*>(block + PawnBytes);
    caches.material = reinterpret_cast<MaterialEntry*>(block + PawnBytes + ScoreBytes);
    return true;
}

void freeEvalCaches(EvalCaches& caches) {
    freeLarge(caches.pawns);
    caches.material = nullptr;
    caches.pawns = nullptr;
    caches.scores = nullptr;
}

void clearEvalCaches(EvalCaches& caches) {
    // The same all-zero bytes as a fresh allocation's, so a cleared cache answers as a fresh one.
    std::memset(static_cast<void*>(caches.pawns), 0, PawnBytes + ScoreBytes + MaterialBytes);
    caches.bareKingsComputed = false;
}

namespace {

constexpr int PawnValueMg = 80;
constexpr int PawnValueEg = 90;
constexpr int KnightValue = 325;
constexpr int BishopValue = 325;
constexpr int RookValue = 500;
constexpr int QueenValue = 1000;
constexpr int BishopPair = 50;
// Phase units of the full set of pieces (minor 1, rook 2, queen 4); none left is phase 256.
constexpr int FullPhase = 24;
constexpr int EndgamePhase = 256;

MaterialCounts countsOf(const PieceList& l) {
    return {l.list[Pawn].count, l.list[Knight].count, l.list[Bishop].count,
            l.list[Rook].count, l.list[Queen].count,  l.pieceCount};
}

void computeMaterial(const Position& pos, MaterialEntry& e) {
    const MaterialCounts c[2] = {countsOf(listOf(pos, White)), countsOf(listOf(pos, Black))};
    const MaterialCounts& w = c[0];
    const MaterialCounts& b = c[1];
    // White's two bishops against bishop and knight: -325 + 325 + 50 = 50, the pair bonus alone.
    const int pieces = KnightValue * (w.knights - b.knights) + BishopValue * (w.bishops - b.bishops) +
                       RookValue * (w.rooks - b.rooks) + QueenValue * (w.queens - b.queens) +
                       (w.bishops >= 2 ? BishopPair : 0) - (b.bishops >= 2 ? BishopPair : 0);
    e.materialMg = static_cast<int16_t>(PawnValueMg * (w.pawns - b.pawns) + pieces);
    e.materialEg = static_cast<int16_t>(PawnValueEg * (w.pawns - b.pawns) + pieces);
    // The full set uses up all 24 units: 8 minors, 4 rooks at 2 and 2 queens at 4. Promoted pieces
    // can push f below 0, hence the clamp.
    int f = FullPhase - (w.knights + w.bishops + b.knights + b.bishops) - 2 * (w.rooks + b.rooks) -
            4 * (w.queens + b.queens);
    if (f < 0) f = 0;
    // Adding half the divisor rounds to nearest: with one queen gone f is 4, and (1024 + 12) / 24
    // gives 43.
    e.phase = static_cast<int16_t>((EndgamePhase * f + FullPhase / 2) / FullPhase);
    const MaterialScales s = materialScales(c);
    e.flags = static_cast<uint8_t>(s.flags);
    e.whiteScale = static_cast<uint8_t>(s.whiteScale);
    e.blackScale = static_cast<uint8_t>(s.blackScale);
}

constexpr bool isPawn(int code) { return codeType(code) == Pawn; }

struct PawnSums {
    int mg;
    int eg;
};

// Structure terms of Us's pawns, positive = good for Us; passed pawns and home-rank pawns
// are written into the entry.
template <Colour Us>
PawnSums pawnStructure(const Position& pos, uint8_t* passerList, uint8_t& passerTotal, uint8_t& homeRank) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int ownPawn = pieceCode(Us, Pawn);
    constexpr int ci = colourIndex(Us);
    const PieceList& us = listOf(pos, Us);
    const PieceList& them = listOf(pos, Them);
    const int* board = pos.board;
    const int* ownAttacks = us.pawnAttacks;
    const int* enemyAttacks = them.pawnAttacks;

    PawnSums sum{0, 0};
    int count = 0;
    int home = 0;
    for (int i = 0; i < us.list[Pawn].count; ++i) {
        const Square p = us.list[Pawn].square[i];
        const int row = squareRank[p];
        const int column = squareFile[p];
        const int rank = relativeRank<Us>(p);
        // Pawn-file masks of the rows behind and ahead of p, seen from Us.
        const int below = (1 << row) - 1;
        // For row 6, below has bits 0 to 5 and above bits 7 to 15; the pawn's own row is in
        // neither.
        const int above = 0xFFFF & ~((2 << row) - 1);
        const int behind = Us == White ? below : above;
        const int ahead = Us == White ? above : below;

        // Charged to the pawn in front: with own pawns on e2 and e4, only e4 has one behind it.
        const bool doubled = (us.pawnFiles[column] & behind) != 0;
        const bool open = ((us.pawnFiles[column] | them.pawnFiles[column]) & ahead) == 0;
        // A pawn on an edge file reads the entry beside the board's files, which has to exist and
        // stay 0.
        const bool isolated = us.pawnFiles[column - 1] == 0 && us.pawnFiles[column + 1] == 0;

        bool backward = false;
        if (!isolated) {
            // No own pawn guards the stop square or any square back to the 3rd rank.
            bool guarded = ownAttacks[p + Up] > 0;
            // A pawn attacks the rank ahead of it, so guards of the 3rd rank stand on the 2nd, and
            // going further back could find none.
            for (Square s = p; !guarded && relativeRank<Us>(s) >= Rank3; s -= Up) guarded = ownAttacks[s] > 0;
            if (!guarded) {
                // One free step may still bring p beside a neighbour: e2 with an own pawn on d3
                // plays e3. With the neighbour on d4 it takes the double step to e4, which an
                // enemy pawn on f5 prevents. Only pawns count as blockers, because the entry is
                // reused for every position with the same pawnKey.
                const bool cannotJoin = (board[p + Up - 1] != ownPawn && board[p + Up + 1] != ownPawn) ||
                                        isPawn(board[p + Up]) || enemyAttacks[p] > 0 || enemyAttacks[p + Up] > 0;
                // From the 2nd rank a free double step reaches a neighbour.
                const bool doubleStep = rank == Rank2 &&
                                        (board[p + Up - 1] == ownPawn || board[p + Up + 1] == ownPawn ||
                                         board[p + 2 * Up - 1] == ownPawn || board[p + 2 * Up + 1] == ownPawn) &&
                                        !isPawn(board[p + Up]) && !isPawn(board[p + 2 * Up]) && enemyAttacks[p] == 0 &&
                                        enemyAttacks[p + Up] == 0 && enemyAttacks[p + 2 * Up] == 0;
                backward = cannotJoin && !doubleStep;
            }
        }

        bool passed = false;
        bool candidate = false;
        if (open) {
            passed = true;
            // Enemy pawns attack the 6th rank from their own home rank, so no square beyond it
            // needs testing.
            if (rank != Rank7)
                for (Square s = p; passed && relativeRank<Us>(s) <= Rank6; s += Up) passed = enemyAttacks[s] == 0;
            if (!passed) {
                // Compares own pawn attacks from the 3rd rank up to the stop square with enemy
                // ones from p to the 6th rank. White e4 against d7: opposition is 1 (e6), so e4 is
                // a candidate with an own pawn on d4 (support 1 on e5) but not without it.
                int support = ownAttacks[p + Up];
                for (Square s = p; relativeRank<Us>(s) >= Rank3; s -= Up) support += ownAttacks[s];
                int opposition = 0;
                for (Square s = p; relativeRank<Us>(s) <= Rank6; s += Up) opposition += enemyAttacks[s];
                candidate = support - opposition >= 0 && ownAttacks[p] >= enemyAttacks[p];
            }
        }

        sum.mg += pstPawnMg[ci][p];
        if (doubled) {
            sum.mg -= 10;
            sum.eg -= 20;
        }
        if (isolated) {
            // On an open file the middlegame penalty doubles, while the endgame one stays the
            // same.
            sum.mg -= open ? 20 : 10;
            sum.eg -= 20;
        }
        if (backward) {
            sum.mg -= open ? 16 : 8;
            sum.eg -= 10;
        }
        if (passed) {
            sum.mg += passedBonusMg[ci][p];
            sum.eg += 20;
            // The bound protects the eight-byte list. Bytes past the count may be left from the
            // slot's previous entry, so readers must stop at the count.
            if (count < 8) passerList[count++] = static_cast<uint8_t>(p);
        }
        if (candidate) {
            sum.mg += candidateBonusMg[ci][p];
            sum.eg += candidateBonusEg[ci][p];
        }
        if (rank == Rank2) ++home;
    }
    passerTotal = static_cast<uint8_t>(count);
    homeRank = static_cast<uint8_t>(home);
    return sum;
}

void computePawns(const Position& pos, PawnEntry& e) {
    const PawnSums w = pawnStructure<White>(pos, e.whitePassers, e.whitePasserCount, e.whiteSecondRankPawns);
    const PawnSums b = pawnStructure<Black>(pos, e.blackPassers, e.blackPasserCount, e.blackSeventhRankPawns);
    // Both sides' sums are positive when good for their owner; subtracting turns them to White's
    // view.
    e.pawnMg = static_cast<int16_t>(w.mg - b.mg);
    e.pawnEg = static_cast<int16_t>(w.eg - b.eg);
}

}  // namespace

namespace {

// Direct-mapped: the entry at the key's index is used as it is when both halves match, and is
// computed anew over whatever it held otherwise.
template <class Entry, uint32_t Mask, class Compute>
const Entry& probe(Entry* cache, HashKey key, Compute compute) {
    const uint32_t low = keyLow(key), high = keyHigh(key);
    Entry& e = cache[low & Mask];
    // The low half picks the slot, but many keys share it, so both halves are compared in full.
    if (e.keyLow != low || e.keyHigh != high) {
        compute(e);
        e.keyLow = low;
        e.keyHigh = high;
    }
    return e;
}

}  // namespace

const MaterialEntry& probeMaterial(const Position& pos, EvalCaches& caches) {
    return probe<MaterialEntry, MaterialCacheMask>(caches.material, pos.materialKey, [&](MaterialEntry& e) {
        // Every entry but the cleared one follows from its key alone, so of the larger cache's
        // entry 0 only whether it is still the cleared one matters.
        if ((keyLow(pos.materialKey) & BareKingsCacheMask) == 0) {
            // A low half of 8192 also lands in this cache's slot 0 but leaves the flag alone, as
            // 8192 is not 0 under the larger mask; 131072 sets it. The flag then stays set until
            // the caches are cleared or allocated again.
            if (pos.materialKey != 0) {
                caches.bareKingsComputed = true;
            } else if (!caches.bareKingsComputed) {
                // Reached when another key has evicted the cleared entry. Restoring zeros keeps
                // the answer for key 0 the same as before the eviction, with phase 0 where
                // computeMaterial would give 256.
                e = MaterialEntry{};
                return;
            }
        }
        computeMaterial(pos, e);
    });
}

const PawnEntry& probePawns(const Position& pos, EvalCaches& caches) {
    // Without pawns computePawns yields zero sums and counts, the same as a cleared slot.
    return probe<PawnEntry, PawnCacheMask>(caches.pawns, pos.pawnKey, [&](PawnEntry& e) { computePawns(pos, e); });
}
