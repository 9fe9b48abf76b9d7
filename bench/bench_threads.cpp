// Thread scaling: the engine binary searches every bench position for a fixed time at 1, 2,
// 4 and 8 threads (or the counts given as arguments); prints the total rate of each and its
// ratio to one thread's. Run it on a machine with more idle cores than the largest count.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/bench.h"
#include "shell/uci.h"
#include "support/engine_process.h"

namespace {

constexpr int MoveTimeMs = 300;

// Nodes and milliseconds of the closing line.
bool closing(const std::vector<std::string>& lines, long long& nodes, long long& ms) {
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        const size_t n = l->find(" nodes "), t = l->find(" time ");
        if (l->find(" seldepth ") == std::string::npos || n == std::string::npos || t == std::string::npos) continue;
        nodes = std::atoll(l->c_str() + n + 7);
        ms = std::atoll(l->c_str() + t + 6);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {1, 2, 4, 8};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    }
    double oneThread = 0, last = 0;
    for (int threads : counts) {
        EngineProcess engine;
        if (!startEngine(engine, KESTRIN_BINARY)) return 1;
        sendLine(engine, "uci");
        waitFor(engine, "uciok", 5000);
        sendLine(engine, "setoption name Threads value " + std::to_string(threads));
        long long nodes = 0, ms = 0;
        for (int i = 0; i < benchCaseCount(); ++i) {
            sendLine(engine, "ucinewgame");
            sendLine(engine, std::string("position fen ") + benchCase(i).fen);
            sendLine(engine, "go movetime " + std::to_string(MoveTimeMs));
            bool found = false;
            const auto lines = waitFor(engine, "bestmove", 10000, &found);
            long long n = 0, t = 0;
            if (!found || !closing(lines, n, t)) {
                std::printf("no closing line at %d threads\n", threads);
                return 1;
            }
            nodes += n;
            ms += t;
        }
        sendLine(engine, "quit");
        waitExit(engine, 5000);
        const double rate = nodes * 1000.0 / (ms > 0 ? ms : 1);
        if (threads == 1) oneThread = rate;
        last = rate;
        std::printf("threads %3d: %12lld nodes in %6lld ms, %10.0f nodes/s", threads, nodes, ms, rate);
        if (oneThread > 0) std::printf(", %.2f x one thread", rate / oneThread);
        std::printf("\n");
    }
    std::printf("threads: %.2f x one thread at %d threads\n", oneThread > 0 ? last / oneThread : 0.0, counts.back());
    return 0;
}
