#include "shell/engine.h"

#include <chrono>
#include <cinttypes>

#include "board/tables.h"
#include "eval/eval.h"
#include "search/history.h"
#include "shell/io.h"
#include "shell/platform.h"
#include "shell/uci.h"

namespace {

void sayLine(void*, const char* text) { printLine("%s", text); }
void sayInfoString(void*, const char* text) { printLine("info string %s", text); }

}  // namespace

SearchOutput printedOutput() { return SearchOutput{nullptr, sayLine, sayLine, sayInfoString}; }

void startUp(Engine& e, int hashMB) {
    initTables();
    initEvalTables();
    e.shared.options = SearchOptions{};
    e.shared.clock = clockMs;
    e.shared.pollInput = [](void* context) { pollInput(*static_cast<Engine*>(context)); };
    e.shared.pollContext = &e;
    e.shared.output = printedOutput();
    // A GUI may start a game without "ucinewgame": its weakened choices still vary.
    e.shared.gameSeed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    resizeTable(e, hashMB);
    setThreadCount(e.pool, e.shared, 1);  // thread 0's worker with its evaluation caches
    setStartPosition(e.game);
    resetSearch(e.shared);
    rebuildPosition(e.game);
    clearHistory(mainWorker(e.pool).history);
    printLine("\n%s\n", EngineName);
}

void resizeTable(Engine& e, int megabytes) {
    uint64_t available = MemoryUnknown;
    // The table's own pages are freed before the new ones are taken.
    if (availableMemory(available)) available += e.table.size * sizeof(TransSlot);
    const uint64_t fitted = transEntriesFor(megabytes, available);
    uint64_t fellTo = MemoryUnknown;
    const MemoryReader reread = [] {
        uint64_t now = MemoryUnknown;
        return availableMemory(now) ? now : MemoryUnknown;
    };
    const uint64_t granted = transAllocate(e.table, megabytes, available, reread, &fellTo);
    if (fellTo != MemoryUnknown)
        printLine("info string Hash %d cut to %d MiB: the system's free memory fell to %" PRIu64
                  " MiB while the table was made", megabytes, transMegabytes(e.table), fellTo >> 20);
    else if (granted < fitted)
        printLine("info string Hash %d cut to %d MiB: no more memory could be allocated", megabytes,
                  transMegabytes(e.table));
    else if (fitted < transEntriesFor(megabytes))
        printLine("info string Hash %d cut to %d MiB: the system has %" PRIu64 " MiB free", megabytes,
                  transMegabytes(e.table), available >> 20);
}

void readingCycle(Engine& e) {
    while (!e.shared.quit) dispatch(e, nullptr);
}

void shutDown(Engine& e) {
    transFree(e.table);
    freeThreads(e.pool);
}
