// Interface of the board subsystem: the rules of chess, and the one memory helper every layer
// above needs (large_pages.h).
#pragma once

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/large_pages.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/types.h"
