// The workers and the helper threads.
#include <new>
#include <system_error>

#include "search/shared.h"
#include "search/worker.h"

namespace {

// seen is the last generation this helper served. Comparing it with the pool's makes a spurious
// wakeup harmless, and a job posted before the helper reaches its wait is still picked up.
void helperLoop(ThreadPool* pool, Worker* w, unsigned seen) {
    for (;;) {
        void (*job)(Worker&);
        {
            std::unique_lock<std::mutex> lock(pool->mutex);
            pool->wake.wait(lock, [&] { return pool->ending || pool->generation != seen; });
            if (pool->ending) return;
            seen = pool->generation;
            job = pool->job;
        }
        // Runs without the mutex, so the helpers work in parallel. The lock is taken again only to
        // count down running, and the last helper to finish wakes waitForHelpers.
        job(*w);
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (--pool->running == 0) pool->done.notify_all();
    }
}

// A worker with its caches, or null when memory is short.
Worker* newWorker(SearchShared& shared, int id) {
    Worker* w = new (std::nothrow) Worker(shared, id);
    if (w == nullptr) return nullptr;
    if (!allocateEvalCaches(w->caches)) {
        delete w;
        return nullptr;
    }
    clearHistory(w->history);
    resetWorker(*w);
    return w;
}

void deleteWorker(Worker* w) {
    freeEvalCaches(w->caches);
    delete w;
}

// A helper looks at ending only between jobs, so a running job must come to its end before join
// returns. The flag is cleared after the joins, or helpers started later would quit at once.
void endHelpers(ThreadPool& pool) {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.ending = true;
    }
    pool.wake.notify_all();
    for (std::thread& t : pool.helpers) t.join();
    pool.helpers.clear();
    pool.ending = false;
}

// The system may refuse a thread; the library says so by throwing, the engine by making fewer.
bool startHelperThread(ThreadPool& pool, Worker* w) {
    try {
        // Starting from the current generation keeps a new helper from running a job posted before
        // it existed.
        pool.helpers.emplace_back(helperLoop, &pool, w, pool.generation);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

void resetWorker(Worker& w) {
    w.nodes = 0;
    w.publishedNodes.store(0, std::memory_order_relaxed);
    w.tbHits = 0;
    w.publishedTbHits.store(0, std::memory_order_relaxed);
    w.pollCountdown = PollInterval;
    w.seldepth = 0;
    w.benchScore = 0;
    w.iteration = w.completedDepth = w.rootMoveIndex = 0;
    w.bestMove = NoMove;
    w.bestScore = w.lastBestScore = w.bestDepth = 0;
    w.choiceCount = w.choiceDepth = 0;
    w.rootFailHigh = w.easyMove = w.scoreDrop = w.lastScoreDrop = false;
}

int setThreadCount(ThreadPool& pool, SearchShared& shared, int n) {
    n = n < 1 ? 1 : n > MaxThreads ? MaxThreads : n;
    // Room for every worker at once, so that adding one never reallocates.
    if (pool.workers.capacity() < MaxThreads) {
        pool.workers.reserve(MaxThreads);
        pool.helpers.reserve(MaxThreads);
    }
    if (n == threadCount(pool)) return n;
    // Growing ends the helpers too. Each holds a pointer to its Worker, so none may still run when
    // workers are deleted below.
    endHelpers(pool);
    while (threadCount(pool) > n) {
        deleteWorker(pool.workers.back());
        pool.workers.pop_back();
    }
    while (threadCount(pool) < n) {
        Worker* w = newWorker(shared, threadCount(pool));
        if (w == nullptr) break;
        pool.workers.push_back(w);
    }
    // Worker 0 gets no helper thread. If four workers exist and the thread for worker 2 is
    // refused, workers 3 and 2 are deleted and the result is 2.
    for (int i = 1; i < threadCount(pool); ++i) {
        if (startHelperThread(pool, pool.workers[i])) continue;
        // The workers without a thread go.
        while (threadCount(pool) > i) {
            deleteWorker(pool.workers.back());
            pool.workers.pop_back();
        }
        break;
    }
    return threadCount(pool);
}

void freeThreads(ThreadPool& pool) {
    endHelpers(pool);
    for (Worker* w : pool.workers) deleteWorker(w);
    pool.workers.clear();
}

void startHelpers(ThreadPool& pool, void (*job)(Worker& w)) {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.job = job;
        // Overwrites the count, so the previous job must have been waited for. With one worker it
        // is 0 and waitForHelpers returns immediately.
        pool.running = threadCount(pool) - 1;
        ++pool.generation;
    }
    pool.wake.notify_all();
}

void waitForHelpers(ThreadPool& pool) {
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.done.wait(lock, [&] { return pool.running == 0; });
}

// Worker 0's count is a plain field, exact only on the thread that runs it. The helpers' published
// counts may lag by about PollInterval each: with three helpers, some 3072 nodes.
uint64_t totalNodes(const ThreadPool& pool) {
    uint64_t total = pool.workers[0]->nodes;
    for (int i = 1; i < threadCount(pool); ++i) total += pool.workers[i]->publishedNodes.load(std::memory_order_relaxed);
    return total;
}

uint64_t totalTbHits(const ThreadPool& pool) {
    uint64_t total = pool.workers[0]->tbHits;
    for (int i = 1; i < threadCount(pool); ++i) total += pool.workers[i]->publishedTbHits.load(std::memory_order_relaxed);
    return total;
}
