// Win, draw and loss chances of a score, from a model fitted on the engine's own games
// (bench/wdl_fit.py): the win and the loss chances are logistic in the score as printed, with a
// centre and a width that depend on the material left on the board.
#pragma once

#include "board/position.h"

struct Wdl {
    int win, draw, loss;  // per mille, summing to 1000
};

// The material the model reads: pawns 1, knights and bishops 3, rooks 5, queens 9, both sides
// together (78 at the start).
int wdlMaterial(const Position& pos);

// The chances of the side whose score it is, with that much material left. Mates and
// tablebase results are certain.
Wdl wdlOf(int score, int material);
