/*
 * Binds pos to the main thread worker's position, without copying.
 */
#include "shell/game.h"

#include "search/worker.h"

Position& pos = mainThreadWorker.pos;
