// Win, draw and loss chances of a score, from a model fitted on the engine's own games
// (bench/wdl_fit.py): the win and the loss chances are logistic in the score as printed, with a
// centre and a width that depend on the move number.
#pragma once

struct Wdl {
    int win, draw, loss;  // per mille, summing to 1000
};

// The chances of the side whose score it is, at the game's move number. Mates and
// tablebase results are certain.
Wdl wdlOf(int score, int moveNumber);
