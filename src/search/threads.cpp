// The workers and the helper threads: helpers sleep on a condition variable between searches,
// so an idle engine uses no processor time.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "search/state.h"
#include "search/worker.h"

namespace {

struct Pool {
    std::vector<Worker*> workers;     // [0] is thread 0's
    std::vector<std::thread> helpers;  // helpers[i - 1] runs workers[i]
    std::mutex mutex;
    std::condition_variable wake;  // a search to run, or the end
    std::condition_variable done;  // the last running helper has finished
    unsigned generation = 0;       // counts the searches handed out
    int running = 0;
    bool ending = false;
    void (*job)(Worker&) = nullptr;
};

Pool pool;

void helperLoop(Worker* w, unsigned seen) {
    for (;;) {
        void (*job)(Worker&);
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.wake.wait(lock, [&] { return pool.ending || pool.generation != seen; });
            if (pool.ending) return;
            seen = pool.generation;
            job = pool.job;
        }
        job(*w);
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (--pool.running == 0) pool.done.notify_all();
    }
}

Worker* newWorker(int id) {
    if (id == 0) {
        // Thread 0's worker is the static one, whose position is the game's.
        allocateEvalCaches(mainThreadWorker.caches);
        clearHistory(mainThreadWorker.history);
        resetWorker(mainThreadWorker);
        return &mainThreadWorker;
    }
    Worker* w = new Worker();
    w->id = id;
    allocateEvalCaches(w->caches);
    clearHistory(w->history);
    resetWorker(*w);
    return w;
}

void deleteWorker(Worker* w) {
    freeEvalCaches(w->caches);
    if (w != &mainThreadWorker) delete w;
}

void endHelpers() {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.ending = true;
    }
    pool.wake.notify_all();
    for (std::thread& t : pool.helpers) t.join();
    pool.helpers.clear();
    pool.ending = false;
}

}  // namespace

Worker mainThreadWorker;

void resetWorker(Worker& w) {
    w.nodes = 0;
    w.publishedNodes.store(0, std::memory_order_relaxed);
    w.pollCountdown = PollInterval;
    w.seldepth = 0;
    w.benchScore = 0;
    w.iteration = w.completedDepth = w.rootMoveIndex = 0;
    w.bestMove = NoMove;
    w.bestScore = w.lastBestScore = 0;
    w.rootFailHigh = w.easyMove = w.scoreDrop = w.lastScoreDrop = 0;
    w.multiPvBest = NoMove;
    w.multiPvScore = 0;
}

void setThreadCount(int n) {
    n = n < 1 ? 1 : n > MaxThreads ? MaxThreads : n;
    if (pool.workers.empty()) pool.workers.push_back(newWorker(0));
    if (n == threadCount()) return;
    endHelpers();
    while (static_cast<int>(pool.workers.size()) > n) {
        deleteWorker(pool.workers.back());
        pool.workers.pop_back();
    }
    while (static_cast<int>(pool.workers.size()) < n) pool.workers.push_back(newWorker(static_cast<int>(pool.workers.size())));
    for (size_t i = 1; i < pool.workers.size(); ++i) pool.helpers.emplace_back(helperLoop, pool.workers[i], pool.generation);
}

int threadCount() { return static_cast<int>(pool.workers.size()); }
Worker& mainWorker() { return mainThreadWorker; }
Worker& worker(int i) { return *pool.workers[i]; }

void freeThreads() {
    endHelpers();
    for (Worker* w : pool.workers) deleteWorker(w);
    pool.workers.clear();
}

void startHelpers(void (*search)(Worker& w)) {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.job = search;
        pool.running = threadCount() - 1;
        ++pool.generation;
    }
    pool.wake.notify_all();
}

void waitForHelpers() {
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.done.wait(lock, [] { return pool.running == 0; });
}

uint64_t totalNodes() {
    uint64_t total = mainWorker().nodes;
    for (int i = 1; i < threadCount(); ++i) total += worker(i).publishedNodes.load(std::memory_order_relaxed);
    return total;
}
