// Interface of the evaluation: static score of a Position, White's view.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

constexpr int EVAL_LAZY = 1;
constexpr int EVAL_SCALED = 2;
constexpr int EVAL_BISHOP_ENDING = 4;
constexpr int EVAL_ROOK_PAWN_ENDING = 8;

struct MaterialEntry;
struct PawnEntry;

// The material, pawn-structure and score caches one evaluating thread works with.
struct EvalCaches {
    MaterialEntry* material;
    PawnEntry* pawns;
    uint64_t* scores;  // full evaluations: see evaluate.cpp
    // Bare kings (material key 0) score as they would with a material cache of 131072 entries:
    // 0 while its entry 0 is the cleared one, which their key matches, and as computed once a
    // key of that index has been stored over it. Whether that has happened since the clear.
    bool bareKingsComputed;
};

// Start-up: build the Black halves of the square and rank tables by mirroring.
void initEvalTables();
// Allocates the caches cleared, after freeing what the record held; the record must be
// zero-initialised or allocated before. False, with nothing held, when memory is short.
bool allocateEvalCaches(EvalCaches& caches);
void freeEvalCaches(EvalCaches& caches);
// Every entry back to the state of a fresh allocation (a new game).
void clearEvalCaches(EvalCaches& caches);

// White's score; (alpha, beta) is a window in White's view used only by the lazy exit.
int evaluate(const Position& pos, EvalCaches& caches, int alpha, int beta);
// Which sides can still win: 8 White, 16 Black, 24 both, 0 neither.
int winner(const Position& pos);
