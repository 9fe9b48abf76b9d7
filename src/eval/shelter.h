// King shelter and pawn storm penalty of a king of colour Us standing on a square.
#pragma once

#include "board/position.h"

template <Colour Us> int kingShelter(const Position& pos, Square k);
