// Static exchange evaluation and the gives-check test, from board geometry alone.
#pragma once

#include "board/position.h"

// Material balance of the capture sequence started by m, in the mover's view.
template <Colour Us> int see(Move m);
// 1 if m, once made, leaves the enemy king attacked.
template <Colour Us> int givesCheck(Move m);
