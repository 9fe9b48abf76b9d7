// Many threads, seen from outside through the real binary: the one-thread engine unchanged,
// every thread ended before "bestmove", the protocol answered while they search.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"
#include "support/test_position.h"

namespace {


void start(EngineProcess& engine, int threads) {
    ASSERT_TRUE(startEngine(engine));
    sendLine(engine, "uci");
    bool found = false;
    waitFor(engine, "uciok", 5000, &found);
    ASSERT_TRUE(found);
    sendLine(engine, "setoption name Threads value " + std::to_string(threads));
}

Lines untilBestmove(EngineProcess& engine, int timeoutMs) {
    bool found = false;
    Lines lines = waitFor(engine, "bestmove", timeoutMs, &found);
    EXPECT_TRUE(found) << "no bestmove within " << timeoutMs << " ms";
    return lines;
}

// The nodes of the closing line of a search.
long long closingNodes(const Lines& lines) {
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        const size_t at = l->find(" nodes ");
        if (startsWith(*l, "info depth ") && l->find(" seldepth ") != std::string::npos && at != std::string::npos)
            return std::stoll(l->substr(at + 7));
    }
    return -1;
}

std::string bestmoveOf(const Lines& lines) {
    std::istringstream in(lines.empty() ? "" : lines.back());
    std::string word, move;
    in >> word >> move;
    return word == "bestmove" ? move : "";
}


constexpr const char* Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

// The line with the values of its " time " and " nps " fields replaced by "*".
std::string maskClock(const std::string& line) {
    std::string out = line;
    for (const char* field : {" time ", " nps "}) {
        const size_t at = out.find(field);
        if (at == std::string::npos) continue;
        const size_t from = at + std::string(field).size();
        size_t to = from;
        while (to < out.size() && out[to] >= '0' && out[to] <= '9') ++to;
        out.replace(from, to - from, "*");
    }
    return out;
}

// The lines of fixed-depth searches as the engine printed them before it had threads, with
// time and rate masked; the one-thread engine must print them to the byte.
TEST(Threads, OneThreadPrintsWhatTheEngineBeforeThreadsPrinted) {
    std::ifstream recorded(KESTRIN_TEST_DATA "/one_thread_lines.txt");
    ASSERT_TRUE(recorded);
    std::vector<std::pair<std::vector<std::string>, Lines>> cases;  // commands, expected lines
    for (std::string line; std::getline(recorded, line);) {
        if (startsWith(line, "> ")) {
            if (cases.empty() || !cases.back().second.empty()) cases.push_back({});
            cases.back().first.push_back(line.substr(2));
        } else {
            cases.back().second.push_back(line);
        }
    }
    ASSERT_EQ(cases.size(), 5u);
    for (size_t i = 0; i < cases.size(); ++i) {
        EngineProcess engine;
        // One case after a change of the thread count and back: the workers made anew search alike.
        start(engine, i == 0 ? 3 : 1);
        if (i == 0) sendLine(engine, "setoption name Threads value 1");
        // The table the lines were recorded with: 2^23 entries.
        sendLine(engine, "setoption name Hash value 256");
        for (const std::string& c : cases[i].first) sendLine(engine, c);
        Lines got;
        for (const std::string& l : untilBestmove(engine, 60000))
            if (startsWith(l, "info") && l.find(" currmove ") == std::string::npos) got.push_back(maskClock(l));
            else if (startsWith(l, "bestmove")) got.push_back(l);
        EXPECT_EQ(got, cases[i].second) << cases[i].first.front();
    }
}

// What a sanitizer build can run too: no limit on the clock, only on the outcome.
TEST(Threads, FourThreadsSearchStopAndAnswer) {
    EngineProcess engine;
    start(engine, 4);
    const auto legal = legalTexts(Middlegame);
    sendLine(engine, std::string("position fen ") + Middlegame);
    sendLine(engine, "go depth 9");
    Lines lines = untilBestmove(engine, 120000);
    EXPECT_TRUE(legal.count(bestmoveOf(lines))) << lines.back();
    EXPECT_GT(closingNodes(lines), 0);
    // Infinite, an isready answered while every thread searches, then stop.
    sendLine(engine, "go infinite");
    sendLine(engine, "isready");
    bool ready = false;
    waitFor(engine, "readyok", 30000, &ready);
    EXPECT_TRUE(ready);
    sendLine(engine, "stop");
    lines = untilBestmove(engine, 30000);
    EXPECT_TRUE(legal.count(bestmoveOf(lines))) << lines.back();
    // A new game, a resized table and a node limit between searches.
    for (const char* c : {"ucinewgame", "setoption name Hash value 32", "setoption name Clear Hash"}) sendLine(engine, c);
    sendLine(engine, "go nodes 50000");
    lines = untilBestmove(engine, 60000);
    EXPECT_TRUE(legal.count(bestmoveOf(lines))) << lines.back();
    // Pondering held until ponderhit, then ended by the clock.
    sendLine(engine, "go ponder wtime 3000 btime 3000");
    sendLine(engine, "isready");
    waitFor(engine, "readyok", 30000, &ready);
    EXPECT_TRUE(ready);
    sendLine(engine, "ponderhit");
    lines = untilBestmove(engine, 60000);
    EXPECT_TRUE(legal.count(bestmoveOf(lines))) << lines.back();
    sendLine(engine, "go infinite");
    sendLine(engine, "quit");  // every thread joined, exit code 0
    EXPECT_EQ(waitExit(engine, 60000), 0);
}

// One legal move under a clock: the driver settles the depth before the helpers start, and
// every thread ends after the short look that such a move gets.
TEST(Threads, OneLegalMoveUnderAClockAtFourThreads) {
    EngineProcess engine;
    start(engine, 4);
    for (int round = 0; round < 3; ++round) {
        sendLine(engine, "position fen 7k/8/8/8/8/8/R7/K5R1 b - - 0 1");
        sendLine(engine, "go wtime 10000 btime 10000");
        const Lines lines = untilBestmove(engine, 30000);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(startsWith(lines.back(), "bestmove h8h7")) << lines.back();
        EXPECT_TRUE(startsWith(lines[lines.size() - 2], "info depth 4 ")) << lines[lines.size() - 2];
    }
    sendLine(engine, "quit");
    EXPECT_EQ(waitExit(engine, 30000), 0);
}

TEST(Threads, EightThreadsKeepTheProtocolsTimes) {
    EngineProcess engine;
    start(engine, 8);
    sendLine(engine, std::string("position fen ") + Middlegame);
    sendLine(engine, "isready");
    waitFor(engine, "readyok", 5000);
    // "stop" during "go infinite": bestmove within 100 ms; "isready" within 50 ms.
    sendLine(engine, "go infinite");
    waitFor(engine, "info depth 6 ", 5000);
    auto sent = Clock::now();
    sendLine(engine, "isready");
    bool found = false;
    waitFor(engine, "readyok", 1000, &found);
    EXPECT_TRUE(found);
    EXPECT_LE(msSince(sent), 50);
    sent = Clock::now();
    sendLine(engine, "stop");
    untilBestmove(engine, 1000);
    EXPECT_LE(msSince(sent), 100);
    // "go movetime 1000": within 1000 ms + 50.
    sent = Clock::now();
    sendLine(engine, "go movetime 1000");
    untilBestmove(engine, 3000);
    EXPECT_LE(msSince(sent), 1050);
    // Pondering: no bestmove of its own; after ponderhit the clock's limits apply.
    sendLine(engine, "go ponder wtime 2000 btime 2000");
    Lines early;
    std::string line;
    const auto pondering = Clock::now();
    while (msSince(pondering) < 600)
        if (readLine(engine, line, 50)) early.push_back(line);
    for (const std::string& l : early) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    sent = Clock::now();
    sendLine(engine, "ponderhit");
    untilBestmove(engine, 3000);
    EXPECT_LE(msSince(sent), 2000 * 95 / 100);  // never more than the clock's budget
    // Threads 8, then 1, then 3: each works, and Threads 1 counts exactly what one thread counts.
    EngineProcess single;
    start(single, 1);
    sendLine(single, std::string("position fen ") + Middlegame);
    sendLine(single, "go depth 8");
    const long long oneThread = closingNodes(untilBestmove(single, 60000));
    for (int threads : {1, 3}) {
        sendLine(engine, "setoption name Threads value " + std::to_string(threads));
        sendLine(engine, "ucinewgame");
        sendLine(engine, std::string("position fen ") + Middlegame);
        sendLine(engine, "go depth 8");
        const long long nodes = closingNodes(untilBestmove(engine, 60000));
        if (threads == 1) {
            EXPECT_EQ(nodes, oneThread);
        } else {
            EXPECT_GT(nodes, 0);
        }
    }
    sendLine(engine, "setoption name Threads value 8");
    sendLine(engine, "go infinite");
    sent = Clock::now();
    sendLine(engine, "quit");
    EXPECT_EQ(waitExit(engine, 2000), 0);
    EXPECT_LE(msSince(sent), 1000);
}

}  // namespace
