// The engine the unit tests run in this process, and the position they set up and search.
#pragma once

#include "search/shared.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/engine.h"

// Made on first use: tables built, one worker with its caches, a 16 MB table, the process
// clock, the lines printed as the engine prints them, and no input poll (the test process's
// input is not a protocol stream).
Engine& testEngine();
// Its thread 0 worker, its table and its shared search record.
Worker& mainWorker();
TransTable& testTable();
SearchShared& testShared();

// Thread 0's position: the one the unit tests set up, search and walk.
extern Position& pos;
