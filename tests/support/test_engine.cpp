#include "test_engine.h"

#include "board/tables.h"
#include "eval/eval.h"
#include "search/history.h"
#include "shell/io.h"

Engine& testEngine() {
    static Engine* engine = [] {
        // Never freed: the helper threads a test makes may outlive static destruction order.
        Engine* e = new Engine();
        initTables();
        initEvalTables();
        e->shared.clock = clockMs;
        e->shared.output = printedOutput();
        transAllocate(e->table, 16);
        setThreadCount(e->pool, e->shared, 1);
        setStartPosition(e->game);
        rebuildPosition(e->game);
        clearHistory(mainWorker(e->pool).history);
        return e;
    }();
    return *engine;
}

Worker& mainWorker() { return mainWorker(testEngine().pool); }
TransTable& testTable() { return testEngine().table; }
SearchShared& testShared() { return testEngine().shared; }

Position& pos = mainWorker().pos;
