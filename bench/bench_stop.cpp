// Stop latency: how long a GUI waits for "bestmove" after "stop". The engine binary runs as a
// child process over pipes; each of the stops comes during a "go infinite" from a middlegame,
// at a different moment. Prints the median and the maximum. Arguments: the number of stops
// (20) and of threads (1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"

namespace {



double fractionalMsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int stops = argc > 1 ? std::atoi(argv[1]) : 20;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
    EngineProcess engine;
    if (!startEngine(engine, KESTRIN_BINARY)) {
        std::printf("cannot start %s\n", KESTRIN_BINARY);
        return 1;
    }
    sendLine(engine, "uci");
    sendLine(engine, "setoption name Threads value " + std::to_string(threads));
    bool found = false;
    waitFor(engine, "uciok", 5000, &found);
    if (!found) return 1;
    std::vector<double> latencies;
    for (int i = 0; i < stops; ++i) {
        sendLine(engine, "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8");
        sendLine(engine, "go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * i));
        const auto sent = Clock::now();
        sendLine(engine, "stop");
        waitFor(engine, "bestmove", 5000, &found);
        if (!found) {
            std::printf("no bestmove after stop %d\n", i + 1);
            return 1;
        }
        latencies.push_back(fractionalMsSince(sent));
    }
    sendLine(engine, "quit");
    waitExit(engine, 5000);
    std::sort(latencies.begin(), latencies.end());
    std::printf("%d stops at %d threads: median %.2f ms, maximum %.2f ms\n", stops, threads,
                latencies[latencies.size() / 2], latencies.back());
    std::printf("stop: %.2f ms median\n", latencies[latencies.size() / 2]);
    return 0;
}
