// Playing a move on the Position and taking it back, keeping every derived field current.
#pragma once

#include "board/position.h"

template <Colour Us> void makeMove(UndoRecord& undo, Move m);
template <Colour Us> void unmakeMove(const UndoRecord& undo, Move m);
