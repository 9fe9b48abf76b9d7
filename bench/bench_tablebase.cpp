// Tablebase probe speed on one thread: WDL probes over the positions of the reference file
// (tests/data/tablebase_reference.txt), after one pass that maps every table. Then the bench
// positions' search rate with the tables loaded (SyzygyProbeDepth 1) and without.
//   bench_tablebase [TABLE_DIR]     (default the repository's tests/data/syzygy)
// Prints "tablebase: N probes/s" last.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "search/tablebase.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The bench's nodes per second, as `kestrin bench` counts them.
double benchRate(Engine& e) {
    uint64_t nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < benchCaseCount(); ++i) nodes += benchSearch(e, benchCase(i));
    return static_cast<double>(nodes) / seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(KESTRIN_TEST_DATA) + "/syzygy";
    if (!tablebasesBuiltIn()) {
        std::printf("tablebase: built without Fathom\n");
        return 0;
    }
    Engine& e = benchEngine();
    const TbLoadResult loaded = loadTablebases(dir);
    if (loaded.code != TbLoadCode::Loaded) {
        std::printf("tablebase: nothing loaded from %s (%s)\n", dir.c_str(), loaded.detail);
        return 1;
    }
    std::vector<Position> positions;
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/tablebase_reference.txt");
    for (std::string line; std::getline(in, line);) {
        const std::string fen = line.substr(0, line.find('|'));
        if (line.find("|none|") != std::string::npos || !bench::setFen(fen)) continue;
        positions.push_back(pos);
    }
    int64_t sum = 0;
    for (const Position& p : positions) sum += probeWdl(p);  // maps every table
    constexpr int Rounds = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < Rounds; ++r)
        for (const Position& p : positions) sum += probeWdl(p);
    const double rate = static_cast<double>(positions.size()) * Rounds / seconds(start);

    // Without, with, without: the first pass also warms the machine.
    TablebaseOptions& tb = e.shared.options.tb;
    const double before = benchRate(e);
    tb.largest = tb.probeMen = loaded.largest;
    const double with = benchRate(e);
    tb.largest = tb.probeMen = 0;
    unloadTablebases();
    const double without = (before + benchRate(e)) / 2;
    std::printf("bench with tables: %.0f nps\nbench without: %.0f nps\n(checksum %" PRId64 ")\n", with, without, sum);
    std::printf("tablebase: %.0f probes/s\n", rate);
    return 0;
}
