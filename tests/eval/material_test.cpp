// Material and pawn-structure entries with their caches, and the king shelter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "eval/material.h"
#include "eval/shelter.h"
#include "eval_util.h"

namespace {

struct MaterialCase {
    const char* fen;
    int mg;
    int eg;
    int phase;
    int flags;
    int whiteScale;
    int blackScale;
};

TEST(MaterialEntry, Cases) {
    const MaterialCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, EVAL_LAZY, 16, 16},
        {"r2qk2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", 0, 0, 85, EVAL_LAZY, 16, 16},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 80, 90, 256, EVAL_SCALED, 16, 2},
        // White's bishop pair against knight and bishop: f = 20.
        {"1nb1k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 50, 50, 213, EVAL_SCALED, 2, 2},
        // Queen against three minors and a pawn: f = 24 - 3 - 4 = 17; White's 4 units against 3 scale 2.
        {"1nb1kb2/p7/8/8/8/8/8/3QK3 w - - 0 1", 1000 - 975 - 80 - 50, 1000 - 975 - 90 - 50, 181, EVAL_SCALED, 2,
         16},
        // More than the full set of pieces still gives phase 0.
        {"qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", 0, 0, 0, EVAL_LAZY, 16, 16},
    };
    for (const MaterialCase& c : cases) {
        ASSERT_TRUE(setEvalPosition(c.fen)) << c.fen;
        const MaterialEntry& e = probeMaterial(pos, mainWorker().caches);
        EXPECT_EQ(e.materialMg, c.mg) << c.fen;
        EXPECT_EQ(e.materialEg, c.eg) << c.fen;
        EXPECT_EQ(e.phase, c.phase) << c.fen;
        EXPECT_EQ(e.flags, c.flags) << c.fen;
        EXPECT_EQ(e.whiteScale, c.whiteScale) << c.fen;
        EXPECT_EQ(e.blackScale, c.blackScale) << c.fen;
        EXPECT_EQ(e.keyLow, keyLow(pos.materialKey));
        EXPECT_EQ(e.keyHigh, keyHigh(pos.materialKey));
        EXPECT_EQ(&e, &mainWorker().caches.material[keyLow(pos.materialKey) & MaterialCacheMask]);
    }
}

// Bare kings have materialKey 0, which the cleared slot 0 matches: zero sums, phase 0, no flags
// and both scales 0, so the score is 0.
TEST(MaterialEntry, BareKingsMatchTheClearedSlot) {
    ensureEval();
    allocateEvalCaches(mainWorker().caches);
    ASSERT_TRUE(setEvalPosition("8/8/3k4/8/8/8/8/K7 w - - 0 1"));
    ASSERT_EQ(pos.materialKey, 0u);
    const MaterialEntry& e = probeMaterial(pos, mainWorker().caches);
    EXPECT_EQ(e.phase, 0);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.whiteScale, 0);
    EXPECT_EQ(e.blackScale, 0);
    EXPECT_EQ(e.materialMg, 0);
    EXPECT_EQ(fullEval(), 0);
}

// A cleared cache answers as a fresh one: no stored entry survives, and a stale slot 0 no
// longer speaks for the bare kings.
TEST(EvalCaches, ClearGivesTheFreshCacheBack) {
    ASSERT_TRUE(setEvalPosition("4k3/8/8/8/P7/P7/P7/4K3 w - - 0 1"));
    const PawnEntry& stored = mainWorker().caches.pawns[keyLow(pos.pawnKey) & PawnCacheMask];
    probePawns(pos, mainWorker().caches);
    ASSERT_NE(stored.keyLow | stored.keyHigh, 0u);
    mainWorker().caches.material[0].materialMg = 500;
    mainWorker().caches.material[0].whiteScale = mainWorker().caches.material[0].blackScale = 16;
    clearEvalCaches(mainWorker().caches);
    EXPECT_EQ(stored.keyLow | stored.keyHigh, 0u);
    EXPECT_EQ(stored.pawnMg, 0);
    ASSERT_TRUE(setEvalPosition("8/8/3k4/8/8/8/8/K7 w - - 0 1"));
    EXPECT_EQ(fullEval(), 0);
}

constexpr const char* BareKings = "K7/8/8/8/3k4/8/8/8 w - - 0 1";
// Its material key has index 0 in a cache of BareKingsCacheSize entries.
constexpr const char* KeyOfIndexZero = "1n1qk3/8/8/8/8/8/PPP5/R2QKB1R w - - 0 1";
// Index 0 in the material cache, not in the larger one.
constexpr const char* KeyOfSmallIndexZero = "r2qk3/8/8/8/8/8/8/1NB2BK1 w - - 0 1";

TEST(EvalCaches, TheKeysOfIndexZero) {
    ASSERT_TRUE(setEvalPosition(KeyOfIndexZero));
    EXPECT_NE(pos.materialKey, 0u);
    EXPECT_EQ(keyLow(pos.materialKey) & BareKingsCacheMask, 0u);
    ASSERT_TRUE(setEvalPosition(KeyOfSmallIndexZero));
    EXPECT_EQ(keyLow(pos.materialKey) & MaterialCacheMask, 0u);
    EXPECT_NE(keyLow(pos.materialKey) & BareKingsCacheMask, 0u);
}

// One thread's caches, allocated for one test.
struct OwnCaches {
    EvalCaches caches{};
    OwnCaches() { allocateEvalCaches(caches); }
    ~OwnCaches() { freeEvalCaches(caches); }
};

struct BareKingsOrder {
    const char* name;
    std::vector<const char*> before;  // scored in this order on fresh caches; nullptr: clear them
    int score;                        // of the bare kings after them
};

// The bare kings score 0 while the larger cache's entry 0 would still be the cleared one, and
// their computed score (king squares in the endgame, scale 2 of 16) once a key of that index has
// been stored there. Every step is scored twice: with the caches as they stand, and with the
// same material and pawn caches but no stored scores; the two must agree.
TEST(EvalCaches, BareKingsFollowTheLargerCachesEntryZero) {
    const BareKingsOrder orders[] = {
        {"fresh", {}, 0},
        {"a key of index 0 after the bare kings", {BareKings, KeyOfIndexZero}, -10},
        {"a key of index 0 in the small cache only", {KeyOfSmallIndexZero}, 0},
        {"both, bare kings between", {KeyOfSmallIndexZero, BareKings, KeyOfIndexZero, BareKings, KeyOfSmallIndexZero},
         -10},
        {"cleared after a key of index 0", {BareKings, KeyOfIndexZero, BareKings, nullptr}, 0},
    };
    for (const BareKingsOrder& o : orders) {
        OwnCaches stored, unstored;
        std::vector<const char*> steps = o.before;
        steps.push_back(BareKings);
        int score = 0;
        for (const char* fen : steps) {
            if (fen == nullptr) {
                clearEvalCaches(stored.caches);
                clearEvalCaches(unstored.caches);
                continue;
            }
            ASSERT_TRUE(setEvalPosition(fen)) << fen;
            std::memset(unstored.caches.scores, 0, ScoreCacheSize * sizeof(uint64_t));
            score = evaluate(pos, stored.caches, -Infinity, Infinity);
            EXPECT_EQ(score, evaluate(pos, unstored.caches, -Infinity, Infinity)) << o.name << ": " << fen;
        }
        EXPECT_EQ(score, o.score) << o.name;
    }
}

struct PawnCase {
    const char* name;
    const char* fen;
    int mg;
    int eg;
    std::vector<int> whitePassers;
    std::vector<int> blackPassers;
    int whiteSecondRank;
    int blackSeventhRank;
};

TEST(PawnEntry, Cases) {
    const PawnCase cases[] = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, {}, {}, 8, 8},
        // a2 isolated; a3 doubled and isolated; a4 doubled, isolated, open and passed.
        {"tripled", "4k3/8/8/8/P7/P7/P7/4K3 w - - 0 1", -89, -80, {A4}, {}, 1, 0},
        // d4 open and backward (-16, -10), not passed, not a candidate; c6 and e6 isolated.
        {"backward d4", "4k3/8/2p1p3/2P1P3/3P4/8/8/4K3 w - - 0 1", 29, 30, {}, {}, 0, 0},
        // A piece in front does not close the file: b7 is open and passed.
        {"7th rank, piece in front", "1n2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 45, 0, {B7}, {}, 0, 0},
        // d5 is a candidate (A = 1, D = 1); c4 passed; e7 isolated, open, neither.
        {"candidate", "4k3/4p3/8/3P4/2P5/8/8/4K3 w - - 0 1", 66, 80, {C4}, {}, 0, 1},
        // d2 may join e4 by the double step: not backward.
        {"double step", "4k3/8/8/8/4P3/8/3P4/4K3 w - - 0 1", 56, 40, {D2, E4}, {}, 1, 0},
        // With d4 attacked the double step fails: d2 backward and no longer passed.
        {"double step attacked", "4k3/8/8/2p5/4P3/8/3P4/4K3 w - - 0 1", 50, 30, {E4}, {}, 1, 0},
        // The same three structures with the colours exchanged.
        {"tripled, Black", "4k3/p7/p7/p7/8/8/8/4K3 b - - 0 1", 89, 80, {}, {A5}, 0, 1},
        {"double step attacked, Black", "4k3/3p4/8/4p3/2P5/8/8/4K3 b - - 0 1", -50, -30, {}, {E5}, 0, 1},
    };
    for (const PawnCase& c : cases) {
        ASSERT_TRUE(setEvalPosition(c.fen)) << c.name;
        const PawnEntry& e = probePawns(pos, mainWorker().caches);
        EXPECT_EQ(e.pawnMg, c.mg) << c.name;
        EXPECT_EQ(e.pawnEg, c.eg) << c.name;
        EXPECT_EQ(std::vector<int>(e.whitePassers, e.whitePassers + e.whitePasserCount), c.whitePassers) << c.name;
        EXPECT_EQ(std::vector<int>(e.blackPassers, e.blackPassers + e.blackPasserCount), c.blackPassers) << c.name;
        EXPECT_EQ(e.whiteSecondRankPawns, c.whiteSecondRank) << c.name;
        EXPECT_EQ(e.blackSeventhRankPawns, c.blackSeventhRank) << c.name;
    }
}

TEST(PawnEntry, PositionsWithTheSamePawnsShareOneEntry) {
    ASSERT_TRUE(setEvalPosition("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1"));
    const HashKey key = pos.pawnKey;
    const PawnEntry* first = &probePawns(pos, mainWorker().caches);
    ASSERT_TRUE(setEvalPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
    EXPECT_EQ(pos.pawnKey, key);
    EXPECT_EQ(&probePawns(pos, mainWorker().caches), first);
    EXPECT_EQ(first->keyLow, keyLow(key));
    EXPECT_EQ(first->keyHigh, keyHigh(key));
}

// A probe that misses overwrites the slot; one that hits leaves it untouched.
TEST(PawnEntry, HitKeepsTheStoredEntry) {
    ASSERT_TRUE(setEvalPosition("4k3/8/8/8/P7/P7/P7/4K3 w - - 0 1"));
    PawnEntry& slot = mainWorker().caches.pawns[keyLow(pos.pawnKey) & PawnCacheMask];
    probePawns(pos, mainWorker().caches);
    slot.pawnMg = 1234;  // a hit returns the stored entry without recomputing it
    EXPECT_EQ(probePawns(pos, mainWorker().caches).pawnMg, 1234);
    slot.keyHigh ^= 1;  // a different key in the slot forces the computation
    EXPECT_EQ(probePawns(pos, mainWorker().caches).pawnMg, -89);
}

struct ShelterCase {
    const char* fen;
    Colour colour;
    Square square;
    int value;
};

TEST(KingShelter, Cases) {
    const ShelterCase cases[] = {
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", White, G1, 11},   // full shelter is 11, not 0
        {"6k1/8/8/8/8/8/5P1P/6K1 w - - 0 1", White, G1, 72},   // no g-pawn: 2 x 36
        {"6k1/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", White, G1, 41},  // storm g4: 30
        {"6k1/8/8/8/8/7p/5PP1/6K1 w - - 0 1", White, G1, 96},   // no h-pawn 36, storm h3 60
        {"6k1/8/8/8/8/8/PP6/K7 w - - 0 1", White, A1, 11},      // no file left of a
        {"6k1/8/8/8/8/8/6PP/7K w - - 0 1", White, H1, 11},      // no file right of h
        {"6k1/8/8/8/8/6K1/5P1P/8 w - - 0 1", White, G3, 144},   // pawns behind the king do not count
        {"6k1/8/8/8/8/6PP/5PK1/8 w - - 0 1", White, G2, 33},    // level with the king counts
        {"6k1/8/8/8/8/8/5P1P/6K1 w - - 0 1", White, B1, 144},   // any square, here b1
        {"6k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", Black, G8, 11},
        {"6k1/5ppp/8/6P1/8/8/8/6K1 b - - 0 1", Black, G8, 41},  // storm g5
        {"6k1/5p1p/6p1/8/8/8/8/6K1 b - - 0 1", Black, G8, 22},  // g6 shelters at 11 each
        {"k7/pp6/8/8/8/8/8/6K1 b - - 0 1", Black, A8, 11},
    };
    for (const ShelterCase& c : cases) {
        ASSERT_TRUE(setEvalPosition(c.fen)) << c.fen;
        const int v = c.colour == White ? kingShelter<White>(pos, c.square) : kingShelter<Black>(pos, c.square);
        EXPECT_EQ(v, c.value) << c.fen << " " << c.square;
    }
}

}  // namespace

// The three caches share one block: each one's whole extent is its own, and a clear reaches
// all of them.
TEST(EvalCaches, TheCachesDoNotOverlap) {
    OwnCaches own;
    EvalCaches& c = own.caches;
    std::memset(static_cast<void*>(c.pawns), 1, PawnCacheSize * sizeof(PawnEntry));
    std::memset(static_cast<void*>(c.scores), 2, ScoreCacheSize * sizeof(uint64_t));
    std::memset(static_cast<void*>(c.material), 3, MaterialCacheSize * sizeof(MaterialEntry));
    const auto all = [](const void* p, size_t bytes, int value) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < bytes; ++i)
            if (b[i] != value) return false;
        return true;
    };
    EXPECT_TRUE(all(c.pawns, PawnCacheSize * sizeof(PawnEntry), 1));
    EXPECT_TRUE(all(c.scores, ScoreCacheSize * sizeof(uint64_t), 2));
    EXPECT_TRUE(all(c.material, MaterialCacheSize * sizeof(MaterialEntry), 3));
    clearEvalCaches(c);
    EXPECT_TRUE(all(c.pawns, PawnCacheSize * sizeof(PawnEntry), 0));
    EXPECT_TRUE(all(c.scores, ScoreCacheSize * sizeof(uint64_t), 0));
    EXPECT_TRUE(all(c.material, MaterialCacheSize * sizeof(MaterialEntry), 0));
}
