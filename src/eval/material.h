// Cached material and pawn-structure entries of the evaluation.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"

struct MaterialEntry {
    uint32_t keyLow;
    uint32_t keyHigh;
    int16_t materialMg;
    int16_t materialEg;
    int16_t phase;       // 0 full material .. 256 no pieces: weight of the endgame sum
    uint8_t flags;       // EVAL_* bits
    uint8_t whiteScale;  // sixteenths, used when the score favours White
    uint8_t blackScale;  // sixteenths, used otherwise
};

struct PawnEntry {
    uint32_t keyLow;
    uint32_t keyHigh;
    int16_t pawnMg;
    int16_t pawnEg;
    uint8_t whitePasserCount;
    uint8_t blackPasserCount;
    uint8_t whitePassers[8];  // in the order of the pawn list
    uint8_t blackPassers[8];
    uint8_t whiteSecondRankPawns;
    uint8_t blackSeventhRankPawns;
};

// A search meets few material balances but many pawn structures: the material cache is kept
// small enough to stay in the nearer caches.
constexpr int MaterialCacheSize = 8192;
constexpr uint32_t MaterialCacheMask = MaterialCacheSize - 1;
constexpr int PawnCacheSize = 131072;
constexpr uint32_t PawnCacheMask = PawnCacheSize - 1;
// The cache whose index 0 decides the bare kings' entry (EvalCaches::bareKingsComputed).
constexpr int BareKingsCacheSize = 131072;
constexpr uint32_t BareKingsCacheMask = BareKingsCacheSize - 1;
constexpr int ScoreCacheSize = 65536;
constexpr uint32_t ScoreCacheMask = ScoreCacheSize - 1;

// The entry of the position's key; computed and stored over the slot on a miss. A cleared
// slot holds the all-zero entry, which a key of 0 finds as it stands; bare kings get that entry
// until bareKingsComputed is set.
const MaterialEntry& probeMaterial(const Position& pos, EvalCaches& caches);
const PawnEntry& probePawns(const Position& pos, EvalCaches& caches);

// The per-colour fields, so that colour templates name them once.
template <Colour Us> constexpr int passerCount(const PawnEntry& e) {
    return Us == White ? e.whitePasserCount : e.blackPasserCount;
}
template <Colour Us> constexpr const uint8_t* passers(const PawnEntry& e) {
    return Us == White ? e.whitePassers : e.blackPassers;
}
// Pawns still on their own 2nd rank (White's 2nd, Black's 7th).
template <Colour Us> constexpr int homeRankPawns(const PawnEntry& e) {
    return Us == White ? e.whiteSecondRankPawns : e.blackSeventhRankPawns;
}
