// Static exchange evaluation and the gives-check test, from board geometry alone.
#pragma once

#include "board/position.h"

// Material balance of the capture sequence started by m, in the mover's view.
template <Colour Us> int see(const Position& pos, Move m);
// 1 if m, once made, leaves the enemy king attacked (pos is as before on return).
template <Colour Us> int givesCheck(Position& pos, Move m);
