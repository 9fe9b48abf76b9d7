// Move generators, the legal root list, the leaf counter and the tactical generators.
#pragma once

#include <cstdint>

#include "board/position.h"

// Each writes from index 0 of a caller's array of MaxMoves and returns the count.
// Those that take a Position& make and unmake moves on it and leave it as it was.
template <Colour Us> int generateMoves(const Position& pos, Move* list);
template <Colour Us> int generateCaptures(const Position& pos, Move* list);  // captures, en passant, every promotion
template <Colour Us> int generateQuiets(const Position& pos, Move* list);    // the rest, castling included
template <Colour Us> int generateRootMoves(Position& pos, Move* list); // legal moves in generateMoves order
// The legal moves without making them but for en passant, for the leaf counter: out of check
// in generateMoves order, in check in genEvasions order.
template <Colour Us> int generateLegalMoves(Position& pos, Move* list);
template <Colour Us> int genChecks(Position& pos, Move* list);         // quiet non-promoting checking moves
template <Colour Us> int genEvasions(const Position& pos, Move* list); // moves out of check; 0 when not in check

// 1 if Us's generated move m keeps Us's king safe, for a side not in check; only en passant
// is made and unmade.
template <Colour Us> int isLegalOutOfCheck(Position& pos, Move m);

// Legal leaves at depth d below the position (d <= 1 counts the legal moves).
template <Colour Us> uint64_t perft(Position& pos, int depth);
uint64_t perft(Position& pos, int depth);  // for the side to move

// What lets a long count be ended from outside: every `interval` inner nodes the count asks
// stopNow, and once it says yes the count unwinds with the leaves counted so far.
struct WalkControl {
    bool (*stopNow)(void* context);
    void* context;
    int interval;
    int countdown;
    bool stopped;
};
// perft for the side to move under a control; control.stopped tells whether it was cut short.
uint64_t perft(Position& pos, int depth, WalkControl& control);

int inList(int count, int value, const int* array);
