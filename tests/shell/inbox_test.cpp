// Lines that come while a walk runs wait for it, in order; a search ignores them; a bestmove
// held when a walk or another search starts is said first.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "shell/protocol_helpers.h"

namespace {

// The engine past its banner; its input stays open until the test closes it.
void start(EngineProcess& engine) { ASSERT_TRUE(startPastBanner(engine)); }

Lines untilReady(EngineProcess& engine, const std::string& input) {
    sendRaw(engine, input + "isready\n");
    bool found = false;
    Lines lines = waitFor(engine, "readyok", 60000, &found);
    EXPECT_TRUE(found) << input;
    return lines;
}

// Everything up to the line that starts with last, sent in one write.
Lines until(EngineProcess& engine, const std::string& input, const std::string& last) {
    sendRaw(engine, input);
    bool found = false;
    Lines lines = waitFor(engine, last, 60000, &found);
    EXPECT_TRUE(found) << input;
    return lines;
}

TEST(Inbox, LinesSentDuringAWalkRunAfterIt) {
    EngineProcess engine;
    start(engine);
    // perft 5 polls thousands of times while the rest of the write waits.
    Lines out = until(engine, "perft 5\nperft 4\nposition startpos moves e2e4\nd\n", "static score");
    EXPECT_EQ(countOf(out, "Nodes searched: 4865609"), 1);
    EXPECT_EQ(countOf(out, "Nodes searched: 197281"), 1);
    EXPECT_EQ(countOf(out, "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), 1);
    // A walk's isready is answered at once; the counts of both walks are those they give alone.
    sendLine(engine, "position startpos");
    const std::string simple5 = displayValue(until(engine, "simple 5\n", "knps"), "nodes");
    const std::string eval3 = displayValue(until(engine, "eval 3\n", "score"), "nodes");
    out = until(engine, "simple 5\nisready\neval 3\n", "score");
    EXPECT_EQ(displayValues(out, "nodes"), (Lines{simple5, eval3}));
    EXPECT_EQ(countOf(out, "readyok"), 1);
    // A stop ends the walk it meets, not the one kept after it.
    const std::string simple3 = displayValue(until(engine, "simple 3\n", "knps"), "nodes");
    out = until(engine, "simple 7\nstop\nsimple 3\n", "knps");
    Lines second = until(engine, "", "knps");
    out.insert(out.end(), second.begin(), second.end());
    EXPECT_EQ(countOf(out, "info string stopped: the counts are of the part walked"), 1);
    EXPECT_EQ(displayValues(out, "nodes").back(), simple3);
    closeInput(engine);
    EXPECT_EQ(waitExit(engine, 5000), 0);
}

TEST(Inbox, WordsBehindAKeptLineActInTheirTurn) {
    EngineProcess engine;
    start(engine);
    const std::string whole = until(engine, "perft 5\n", "Nodes searched").back();
    // The stop came after the go: it ends the search, not the walk before it.
    const Lines out = until(engine, "perft 5\ngo infinite\nstop\nisready\n", "readyok");
    EXPECT_EQ(countOf(out, "info string stopped: the counts are of the part walked"), 0);
    int walked = -1, answered = -1;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        if (startsWith(out[i], "Nodes searched")) walked = i;
        if (startsWith(out[i], "bestmove")) answered = i;
    }
    ASSERT_GE(walked, 0);
    EXPECT_EQ(out[walked], whole);
    EXPECT_GT(answered, walked);
    EXPECT_EQ(out.back(), "readyok");
    closeInput(engine);
    EXPECT_EQ(waitExit(engine, 5000), 0);
}

TEST(Inbox, ASearchIgnoresLinesButStopAndItsWords) {
    EngineProcess engine;
    start(engine);
    untilReady(engine, "go infinite\n");
    Lines out = untilReady(engine, "position startpos moves d2d4\nperft 3\nstop\n");
    ASSERT_GE(out.size(), 2u);
    EXPECT_TRUE(startsWith(out[out.size() - 2], "bestmove ")) << out[out.size() - 2];
    EXPECT_EQ(countOf(out, "Nodes searched: 8902"), 0);
    out = untilReady(engine, "d\n");
    EXPECT_EQ(countOf(out, "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 1);
}

// A search that ended by itself holds its answer; whatever needs the workers next says it first.
TEST(Inbox, AHeldBestmoveIsSaidBeforeTheWorkersAreTakenAgain) {
    struct Case {
        const char* position;
        const char* go;
        const char* next;
        const char* nextsLastLine;
    };
    const Case cases[] = {
        // Stalemate: no move, and the search ends at once.
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", "perft 2", "Nodes searched: 0"},
        {"position startpos", "go ponder nodes 3000", "simple 2", "knps"},
        {"position startpos", "go infinite nodes 3000", "complex 2", "knps"},
        {"position startpos", "go infinite nodes 3000", "eval 1", "score"},
        {"position startpos", "go ponder nodes 3000", "go depth 2", "bestmove"},
    };
    for (const Case& c : cases) {
        EngineProcess engine;
        start(engine);
        Lines out = untilReady(engine, std::string(c.position) + "\n" + c.go + "\n");
        EXPECT_EQ(countOf(out, "bestmove"), 0) << c.go;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // ended by itself, held
        out = untilReady(engine, std::string(c.next) + "\nstop\n");
        int held = -1, next = -1;
        for (int i = 0; i < static_cast<int>(out.size()); ++i) {
            if (held < 0 && startsWith(out[i], "bestmove")) held = i;
            else if (startsWith(out[i], c.nextsLastLine)) next = i;
        }
        EXPECT_GE(held, 0) << c.next;
        EXPECT_GT(next, held) << c.next;
        const bool searches = startsWith(c.next, "go");
        int bestmoves = 0;
        for (const std::string& l : out) bestmoves += startsWith(l, "bestmove");
        EXPECT_EQ(bestmoves, searches ? 2 : 1) << c.next;  // the stop after it finds nothing held
    }
}

}  // namespace
