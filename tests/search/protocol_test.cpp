// The search as a GUI sees it: through the real binary over pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"
#include "support/test_position.h"

namespace {


std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

int countPrefix(const Lines& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += startsWith(l, prefix);
    return n;
}

// An engine past its banner.
void start(EngineProcess& engine) { ASSERT_TRUE(startPastBanner(engine)); }


// Lines up to the bestmove; fails the test when none comes in time.
Lines untilBestmove(EngineProcess& engine, int timeoutMs) {
    bool found = false;
    Lines lines = waitFor(engine, "bestmove", timeoutMs, &found);
    EXPECT_TRUE(found) << "no bestmove within " << timeoutMs << " ms";
    return lines;
}

// Every line that arrives within the next ms milliseconds.
Lines drain(EngineProcess& engine, int ms) {
    Lines lines;
    std::string line;
    const auto start = Clock::now();
    for (int left = ms; left > 0; left = ms - msSince(start))
        if (readLine(engine, line, left)) lines.push_back(line);
    return lines;
}

constexpr const char* Middlegame = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

TEST(SearchProtocol, GoDepthOneGivesOneLegalBestmove) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, "position startpos moves e2e4");
    sendLine(engine, "go depth 1");
    const Lines lines = untilBestmove(engine, 5000);
    ASSERT_FALSE(lines.empty());
    const auto best = words(lines.back());
    ASSERT_GE(best.size(), 2u);
    const auto legal = legalTexts("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
    EXPECT_TRUE(legal.count(best[1])) << lines.back();
    // Only the closing line, of the one iteration.
    EXPECT_EQ(countPrefix(lines, "info depth"), 1);
    EXPECT_EQ(countPrefix(lines, "info depth 1 seldepth "), 1);
    sendLine(engine, "isready");
    const Lines after = waitFor(engine, "readyok", 2000);
    EXPECT_EQ(countPrefix(after, "bestmove"), 0);
    EXPECT_EQ(after.size(), 1u);
}

TEST(SearchProtocol, InfiniteAnswersStopAtOnce) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, Middlegame);
    sendLine(engine, "go infinite");
    EXPECT_EQ(countPrefix(drain(engine, 700), "bestmove"), 0);  // searching, no bestmove of its own
    const auto sent = Clock::now();
    sendLine(engine, "stop");
    const Lines lines = untilBestmove(engine, 2000);
    EXPECT_LT(msSince(sent), 500);
    EXPECT_EQ(countPrefix(lines, "bestmove"), 1);
    sendLine(engine, "isready");
    EXPECT_EQ(countPrefix(waitFor(engine, "readyok", 2000), "bestmove"), 0);
}

TEST(SearchProtocol, PonderIgnoresTheClockUntilPonderhit) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, Middlegame);
    // Limits of 0 ms: without ponder the search would end at its first poll.
    sendLine(engine, "go ponder wtime 100 btime 100");
    EXPECT_EQ(countPrefix(drain(engine, 800), "bestmove"), 0);
    const auto sent = Clock::now();
    sendLine(engine, "ponderhit");
    const Lines lines = untilBestmove(engine, 2000);
    EXPECT_LT(msSince(sent), 500);
    EXPECT_EQ(countPrefix(lines, "bestmove"), 1);
}

TEST(SearchProtocol, SearchThatEndsByItselfHoldsItsBestmove) {
    // King against king: every node is a dead draw, so 63 iterations pass at once.
    for (const char* release : {"stop", "ponderhit"}) {
        for (const char* go : {"go infinite", "go ponder"}) {
            EngineProcess engine;
            start(engine);
            sendLine(engine, "position fen 8/8/3k4/8/8/4K3/8/8 w - - 0 1");
            sendLine(engine, go);
            sendLine(engine, "isready");
            const Lines before = waitFor(engine, "readyok", 3000);
            EXPECT_EQ(countPrefix(before, "bestmove"), 0) << go;
            EXPECT_EQ(countPrefix(drain(engine, 300), "bestmove"), 0) << go;
            sendLine(engine, release);
            const Lines lines = untilBestmove(engine, 2000);
            const auto best = words(lines.back());
            ASSERT_GE(best.size(), 2u);
            EXPECT_TRUE(legalTexts("8/8/3k4/8/8/4K3/8/8 w - -").count(best[1])) << lines.back();
            // Released once: a second stop prints nothing.
            sendLine(engine, release);
            sendLine(engine, "isready");
            EXPECT_EQ(countPrefix(waitFor(engine, "readyok", 2000), "bestmove"), 0) << go << " " << release;
        }
    }
}

TEST(SearchProtocol, IsreadyDuringASearchIsAnsweredAndTheSearchGoesOn) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, Middlegame);
    sendLine(engine, "go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto sent = Clock::now();
    sendLine(engine, "isready");
    bool found = false;
    const Lines lines = waitFor(engine, "readyok", 2000, &found);
    EXPECT_TRUE(found);
    EXPECT_LT(msSince(sent), 500);
    EXPECT_EQ(countPrefix(lines, "bestmove"), 0);
    EXPECT_EQ(countPrefix(drain(engine, 300), "bestmove"), 0);  // still searching
    sendLine(engine, "stop");
    untilBestmove(engine, 2000);
}

TEST(SearchProtocol, StopAndIsreadyInOneBurstGiveBestmoveThenReadyok) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, Middlegame);
    sendLine(engine, "go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sendRaw(engine, "stop\nisready\n");
    bool found = false;
    const Lines lines = waitFor(engine, "readyok", 3000, &found);
    ASSERT_TRUE(found);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(startsWith(lines[lines.size() - 2], "bestmove")) << lines[lines.size() - 2];
    EXPECT_EQ(countPrefix(lines, "bestmove"), 1);
    EXPECT_EQ(countPrefix(lines, "readyok"), 1);
}

TEST(SearchProtocol, QuitDuringASearchPrintsTheBestmoveAndExitsZero) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, Middlegame);
    sendLine(engine, "go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sendLine(engine, "quit");
    const Lines lines = readAll(engine, 3000);
    EXPECT_EQ(countPrefix(lines, "bestmove"), 1);
    EXPECT_EQ(waitExit(engine, 3000), 0);
}

TEST(SearchProtocol, StatisticsLinesOnlyWithoutUci) {
    for (bool uci : {false, true}) {
        EngineProcess engine;
        start(engine);
        if (uci) {
            sendLine(engine, "uci");
            waitFor(engine, "uciok", 2000);
        }
        sendLine(engine, "position startpos");
        sendLine(engine, "go depth 3");
        const Lines lines = untilBestmove(engine, 5000);
        if (uci) {
            EXPECT_EQ(countPrefix(lines, "info string"), 0);
        } else {
            ASSERT_GE(lines.size(), 4u);
            const size_t n = lines.size();
            EXPECT_TRUE(startsWith(lines[n - 4], "info string time ")) << lines[n - 4];
            EXPECT_TRUE(startsWith(lines[n - 3], "info string nodes ")) << lines[n - 3];
            EXPECT_TRUE(startsWith(lines[n - 2], "info string knps ")) << lines[n - 2];
            EXPECT_EQ(countPrefix(lines, "info string"), 3);
        }
    }
}

TEST(SearchProtocol, NoScoreLineBeforeIterationFive) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, Middlegame);
    sendLine(engine, "go depth 4");
    Lines lines = untilBestmove(engine, 10000);
    EXPECT_EQ(countPrefix(lines, "info depth"), 1);
    EXPECT_EQ(countPrefix(lines, "info depth 4 seldepth "), 1);
    sendLine(engine, "go depth 6");
    lines = untilBestmove(engine, 20000);
    EXPECT_GE(countPrefix(lines, "info depth 5 score "), 1);
    EXPECT_GE(countPrefix(lines, "info depth 6 score "), 1);
    for (const std::string& l : lines) {
        if (startsWith(l, "info depth")) {
            EXPECT_GE(std::stoi(words(l)[2]), 5) << l;
        }
    }
}

// A keyword without its value at the end of the line is ignored: the search keeps its depth.
TEST(SearchProtocol, AKeywordWithoutItsValueIsIgnored) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, Middlegame);
    sendLine(engine, "go depth 4 depth");
    const Lines lines = untilBestmove(engine, 20000);
    EXPECT_EQ(countPrefix(lines, "info depth"), 1);
    EXPECT_EQ(countPrefix(lines, "info depth 4 seldepth "), 1);
}

// One timed search under "uci" and one without: progress lines, the PV and the ponder move.
TEST(SearchProtocol, CurrmoveLinesOnlyUnderUciAfterTheFirstSecond) {
    for (bool uci : {true, false}) {
        EngineProcess engine;
        start(engine);
        if (uci) {
            sendLine(engine, "uci");
            waitFor(engine, "uciok", 2000);
        }
        sendLine(engine, Middlegame);
        // Long enough past the first second for some root moves to start, however slow the build.
        sendLine(engine, "go infinite");
        Lines lines = drain(engine, 3000);
        sendLine(engine, "stop");
        const Lines rest = untilBestmove(engine, 5000);
        lines.insert(lines.end(), rest.begin(), rest.end());
        const int currmoves = countPrefix(lines, "info depth") - static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [](const std::string& l) { return l.find(" score ") != std::string::npos; }));
        if (!uci) {
            EXPECT_EQ(currmoves, 0);
            continue;
        }
        EXPECT_GT(currmoves, 0);
        for (const std::string& l : lines) {
            const auto w = words(l);
            if (!startsWith(l, "info depth") || l.find(" currmove ") == std::string::npos) continue;
            // "info depth D nodes N nps R currmove M currmovenumber K": elapsed = N * 1000 / R.
            ASSERT_EQ(w.size(), 11u) << l;
            const double elapsed = std::stod(w[4]) * 1000.0 / std::stod(w[6]);
            EXPECT_GT(elapsed, 990.0) << l;
        }
        for (const std::string& l : lines) {
            if (l.find(" score ") == std::string::npos) continue;
            const auto w = words(l);
            size_t pv = 0;
            while (pv < w.size() && w[pv] != "pv") ++pv;
            ASSERT_LT(pv, w.size()) << l;
            EXPECT_LE(w.size() - pv - 1, 16u) << l;
            EXPECT_GE(w.size() - pv - 1, 1u) << l;
        }
        const auto best = words(lines.back());
        ASSERT_EQ(best.size(), 4u) << lines.back();  // a search this long has a second PV move
        EXPECT_EQ(best[2], "ponder");
        const auto legal = legalTexts("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -");
        EXPECT_TRUE(legal.count(best[1])) << lines.back();
    }
}

TEST(SearchProtocol, NoLegalMoveGivesTheEmptyMove) {
    EngineProcess engine;
    start(engine);
    struct Case { const char* fen; const char* score; };
    for (Case c : {Case{"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "mate 0"}, Case{"k7/8/1QK5/8/8/8/8/8 b - - 0 1", "cp 0"}}) {
        sendLine(engine, std::string("position fen ") + c.fen);
        sendLine(engine, "go depth 5");
        const Lines lines = untilBestmove(engine, 5000);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "bestmove 0000") << c.fen;
        ASSERT_EQ(countPrefix(lines, "info depth"), 1);
        const std::string final = *std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return startsWith(l, "info depth");
        });
        EXPECT_TRUE(startsWith(final, "info depth 5 seldepth 0 score " + std::string(c.score) + " nodes ")) << final;
        EXPECT_EQ(final.find(" pv"), std::string::npos) << final;
    }
}

TEST(SearchProtocol, MovetimeIsKept) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, "uci");
    waitFor(engine, "uciok", 2000);
    for (const char* position : {Middlegame, "position startpos"}) {
        sendLine(engine, position);
        sendLine(engine, "isready");
        waitFor(engine, "readyok", 2000);
        const auto sent = Clock::now();
        sendLine(engine, "go movetime 1000");
        untilBestmove(engine, 3000);
        const int took = msSince(sent);
        // The default overhead of 10 ms is kept back: answered within the move time.
        EXPECT_LE(took, 1000) << position;
        EXPECT_GE(took, 975) << position;  // no easy move ends it before the hard time here
    }
}

TEST(SearchProtocol, ClockTimesNeverPassTheHardTime) {
    struct Case { const char* go; int hardTime; };
    // hardTime per the clock arithmetic with the default overhead of 10 ms: 2541 (one move to
    // go), 3320, 845 (wtime 2000, 25 to go).
    const Case cases[] = {{"go wtime 3000 btime 3000 movestogo 1", 2541},
                          {"go wtime 5000 btime 5000 winc 100 binc 100", 3320},
                          {"go wtime 2000 btime 2000 winc 0 binc 0", 845}};
    EngineProcess engine;
    start(engine);
    sendLine(engine, "uci");
    waitFor(engine, "uciok", 2000);
    for (const Case& c : cases) {
        sendLine(engine, Middlegame);
        sendLine(engine, "isready");
        waitFor(engine, "readyok", 2000);
        const auto sent = Clock::now();
        sendLine(engine, c.go);
        untilBestmove(engine, c.hardTime + 2000);
        EXPECT_LE(msSince(sent), c.hardTime + 50) << c.go;
    }
}

struct MateCase {
    const char* fen;
    int mateIn;
    std::set<std::string> keys;  // every first move that mates in mateIn (found by full-width search)
};

TEST(SearchProtocol, FindsForcedMatesWithinDepthTen) {
    const MateCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, {"a1a8"}},
        {"6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1", 1, {"g5f7"}},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1", 1, {"f3f7"}},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1, {"a8a1"}},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, {"c6b6", "c6c7"}},
        {"6k1/8/8/8/8/8/R7/1R4K1 w - - 0 1", 2, {"b1b7", "a2a7"}},
        {"7r/8/8/8/8/2k5/8/K7 b - - 0 1", 2, {"c3c2", "c3b3"}},
        {"2k5/8/1K6/8/8/8/8/7R w - - 0 1", 2, {"h1d1"}},
        {"1k6/8/8/2K5/8/8/8/7R w - - 0 1", 3, {"c5b6", "c5c6"}},
        {"k7/8/8/3K4/8/8/8/7Q w - - 0 1", 3, {"d5c6", "h1b1", "h1h7"}},
        {"7q/8/8/8/3k4/8/8/K7 b - - 0 1", 3, {"d4c3", "h8h2", "h8b8"}},
        {"k7/8/8/8/3K4/8/8/6Q1 w - - 0 1", 4, {"d4c5", "g1b1", "g1g7"}},
        {"6q1/8/8/3k4/8/8/8/K7 b - - 0 1", 4, {"d5c4", "g8g2", "g8b8"}},
    };
    EngineProcess engine;
    start(engine);
    for (const MateCase& c : cases) {
        sendLine(engine, std::string("position fen ") + c.fen);
        sendLine(engine, "go depth 10");
        const Lines lines = untilBestmove(engine, 20000);
        std::string lastScore;
        for (const std::string& l : lines)
            if (l.find(" score ") != std::string::npos) lastScore = l;
        const auto w = words(lastScore);
        const auto score = std::find(w.begin(), w.end(), "score");
        ASSERT_LE(score + 3, w.end()) << c.fen;
        EXPECT_EQ(score[1] + " " + score[2], "mate " + std::to_string(c.mateIn)) << c.fen << "\n" << lastScore;
        const auto best = words(lines.back());
        ASSERT_GE(best.size(), 2u);
        EXPECT_TRUE(c.keys.count(best[1])) << c.fen << ": " << lines.back();
    }
}

// The line that closes a search, as words by name: "depth" -> "6", "score" -> "cp 33", "pv" -> the moves.
struct FinalLine {
    std::vector<std::string> names;
    std::map<std::string, std::string> value;
};

FinalLine finalLineOf(const Lines& lines) {
    FinalLine f;
    for (const std::string& l : lines) {
        if (!startsWith(l, "info depth ") || l.find(" seldepth ") == std::string::npos) continue;
        f = FinalLine{};
        const auto w = words(l);
        for (size_t i = 1; i < w.size(); ++i) {
            const std::string& name = w[i];
            f.names.push_back(name);
            std::string v;
            const size_t take = name == "pv" ? w.size() - i - 1 : name == "score" ? 2 : 1;
            for (size_t j = 1; j <= take && i + j < w.size(); ++j) v += (j > 1 ? " " : "") + w[i + j];
            f.value[name] = v;
            i += take;
        }
    }
    return f;
}

// Sends the lines and returns everything up to the bestmove.
Lines search(EngineProcess& engine, const std::vector<std::string>& commands, int timeoutMs = 20000) {
    for (const std::string& c : commands) sendLine(engine, c);
    return untilBestmove(engine, timeoutMs);
}

TEST(ClientProtocol, EverySearchEndsWithOneFullInfoLine) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, "uci");
    waitFor(engine, "uciok", 2000);
    // A small table, so that the first thousand entries see some of the search's stores.
    const Lines lines = search(engine, {"setoption name Hash value 16", Middlegame, "go depth 6"});
    const FinalLine f = finalLineOf(lines);
    EXPECT_EQ(f.names, (std::vector<std::string>{"depth", "seldepth", "score", "nodes", "nps", "hashfull", "time", "pv"}));
    EXPECT_EQ(f.value.at("depth"), "6");
    EXPECT_GE(std::stoi(f.value.at("seldepth")), 6);
    const long long nodes = std::stoll(f.value.at("nodes")), time = std::stoll(f.value.at("time"));
    EXPECT_EQ(std::stoll(f.value.at("nps")), nodes * 1000 / std::max(time, 1LL));
    const int hashfull = std::stoi(f.value.at("hashfull"));
    EXPECT_GT(hashfull, 0);
    EXPECT_LE(hashfull, 1000);
    // The line to be played: its first move is the bestmove, its second the ponder move.
    const auto pv = words(f.value.at("pv"));
    const auto best = words(lines.back());
    ASSERT_GE(pv.size(), 2u);
    ASSERT_EQ(best.size(), 4u);
    EXPECT_EQ(best[1], pv[0]);
    EXPECT_EQ(best[3], pv[1]);
    // The last line with a score before it is the same search's: the closing line repeats its move.
    EXPECT_EQ(countPrefix(lines, "info depth 6 seldepth"), 1);
}

TEST(ClientProtocol, ShortClockSearchesShowAnInfoLine) {
    // What a match runner's compliance check asks: a line with a score for every "go", and
    // "readyok" after every command.
    EngineProcess engine;
    start(engine);
    for (const char* c : {"uci", "ucinewgame", "position startpos", "position startpos moves e2e4 e7e5",
                          "position fen 3k4/8/8/8/8/8/8/3KQ3 w - - 0 1"}) {
        sendLine(engine, c);
        sendLine(engine, "isready");
        bool ready = false;
        waitFor(engine, "readyok", 2000, &ready);
        EXPECT_TRUE(ready) << c;
    }
    for (const char* go : {"go wtime 100 btime 100", "go wtime 100 winc 100 btime 100 binc 100", "go movetime 1",
                           "go nodes 1", "go depth 1"}) {
        const Lines lines = search(engine, {"position startpos moves e2e4", go}, 2000);
        const FinalLine f = finalLineOf(lines);
        EXPECT_EQ(f.value.count("score"), 1u) << go;
        EXPECT_EQ(f.value.count("pv"), 1u) << go;
        // A legal move, whatever little time the search had.
        const auto best = words(lines.back());
        ASSERT_GE(best.size(), 2u) << go;
        EXPECT_TRUE(legalTexts("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -").count(best[1])) << go;
    }
}

TEST(ClientProtocol, NodeLimitIsAnExactUpperBoundAndRepeatable) {
    EngineProcess engine;
    start(engine);
    std::string firstMove;
    for (int run = 0; run < 2; ++run) {
        for (const char* limit : {"go nodes 20000", "go nodes 777 depth 30"}) {
            const Lines lines = search(engine, {"ucinewgame", Middlegame, limit});
            const FinalLine f = finalLineOf(lines);
            const long long nodes = std::stoll(f.value.at("nodes"));
            EXPECT_EQ(nodes, std::stoll(words(limit)[2])) << limit;  // the limit is met, never passed
            if (std::string(limit) == "go nodes 20000") {
                if (run == 0) firstMove = lines.back();
                EXPECT_EQ(lines.back(), firstMove) << "the same limit, another move";
            }
        }
    }
}

TEST(ClientProtocol, NewGameForgetsThePreviousGame) {
    EngineProcess engine;
    start(engine);
    const std::string fresh = finalLineOf(search(engine, {"position startpos", "go depth 8"})).value.at("nodes");
    search(engine, {"position startpos moves d2d4 d7d5", "go depth 8"});
    const std::string again = finalLineOf(search(engine, {"position startpos", "go depth 8"})).value.at("nodes");
    EXPECT_NE(again, fresh) << "the table of the last search made no difference here";
    const std::string renewed =
        finalLineOf(search(engine, {"ucinewgame", "position startpos", "go depth 8"})).value.at("nodes");
    EXPECT_EQ(renewed, fresh);
}

TEST(ClientProtocol, FenHalfMoveClockBringsTheFiftyMoveDraw) {
    EngineProcess engine;
    start(engine);
    const FinalLine drawn = finalLineOf(search(engine, {"position fen 4k3/8/8/8/8/8/8/R3K3 w - - 99 200", "go depth 6"}));
    EXPECT_EQ(drawn.value.at("score"), "cp 0");
    EXPECT_EQ(words(drawn.value.at("pv")).size(), 1u);  // the line ends where the game does
    const FinalLine won = finalLineOf(search(engine, {"position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "go depth 6"}));
    EXPECT_GT(std::stoi(words(won.value.at("score"))[1]), 500);
}

TEST(ClientProtocol, LineStopsAtARepetitionAndGivesNoPonderMove) {
    // Black's king has one square each time; after these moves that square repeats a
    // position, so the game ends there and nothing can be pondered on.
    EngineProcess engine;
    start(engine);
    const std::string fen = "position fen k7/2K5/7R/8/8/8/8/6N1 b - - 0 1";
    Lines lines = search(engine, {fen + " moves a8a7 g1f3 a7a8 f3g1", "go depth 5"});
    FinalLine f = finalLineOf(lines);
    EXPECT_EQ(f.value.at("pv"), "a8a7");
    EXPECT_EQ(f.value.at("score"), "cp 0");
    EXPECT_EQ(lines.back(), "bestmove a8a7");
    // From the start of that dance the line goes on, and so does the ponder move.
    lines = search(engine, {fen, "go depth 5"});
    f = finalLineOf(lines);
    EXPECT_GE(words(f.value.at("pv")).size(), 2u);
    EXPECT_TRUE(startsWith(lines.back(), "bestmove a8a7 ponder ")) << lines.back();
}

TEST(ClientProtocol, TheLineIsWalkedPastItsCut) {
    // The depth-6 line ends at a repetition after c2d1; walking it on (h5g4 and what follows)
    // reorders the piece lists, and the rest of the search's move orders with them.
    EngineProcess engine;
    start(engine);
    const std::string game = "position fen rnbqkbnr/pppppppp/8/8/8/1P6/P1PPPPPP/RNBQKBNR b KQkq - 0 1 moves f7f5 e2e4 "
                             "b8c6 e1e2 h7h5 e4e5 d7d6 c2c3 h8h7";
    search(engine, {"setoption name Hash value 32", game, "go depth 4"});
    const FinalLine f = finalLineOf(search(engine, {game + " g2g4 e8d7", "go depth 6"}));
    EXPECT_EQ(f.value.at("pv"), "d1c2 d7e8 c2d1");
    EXPECT_EQ(f.value.at("nodes"), "46047");
}

TEST(AnalysisProtocol, SearchMovesRestrictsTheRoot) {
    EngineProcess engine;
    start(engine);
    struct Case { const char* position; const char* go; std::set<std::string> allowed; };
    const Case cases[] = {
        // The mate a1a8 is left out: only the king moves are searched.
        {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 6 searchmoves g1f1 g1h1", {"g1f1", "g1h1"}},
        {"position startpos", "go depth 6 searchmoves a2a3 h2h3", {"a2a3", "h2h3"}},
        // Moves that are not legal here are dropped; the keywords after the list still count.
        {"position startpos", "go searchmoves e2e5 h2h4 depth 5", {"h2h4"}},
    };
    for (const Case& c : cases) {
        const Lines lines = search(engine, {c.position, c.go});
        const auto best = words(lines.back());
        ASSERT_GE(best.size(), 2u);
        EXPECT_TRUE(c.allowed.count(best[1])) << c.go << ": " << lines.back();
        for (const std::string& l : lines) {
            const auto w = words(l);
            const auto pv = std::find(w.begin(), w.end(), "pv");
            if (pv != w.end() && pv + 1 != w.end()) {
                EXPECT_TRUE(c.allowed.count(pv[1])) << c.go << ": " << l;
            }
        }
    }
    // One move given: searched to the depth asked, as any other fixed-depth search.
    Lines lines = search(engine, {"position startpos", "go depth 10 searchmoves e2e4"});
    EXPECT_EQ(finalLineOf(lines).value.at("depth"), "10");
    EXPECT_EQ(lines.back().substr(0, 13), "bestmove e2e4");
    // None of them legal: every move is searched, and the engine says so.
    lines = search(engine, {"position startpos", "go depth 3 searchmoves e2e5 a1a2"});
    EXPECT_EQ(countPrefix(lines, "info string no legal move among searchmoves"), 1);
    EXPECT_EQ(finalLineOf(lines).value.at("depth"), "3");
}

TEST(AnalysisProtocol, GoMateFindsTheMateAndStopsByItself) {
    struct Case { const char* fen; int mateIn; std::set<std::string> keys; };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, {"a1a8"}},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1, {"a8a1"}},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, {"c6b6", "c6c7"}},
        {"2k5/8/1K6/8/8/8/8/7R w - - 0 1", 2, {"h1d1"}},
        {"1k6/8/8/2K5/8/8/8/7R w - - 0 1", 3, {"c5b6", "c5c6"}},
        {"7q/8/8/8/3k4/8/8/K7 b - - 0 1", 3, {"d4c3", "h8h2", "h8b8"}},
    };
    EngineProcess engine;
    start(engine);
    for (const Case& c : cases) {
        // Asked for a mate in more moves than needed, too: any mate within the number ends it.
        for (int asked : {c.mateIn, c.mateIn + 1}) {
            const std::string go = "go mate " + std::to_string(asked);
            const Lines lines = search(engine, {std::string("position fen ") + c.fen, go}, 10000);
            const auto best = words(lines.back());
            ASSERT_GE(best.size(), 2u) << c.fen;
            const auto score = words(finalLineOf(lines).value.at("score"));
            ASSERT_EQ(score.size(), 2u) << c.fen;
            EXPECT_EQ(score[0], "mate") << c.fen << " " << go;
            EXPECT_GE(std::stoi(score[1]), c.mateIn) << c.fen << " " << go;
            EXPECT_LE(std::stoi(score[1]), asked) << c.fen << " " << go;
            if (asked == c.mateIn) {
                EXPECT_TRUE(c.keys.count(best[1])) << c.fen << " " << go << ": " << lines.back();
            }
        }
    }
    // No mate to be had: the search goes on until "stop".
    sendLine(engine, "position startpos");
    sendLine(engine, "go mate 2");
    EXPECT_EQ(countPrefix(drain(engine, 300), "bestmove"), 0);
    sendLine(engine, "stop");
    untilBestmove(engine, 2000);
}

// The MultiPV lines of a search: per depth, the (multipv index, score in centipawns, first move).
struct PvLine { int index; int score; std::string move; };
std::map<int, std::vector<PvLine>> multiPvLines(const Lines& lines, bool* closing = nullptr) {
    std::map<int, std::vector<PvLine>> byDepth;
    size_t last = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(" multipv ") != std::string::npos) last = i;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto w = words(lines[i]);
        const auto mpv = std::find(w.begin(), w.end(), "multipv");
        const auto score = std::find(w.begin(), w.end(), "score");
        const auto pv = std::find(w.begin(), w.end(), "pv");
        if (w.size() < 3 || w[0] != "info" || mpv == w.end() || score + 2 >= w.end() || pv + 1 >= w.end()) continue;
        // The closing line, the last of them, repeats line 1.
        if (i == last) {
            if (closing) *closing = std::stoi(mpv[1]) == 1;
            continue;
        }
        const int cp = score[1] == "mate" ? (std::stoi(score[2]) > 0 ? 100000 : -100000) : std::stoi(score[2]);
        byDepth[std::stoi(w[2])].push_back({std::stoi(mpv[1]), cp, pv[1]});
    }
    return byDepth;
}

TEST(AnalysisProtocol, MultiPvGivesDistinctLinesBestFirst) {
    EngineProcess engine;
    start(engine);
    bool closing = false;
    const Lines lines = search(engine, {"setoption name MultiPV value 3", Middlegame, "go depth 7"});
    const auto byDepth = multiPvLines(lines, &closing);
    EXPECT_TRUE(closing) << "the closing line carries multipv 1";
    ASSERT_EQ(byDepth.size(), 7u);
    for (const auto& [depth, pvs] : byDepth) {
        ASSERT_EQ(pvs.size(), 3u) << "depth " << depth;
        std::set<std::string> moves;
        for (size_t k = 0; k < pvs.size(); ++k) {
            EXPECT_EQ(pvs[k].index, static_cast<int>(k) + 1) << "depth " << depth;
            if (k > 0) {
                EXPECT_LE(pvs[k].score, pvs[k - 1].score) << "depth " << depth;
            }
            moves.insert(pvs[k].move);
        }
        EXPECT_EQ(moves.size(), 3u) << "depth " << depth;
    }
    EXPECT_EQ(words(lines.back())[1], byDepth.at(7)[0].move);  // line 1 is the move played
}

TEST(AnalysisProtocol, MultiPvKeepsAClearBestMoveFirst) {
    // A queen hangs: taking it is best whatever the number of lines.
    const char* fen = "position fen 4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1";
    EngineProcess one, three;
    start(one);
    start(three);
    const Lines single = search(one, {fen, "go depth 6"});
    const Lines lines = search(three, {"setoption name MultiPV value 3", fen, "go depth 6"});
    EXPECT_EQ(words(single.back())[1], "d2d5");
    EXPECT_EQ(words(lines.back())[1], words(single.back())[1]);
    EXPECT_EQ(multiPvLines(lines).at(6)[0].move, "d2d5");
}

TEST(AnalysisProtocol, MultiPvAboveTheLegalMovesGivesEveryMoveOnce) {
    EngineProcess engine;
    start(engine);
    // Three legal moves: the king's.
    const Lines lines = search(engine, {"setoption name MultiPV value 10", "position fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "go depth 4"});
    for (const auto& [depth, pvs] : multiPvLines(lines)) {
        std::set<std::string> moves;
        for (const PvLine& l : pvs) moves.insert(l.move);
        EXPECT_EQ(pvs.size(), 3u) << "depth " << depth;
        EXPECT_EQ(moves, (std::set<std::string>{"a1a2", "a1b1", "a1b2"})) << "depth " << depth;
    }
}

// The move of a bestmove line, which must be legal in the FEN position.
void expectLegalBestmove(const Lines& lines, const char* fen, const std::string& context) {
    ASSERT_FALSE(lines.empty()) << context;
    const auto best = words(lines.back());
    ASSERT_GE(best.size(), 2u) << context;
    EXPECT_TRUE(legalTexts(fen).count(best[1])) << context << ": " << lines.back();
}

constexpr const char* MiddlegameFen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

// A "go" without any limit searches until "stop", as "go infinite" does; so does one whose
// only limit was out of range.
TEST(ClientRequests, BareGoSearchesUntilStop) {
    for (const char* go : {"go", "go searchmoves e2e4 d2d4", "go mate -1", "go nonsense"}) {
        EngineProcess engine;
        start(engine);
        sendLine(engine, Middlegame);
        sendLine(engine, go);
        EXPECT_EQ(countPrefix(drain(engine, 300), "bestmove"), 0) << go;
        sendLine(engine, "stop");
        expectLegalBestmove(untilBestmove(engine, 5000), MiddlegameFen, go);
    }
}

// Limits no search can keep: depth and nodes below 1 are read as 1, a mate below 1 is
// dropped; each is said, and the search answers with a legal move.
TEST(ClientRequests, OutOfRangeValuesAreSaidAndAnswered) {
    struct Case {
        const char* go;
        const char* said;
    } cases[] = {
        {"go depth -1", "info string depth -1 is below 1: searching depth 1"},
        {"go depth 0", "info string depth 0 is below 1: searching depth 1"},
        {"go nodes -5", "info string nodes -5 is below 1: searching 1 node"},
        {"go nodes 0", "info string nodes 0 is below 1: searching 1 node"},
        {"go mate 0 depth 2", "info string mate 0 is below 1: ignored"},
        {"go depth -99999999999", "info string depth -2147483647 is below 1: searching depth 1"},
    };
    EngineProcess engine;
    start(engine);
    for (const Case& c : cases) {
        sendLine(engine, Middlegame);
        sendLine(engine, c.go);
        const Lines lines = untilBestmove(engine, 10000);
        EXPECT_EQ(countPrefix(lines, c.said), 1) << c.go;
        expectLegalBestmove(lines, MiddlegameFen, c.go);
    }
    sendLine(engine, "go depth -1");
    EXPECT_EQ(finalLineOf(untilBestmove(engine, 10000)).value.at("depth"), "1");
}

// One root move is searched to the depth asked, not cut short as a forced move is under a clock.
TEST(ClientRequests, OneSearchMoveIsSearchedToTheDepthAsked) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9");
    sendLine(engine, "go depth 12 searchmoves a2a3");
    const Lines lines = untilBestmove(engine, 120000);
    EXPECT_EQ(finalLineOf(lines).value.at("depth"), "12");
    EXPECT_TRUE(startsWith(lines.back(), "bestmove a2a3")) << lines.back();
}

// The closing line gives the depth of the line it prints: that of the last PV line, even when
// the search stopped in the middle of the next iteration.
TEST(ClientRequests, ClosingLineHasTheDepthOfItsLine) {
    EngineProcess engine;
    start(engine);
    for (const int nodes : {60000, 150000, 300000, 700000}) {
        sendLine(engine, Middlegame);
        sendLine(engine, "go nodes " + std::to_string(nodes));
        const Lines lines = untilBestmove(engine, 60000);
        std::string lastPv;
        for (const std::string& l : lines)
            if (startsWith(l, "info depth ") && l.find(" seldepth ") == std::string::npos && l.find(" pv ") != std::string::npos)
                lastPv = l;
        ASSERT_FALSE(lastPv.empty()) << nodes;
        const FinalLine f = finalLineOf(lines);
        EXPECT_EQ(f.value.at("depth"), words(lastPv)[2]) << nodes << ": " << lastPv;
        EXPECT_EQ(words(f.value.at("pv"))[0], words(lastPv.substr(lastPv.find(" pv ")))[1]) << nodes;
    }
}

// Clocks already run out and negative move times: the best move there is, at once.
TEST(ClientRequests, NegativeClocksAnswerAtOnce) {
    EngineProcess engine;
    start(engine);
    for (const char* go : {"go wtime -2 btime 205 winc 80 binc 80", "go movetime -5", "go wtime -1 btime -1"}) {
        sendLine(engine, Middlegame);
        const auto sent = Clock::now();
        sendLine(engine, go);
        const Lines lines = untilBestmove(engine, 2000);
        EXPECT_LE(msSince(sent), 50) << go;
        expectLegalBestmove(lines, MiddlegameFen, go);
    }
}

// A forced move under a clock is played at once.
TEST(ClientRequests, OneLegalMoveUnderAClockAnswersAtOnce) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, "position fen 7k/8/8/8/8/8/R7/K5R1 b - - 0 1");
    const auto sent = Clock::now();
    sendLine(engine, "go wtime 10000 btime 10000");
    const Lines lines = untilBestmove(engine, 2000);
    EXPECT_LE(msSince(sent), 50);
    EXPECT_TRUE(startsWith(lines.back(), "bestmove h8h7")) << lines.back();
}

// Under UCI_Chess960 every move the search prints names castling as the king taking its own rook.
constexpr const char* Chess960On = "setoption name UCI_Chess960 value true";

TEST(Chess960Protocol, CastlingMatesArePrintedAsTheKingTakingItsRook) {
    struct Case {
        const char* fen;
        const char* score;
        std::set<std::string> best;
        const char* ponder;  // nullptr: the game ends with the best move
    } cases[] = {
        {"2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1", "mate 1", {"b1a1"}, nullptr},
        {"4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1", "mate 1", {"g1h1"}, nullptr},  // the king stays
        {"6kr/8/8/8/8/8/4P1P1/4RKR1 b h - 0 1", "mate 1", {"g8h8"}, nullptr},
        // Every White move allows Black's castling mate, the ponder move.
        {"rk6/8/8/8/8/p1p1p1p1/P1P1P1PP/1BRKRB2 w a - 0 1", "mate -1", {"h2g3", "h2h3", "h2h4"}, "b8a8"},
    };
    EngineProcess engine;
    start(engine);
    sendLine(engine, Chess960On);
    for (const Case& c : cases) {
        const Lines lines = search(engine, {std::string("position fen ") + c.fen, "go depth 5"});
        FinalLine f = finalLineOf(lines);
        EXPECT_EQ(f.value["score"], c.score) << c.fen;
        const auto pv = words(f.value["pv"]);
        const auto best = words(lines.back());
        ASSERT_GE(best.size(), 2u) << c.fen;
        EXPECT_TRUE(c.best.count(best[1])) << c.fen << ": " << lines.back();
        ASSERT_FALSE(pv.empty()) << c.fen;
        EXPECT_EQ(pv[0], best[1]) << c.fen;
        if (c.ponder) {
            EXPECT_EQ(lines.back(), "bestmove " + best[1] + " ponder " + c.ponder) << c.fen;
            ASSERT_EQ(pv.size(), 2u) << c.fen;
            EXPECT_EQ(pv[1], c.ponder) << c.fen;
        } else {
            EXPECT_EQ(best.size(), 2u) << c.fen << ": " << lines.back();
            EXPECT_EQ(pv.size(), 1u) << c.fen << ": " << f.value["pv"];
        }
    }
}

// searchmoves are read in the game's notation: a castling text of the other one names no move.
TEST(Chess960Protocol, SearchMovesTakeCastlingInTheGamesNotation) {
    const std::string italian = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";
    struct Case {
        bool chess960;
        std::string position;
        const char* go;
        const char* best;  // nullptr: no legal move among them
    } cases[] = {
        {true, italian, "go searchmoves e1h1 depth 3", "e1h1"},
        {false, italian, "go searchmoves e1g1 depth 3", "e1g1"},
        {true, italian, "go searchmoves e1g1 depth 3", nullptr},
        {false, italian, "go searchmoves e1h1 depth 3", nullptr},
        // Line 1 of openings960.epd: Black's king and rook swap.
        {true, "position fen bbnrqkrn/pppppppp/8/8/8/8/PPPPPPPP/RBQNBKNR w HAgd - 0 1 moves g1f3",
         "go searchmoves f8g8 depth 3", "f8g8"},
    };
    EngineProcess engine;
    start(engine);
    for (const Case& c : cases) {
        const std::string option = std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false");
        const Lines lines = search(engine, {option, c.position, c.go});
        const std::string context = option + " / " + c.go;
        EXPECT_EQ(countPrefix(lines, "info string no legal move among searchmoves"), c.best ? 0 : 1) << context;
        if (!c.best) continue;
        EXPECT_TRUE(startsWith(lines.back(), std::string("bestmove ") + c.best + " ")) << context << ": " << lines.back();
        const auto pv = words(finalLineOf(lines).value["pv"]);
        ASSERT_FALSE(pv.empty()) << context;
        EXPECT_EQ(pv[0], c.best) << context;
    }
}

// Castling as Chess960 writes it, turned back into chess's text; every other word as it is.
std::string asChess(const std::string& line) {
    static const std::map<std::string, std::string> castling = {
        {"e1h1", "e1g1"}, {"e1a1", "e1c1"}, {"e8h8", "e8g8"}, {"e8a8", "e8c8"}};
    std::string out;
    for (const std::string& w : words(line)) {
        const auto it = castling.find(w);
        out += (out.empty() ? "" : " ") + (it == castling.end() ? w : it->second);
    }
    return out;
}

// The search's lines and its move without the words that depend on the clock.
Lines searchRecord(const Lines& lines) {
    Lines record;
    for (const std::string& l : lines) {
        if (!startsWith(l, "info depth") && !startsWith(l, "bestmove")) continue;
        std::string kept;
        const auto w = words(l);
        for (size_t i = 0; i < w.size(); ++i) {
            if ((w[i] == "time" || w[i] == "nps") && i + 1 < w.size()) {
                ++i;
                continue;
            }
            kept += (kept.empty() ? "" : " ") + w[i];
        }
        record.push_back(kept);
    }
    return record;
}

// The notation is only the shell's: the same search move for move, node for node.
TEST(Chess960Protocol, NotationLeavesTheSearchAsItIs) {
    // Both sides can castle either way, and the line of the search castles.
    const char* position = "position fen r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1";
    EngineProcess chess, chess960;
    start(chess);
    start(chess960);
    const Lines plain = searchRecord(search(chess, {position, "go depth 8"}, 60000));
    const Lines renamed = searchRecord(search(chess960, {Chess960On, position, "go depth 8"}, 60000));
    ASSERT_GE(plain.size(), 2u);
    int kingTakesRook = 0;
    for (const std::string& l : renamed) {
        for (const std::string& w : words(l)) {
            kingTakesRook += w == "e1h1" || w == "e1a1" || w == "e8h8" || w == "e8a8";
            EXPECT_TRUE(w != "e1g1" && w != "e1c1" && w != "e8g8" && w != "e8c8") << l;
        }
    }
    EXPECT_GT(kingTakesRook, 0) << "no castling in the lines compared";
    Lines back;
    for (const std::string& l : renamed) back.push_back(asChess(l));
    EXPECT_EQ(back, plain);
    EXPECT_EQ(finalLineOf(plain).value["depth"], "8");
}

TEST(Chess960Protocol, CurrmoveNamesCastlingAsTheKingTakingItsRook) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, "uci");
    waitFor(engine, "uciok", 2000);
    sendLine(engine, Chess960On);
    sendLine(engine, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
    // currmove lines start with the first iteration after the first second.
    sendLine(engine, "go infinite searchmoves e1h1");
    Lines lines;
    const auto sent = Clock::now();
    for (std::string line; msSince(sent) < 20000 && line.find(" currmove ") == std::string::npos;)
        if (readLine(engine, line, 20000 - msSince(sent))) lines.push_back(line);
    sendLine(engine, "stop");
    const Lines rest = untilBestmove(engine, 5000);
    lines.insert(lines.end(), rest.begin(), rest.end());
    int currmoves = 0;
    for (const std::string& l : lines) {
        const auto w = words(l);
        const auto it = std::find(w.begin(), w.end(), "currmove");
        if (it == w.end()) continue;
        ++currmoves;
        ASSERT_NE(it + 1, w.end()) << l;
        EXPECT_EQ(it[1], "e1h1") << l;
    }
    EXPECT_GT(currmoves, 0);
    EXPECT_TRUE(startsWith(lines.back(), "bestmove e1h1 ")) << lines.back();
}

}  // namespace
