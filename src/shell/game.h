// The game the GUI set up with "position": where every search and diagnostic starts. It is
// thread 0's own position, which that thread searches in place; the helpers copy it.
#pragma once

#include "board/position.h"

extern Position& pos;
