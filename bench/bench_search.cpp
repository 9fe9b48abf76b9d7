// Search speed over the bench positions (the ones "kestrin bench" searches), each from a new
// game. The node total is the engine's signature; the rate is the median of several passes
// (3 by default, or the number given as the first argument). A second argument searches that
// many lines (MultiPV), for the cost of analysis.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_util.h"
#include "shell/engine.h"
#include "shell/uci.h"

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Engine& engine = benchEngine();
    engine.shared.options.multiPV = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    std::vector<double> rates;
    std::vector<uint64_t> counts;
    uint64_t total = 0;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<uint64_t> nodes;
        uint64_t sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < benchCaseCount(); ++i) {
            nodes.push_back(benchSearch(engine, benchCase(i)));
            sum += nodes.back();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (pass == 0) {
            counts = nodes;
            total = sum;
        } else if (nodes != counts) {
            std::printf("node counts differ between passes\n");
            return 1;
        }
        rates.push_back(static_cast<double>(sum) / seconds);
    }
    for (int i = 0; i < benchCaseCount(); ++i)
        std::printf("%-72s depth %2d  %10" PRIu64 " nodes\n", benchCase(i).fen, benchCase(i).depth, counts[i]);
    std::sort(rates.begin(), rates.end());
    double seconds = 0;
    for (double r : rates) seconds += static_cast<double>(total) / r;
    std::printf("total nodes %" PRIu64 ", %.2f s a pass, %d line(s)\n", total, seconds / passes, engine.shared.options.multiPV);
    std::printf("search: %.0f nodes/s\n", rates[rates.size() / 2]);
    shutDown(engine);
    return 0;
}
