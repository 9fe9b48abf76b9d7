// Playing a move on the Position and taking it back, keeping every derived field current.
#pragma once

#include "board/position.h"

template <Colour Us> void makeMove(Position& pos, UndoRecord& undo, Move m);
template <Colour Us> void unmakeMove(Position& pos, const UndoRecord& undo, Move m);
