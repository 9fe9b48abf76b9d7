#include "shell/engine.h"

#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/state.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/game.h"
#include "shell/io.h"
#include "shell/uci.h"

ShellLimits shellLimits;

void startUp(int hashMB) {
    initTables();
    initEvalTables();
    searchState.uciMode = 0;
    searchState.movesOption = DefaultMoves;
    searchState.moveOverhead = DefaultMoveOverhead;
    searchState.multiPV = 1;
    transAllocate(hashMB);
    setThreadCount(1);  // thread 0's worker with its evaluation caches
    setStartPosition(pos);
    resetSearchState();
    rebuildPosition(pos);
    clearHistory(mainWorker().history);
    printLine("\n%s\n", EngineName);
}

void readingCycle() {
    while (!searchState.quit) dispatch(nullptr, 0);
}

void shutDown() {
    transFree();
    freeThreads();
}
