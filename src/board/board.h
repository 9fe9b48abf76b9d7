// Interface of the board subsystem: the rules of chess and nothing else.
#pragma once

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/types.h"
