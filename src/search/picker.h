// The staged move picker, capture ordering and the picker's legality test.
#pragma once

#include "board/position.h"
#include "board/types.h"

struct Worker;

struct MovePicker {
    int stage;
    int count;
    int badCount;
    int index;
    int historyRatio;
    Move hashMove;
    Move killer1;
    Move killer2;
};

// Returns 1 when in check with at most one evasion, else 0.
template <Colour Us>
int initMovePicker(Worker& w, Move hashMove, int ply, MovePicker& picker, bool inCheck, Move* moves, int* scores);
// Next legal move, or 0 when the node has none left.
template <Colour Us> Move nextMove(Worker& w, Move* moves, MovePicker& picker, int* scores, Move* bad);

// Stable descending insertion sort of the first n moves; scores needs room for n + 1.
void sortMoves(int n, Move* moves, int* scores);
// Scores each of the n moves with score(m) and sorts them; a single move needs neither.
template <class Score> inline void scoreAndSort(int n, Move* moves, int* scores, Score score) {
    if (n < 2) return;
    for (int i = 0; i < n; ++i) scores[i] = score(moves[i]);
    sortMoves(n, moves, scores);
}
int captureOrderValue(Move m);
template <Colour Us> int isGoodTactical(const Position& pos, Move m);
// Pseudo-legal m does not leave the mover's king attacked.
template <Colour Us> int isLegalMove(Position& pos, Move m);
