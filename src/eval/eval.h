// Interface of the evaluation: static score of the current Position, White's view.
#pragma once

#include "board/types.h"

constexpr int EVAL_LAZY = 1;
constexpr int EVAL_SCALED = 2;
constexpr int EVAL_BISHOP_ENDING = 4;
constexpr int EVAL_ROOK_PAWN_ENDING = 8;

// Start-up: build the Black halves of the square and rank tables by mirroring.
void initEvalTables();
// Start-up: allocate and clear the material and pawn caches (material first); exit: free them.
void allocateEvalCaches();
void freeEvalCaches();
// Back to the state of start-up, so a new game's searches do not depend on the last game's.
void clearEvalCaches();

// White's score; (alpha, beta) is a window in White's view used only by the lazy exit.
int evaluate(int alpha, int beta);
// Which sides can still win: 8 White, 16 Black, 24 both, 0 neither.
int winner();
