#include "shell/engine.h"

#include "board/tables.h"
#include "eval/eval.h"
#include "search/history.h"
#include "shell/io.h"
#include "shell/uci.h"

ShellLimits shellLimits;

void startUp(Engine& e, int hashMB) {
    initTables();
    initEvalTables();
    e.shared.options = SearchOptions{};
    e.shared.clock = clockMs;
    e.shared.pollInput = [](void* context) { pollInput(*static_cast<Engine*>(context)); };
    e.shared.pollContext = &e;
    transAllocate(e.table, hashMB);
    setThreadCount(e.pool, e.shared, 1);  // thread 0's worker with its evaluation caches
    setStartPosition(e.game);
    resetSearch(e.shared);
    rebuildPosition(e.game);
    clearHistory(mainWorker(e.pool).history);
    printLine("\n%s\n", EngineName);
}

void readingCycle(Engine& e) {
    while (!e.shared.quit) dispatch(e, nullptr, false);
}

void shutDown(Engine& e) {
    transFree(e.table);
    freeThreads(e.pool);
}
