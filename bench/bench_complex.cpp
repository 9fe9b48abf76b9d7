// The staged picker against plain perft: "complex 5" and "simple 5" from the start position,
// the median of five runs each. The ratio is the price of ordering and lazy generation.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "bench_util.h"
#include "board/board.h"
#include "search/history.h"
#include "search/walks.h"
#include "search/worker.h"

namespace {

constexpr int Depth = 5;
constexpr int Runs = 5;

template <class F> double medianMs(F run, uint64_t& count) {
    double times[Runs];
    for (double& t : times) {
        auto start = std::chrono::steady_clock::now();
        count = run();
        t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::sort(times, times + Runs);
    return times[Runs / 2];
}

}  // namespace

int main() {
    setStartPosition(pos);
    rebuildPosition(pos);

    uint64_t simpleCount = 0, complexCount = 0;
    const double simpleMs = medianMs([] { return perft(pos, Depth); }, simpleCount);
    const double complexMs = medianMs(
        [] {
            Worker& w = mainWorker();
            clearHistory(w.history);
            resetWorker(w);
            walkComplex(w, Depth, 0);
            return w.nodes;
        },
        complexCount);

    std::printf("simple %d: %llu leaves, %.1f ms\n", Depth, static_cast<unsigned long long>(simpleCount), simpleMs);
    std::printf("complex %d: %llu leaves, %.1f ms\n", Depth, static_cast<unsigned long long>(complexCount), complexMs);
    if (simpleCount != complexCount) {
        std::printf("complex and simple leaf counts differ\n");
        return 1;
    }
    std::printf("complex/simple: %.2f\n", complexMs / simpleMs);
    return 0;
}
