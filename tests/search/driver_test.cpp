#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "search/search_env.h"
#include "shell/uci.h"

namespace {

// A "go" line read as the shell reads it.
const GoRequest& goRequest(const std::string& line) {
    static char tokens[MaxTokens][TokenSize];
    static GoRequest request;
    parseGo(pos, tokenize(line.c_str(), tokens), tokens, request);
    return request;
}

// The limits of a "go" line.
void readGoLimits(const std::string& line) { readGoLimits(testShared(), static_cast<Colour>(pos.turn), goRequest(line)); }

// Thread 0's search of the test position under a "go" line, without the output lines.
template <Colour Us> void runDriver(const std::string& line) {
    static Position root;
    root = pos;
    beginSearch(testEngine().pool, testShared(), root, goRequest(line));
    mainWorker().pollCountdown = INT_MAX;
    deepen<Us>(mainWorker());
}

int fakeNow = 0;
int fakeClock() { return fakeNow; }
// Each reading of this clock is 400 ms after the one before.
int steppingClock() { return fakeNow += 400; }

class FakeClock : public ::testing::Test {
protected:
    void SetUp() override {
        prepareEngine();
        resetSearch(testShared());
        resetWorker(mainWorker());
        mainWorker().pollCountdown = INT_MAX;
        testShared().options.moves = 25;
        fakeNow = 0;
        testShared().clock = fakeClock;
    }
    void TearDown() override { testShared().clock = clockMs; }
};

struct LimitCase {
    const char* line;
    int side;
    int movesOption;
    int timeLimited, targetTime, hardTime;
    int depthLimited, maxDepth;
    int ponder;
    int moveOverhead = 0;
    uint64_t nodeLimit = NoNodeLimit;
};

TEST(GoLimits, ParametersBecomeLimits) {
    const LimitCase cases[] = {
        // The hard time is at most a fifth of the clock and the increment (13000, not 40000).
        {"go wtime 60000 winc 1000", White, 25, 1, 3200, 13000, 0, 0, 0},
        {"go wtime 60000 winc 1000 btime 1 binc 1", White, 25, 1, 3200, 13000, 0, 0, 0},
        {"go btime 60000 binc 1000 wtime 1000", Black, 25, 1, 3200, 13000, 0, 0, 0},
        {"go btime 60000", White, 25, 0, 0, 0, 0, 0, 0},  // only the other side's clock
        {"go movetime 1000", White, 25, 1, 5000, 1000, 0, 0, 0},
        {"go movetime 1000 wtime 60000", White, 25, 1, 5000, 1000, 0, 0, 0},
        {"go wtime 0", White, 25, 1, 0, 0, 0, 0, 0},
        // Low clocks keep a quarter back instead of a second.
        {"go wtime 1000 winc 10", White, 25, 1, 37, 185, 0, 0, 0},
        {"go wtime 200 winc 200", White, 25, 1, 40, 50, 0, 0, 0},  // a quarter of a low clock at most
        {"go wtime 900", White, 25, 1, 12, 60, 0, 0, 0},
        {"go wtime 5000 winc 100", White, 25, 1, 246, 1100, 0, 0, 0},
        // Sudden death counts twice the moves to go, and the hard time at most five soft times.
        {"go wtime 10000", White, 25, 1, 170, 850, 0, 0, 0},
        {"go wtime 1000", White, 25, 1, 14, 70, 0, 0, 0},
        {"go wtime 300", White, 25, 1, 4, 20, 0, 0, 0},
        {"go wtime 296 winc 10", White, 25, 1, 17, 69, 0, 0, 0},
        // An increment that the transport takes whole is no increment.
        {"go wtime 296 winc 10", White, 25, 1, 4, 20, 0, 0, 0, 10},
        // The overhead comes off the clock first, and off a move time.
        {"go wtime 60000 winc 1000", White, 25, 1, 3190, 12998, 0, 0, 0, 10},  // 990 of each increment count
        {"go movetime 1000", White, 25, 1, 4950, 990, 0, 0, 0, 10},
        {"go movetime 5", White, 25, 1, 5, 1, 0, 0, 0, 10},  // never less than a millisecond
        {"go movetime 0", White, 25, 1, 5, 1, 0, 0, 0},
        // A negative clock or move time is read as none left: answer at once.
        {"go wtime -5", White, 25, 1, 0, 0, 0, 0, 0},
        {"go wtime -2 btime 205 winc 80 binc 80", White, 25, 1, 0, 0, 0, 0, 0},
        {"go movetime -5", White, 25, 1, 5, 1, 0, 0, 0},
        // Moves to go: 1..25 taken as given, anything else replaced by the option.
        {"go wtime 60000 movestogo 0", White, 30, 1, 1866, 9330, 0, 0, 0},
        {"go wtime 60000 movestogo 28", White, 30, 1, 1866, 9330, 0, 0, 0},
        {"go wtime 60000 movestogo 40", White, 30, 1, 1866, 9330, 0, 0, 0},
        {"go wtime 60000 movestogo 22", White, 30, 1, 2545, 12000, 0, 0, 0},
        // The last move of a control may take the clock: no fifth there.
        {"go wtime 60000 movestogo 1", White, 30, 1, 56000, 56000, 0, 0, 0},  // hard raised to target
        {"go wtime 60000 winc -500", White, 25, 1, 1120, 5600, 0, 0, 0},  // sudden death
        {"go wtime 60000 wtime 30000", White, 25, 1, 550, 2750, 0, 0, 0},  // the later one counts
        {"go depth 7", White, 25, 0, 0, 0, 1, 7, 0},
        {"go depth 0", White, 25, 0, 0, 0, 1, 0, 0},
        {"go depth abc", White, 25, 0, 0, 0, 1, 0, 0},   // text reads as 0
        {"go depth -3", White, 25, 0, 0, 0, 0, 0, 0},
        {"go searchmoves e2e4 d2d4 depth 3", White, 25, 0, 0, 0, 1, 3, 0},
        // A keyword in the last slot has no value and is ignored.
        {"go wtime 60000 winc 1000 depth", White, 25, 1, 3200, 13000, 0, 0, 0},
        {"go depth 5 depth", White, 25, 0, 0, 0, 1, 5, 0},
        {"go depth 5 movetime", White, 25, 0, 0, 0, 1, 5, 0},
        {"go movetime 1000 depth 3 ponder", White, 25, 1, 5000, 1000, 1, 3, 1},
        {"go infinite", White, 25, 0, 0, 0, 0, 0, 1},
        {"go ponder wtime 60000 winc 1000", White, 25, 1, 3200, 13000, 0, 0, 1},
        {"go nodes 5000 mate 3", White, 25, 0, 0, 0, 0, 0, 0, 0, 5000},
        {"go nodes 0", White, 25, 0, 0, 0, 0, 0, 0, 0, 0},
        {"go nodes -1 depth 2", White, 25, 0, 0, 0, 1, 2, 0},
    };
    prepareEngine();
    setTestStart();  // searchmoves are read as moves of this position
    for (const LimitCase& c : cases) {
        resetSearch(testShared());
        testShared().options.moves = c.movesOption;
        testShared().options.moveOverhead = c.moveOverhead;
        pos.turn = c.side;
        readGoLimits(c.line);
        const SearchLimits& st = testShared().limits;
        EXPECT_EQ(st.timeLimited, c.timeLimited) << c.line;
        if (c.timeLimited) {
            EXPECT_EQ(st.targetTime, c.targetTime) << c.line;
            EXPECT_EQ(st.hardTime, c.hardTime) << c.line;
        }
        EXPECT_EQ(st.depthLimited, c.depthLimited) << c.line;
        if (c.depthLimited) {
            EXPECT_EQ(st.maxDepth, c.maxDepth) << c.line;
        }
        EXPECT_EQ(testShared().holdBestMove, c.ponder) << c.line;
        EXPECT_EQ(st.nodeLimit, c.nodeLimit) << c.line;
        EXPECT_EQ(testShared().stop, 0) << c.line;
    }
    pos.turn = White;
    testShared().options.moveOverhead = 0;
}

TEST(GoLimits, HugeClocksDoNotWrap) {
    prepareEngine();
    resetSearch(testShared());
    testShared().options.moves = 25;
    testShared().options.moveOverhead = 0;
    pos.turn = White;
    readGoLimits("go wtime 3000000000 winc 99999999999");
    EXPECT_EQ(testShared().limits.timeLimited, 1);
    EXPECT_GT(testShared().limits.targetTime, 1000000);
    EXPECT_GE(testShared().limits.hardTime, testShared().limits.targetTime);
    resetSearch(testShared());
    readGoLimits("go movetime 2000000000");
    EXPECT_EQ(testShared().limits.hardTime, 2000000000);
    EXPECT_GT(testShared().limits.targetTime, 0);
}

TEST_F(FakeClock, EndOfIterationDepthRule) {
    SearchShared& sh = testShared();
    SearchLimits& st = sh.limits;
    const RootMove scores[2] = {};
    st.depthLimited = 1;
    st.maxDepth = 3;
    EXPECT_EQ(endOfIteration(mainWorker(), 2, 2, scores), 0);
    EXPECT_EQ(sh.stop, 0);
    EXPECT_EQ(endOfIteration(mainWorker(), 3, 2, scores), 1);
    EXPECT_EQ(sh.stop, 1);
    sh.stop = 0;
    sh.holdBestMove = 1;
    EXPECT_EQ(endOfIteration(mainWorker(), 5, 2, scores), 0);
}

TEST_F(FakeClock, EndOfIterationEasyMoveAndBookkeeping) {
    RootMove scores[3] = {{NoMove, 300}, {NoMove, 151}, {NoMove, 0}};
    mainWorker().bestScore = 300;
    EXPECT_EQ(endOfIteration(mainWorker(), 1, 2, scores), 0);
    EXPECT_EQ(mainWorker().easyMove, 0);
    EXPECT_EQ(mainWorker().lastBestScore, 300);
    scores[1].score = 150;
    EXPECT_EQ(endOfIteration(mainWorker(), 1, 2, scores), 0);
    EXPECT_EQ(mainWorker().easyMove, 1);
    mainWorker().easyMove = 0;
    EXPECT_EQ(endOfIteration(mainWorker(), 1, 1, scores), 0);  // a single move is no easy move
    EXPECT_EQ(mainWorker().easyMove, 0);
    // Later iterations hand the score drop on.
    mainWorker().scoreDrop = 1;
    mainWorker().bestScore = -20;
    EXPECT_EQ(endOfIteration(mainWorker(), 2, 2, scores), 0);
    EXPECT_EQ(mainWorker().lastScoreDrop, 1);
    EXPECT_EQ(mainWorker().scoreDrop, 0);
    EXPECT_EQ(mainWorker().lastBestScore, -20);
    EXPECT_EQ(endOfIteration(mainWorker(), 3, 2, scores), 0);
    EXPECT_EQ(mainWorker().lastScoreDrop, 0);
}

TEST_F(FakeClock, EndOfIterationTimeRules) {
    struct Case {
        int elapsed, easyMove, scoreDrop, rootFailHigh, ponder;
        int stop;
    };
    // targetTime 1000: an easy move stops at 200, a quiet iteration at 600, any at 1000
    // unless the score dropped; ponder stops nothing.
    const Case cases[] = {
        {199, 1, 0, 1, 0, 0}, {200, 1, 0, 1, 0, 1}, {200, 1, 1, 0, 0, 1},
        {599, 0, 0, 0, 0, 0}, {600, 0, 0, 0, 0, 1}, {600, 0, 0, 1, 0, 0}, {600, 0, 1, 0, 0, 0},
        {999, 0, 0, 1, 0, 0}, {1000, 0, 0, 1, 0, 1}, {5000, 0, 1, 1, 0, 0}, {5000, 0, 1, 0, 0, 0},
        {5000, 1, 0, 0, 1, 0},
    };
    const RootMove scores[2] = {};
    for (const Case& c : cases) {
        SetUp();
        SearchShared& sh = testShared();
    SearchLimits& st = sh.limits;
        st.timeLimited = 1;
        st.targetTime = 1000;
        st.hardTime = 4000;
        sh.startTime = 100;
        fakeNow = 100 + c.elapsed;
        mainWorker().easyMove = c.easyMove;
        mainWorker().scoreDrop = c.scoreDrop;  // becomes lastScoreDrop in iteration 2
        mainWorker().rootFailHigh = c.rootFailHigh;
        sh.holdBestMove = c.ponder;
        EXPECT_EQ(endOfIteration(mainWorker(), 2, 2, scores), c.stop) << "elapsed " << c.elapsed;
        EXPECT_EQ(sh.stop, c.stop) << "elapsed " << c.elapsed;
    }
}

TEST_F(FakeClock, PollRules) {
    struct Case {
        int elapsed, iteration, scoreDrop, lastScoreDrop, rootMoveIndex, ponder, ponderHit;
        int stop;
    };
    // maxDepth 4, targetTime 1000, hardTime 3000.
    const Case cases[] = {
        {0, 4, 0, 0, 0, 0, 0, 0},       {0, 5, 0, 0, 0, 0, 0, 1},       {0, 5, 0, 0, 0, 1, 0, 0},
        {2999, 2, 1, 1, 3, 0, 0, 0},    {3000, 2, 1, 1, 3, 0, 0, 1},    {3000, 2, 0, 0, 0, 1, 1, 0},
        {1000, 2, 0, 0, 0, 0, 0, 0},    {1000, 2, 0, 0, 0, 0, 1, 1},    {999, 2, 0, 0, 0, 0, 1, 0},
        {1000, 2, 1, 0, 0, 0, 1, 0},    {1000, 2, 0, 1, 0, 0, 1, 0},    {1000, 2, 0, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        SearchShared& sh = testShared();
    SearchLimits& st = sh.limits;
        st.depthLimited = 1;
        st.maxDepth = 4;
        st.timeLimited = 1;
        st.targetTime = 1000;
        st.hardTime = 3000;
        mainWorker().iteration = c.iteration;
        mainWorker().scoreDrop = c.scoreDrop;
        mainWorker().lastScoreDrop = c.lastScoreDrop;
        mainWorker().rootMoveIndex = c.rootMoveIndex;
        sh.holdBestMove = c.ponder;
        sh.ponderHit = c.ponderHit;
        applyPollStopRules(mainWorker(), c.elapsed);
        EXPECT_EQ(sh.stop, c.stop) << "elapsed " << c.elapsed << " iteration " << c.iteration;
    }
}

TEST_F(FakeClock, DriverRunsTheDepthAskedFor) {
    ASSERT_TRUE(setSearchPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"));
    runDriver<White>("go depth 3");
    EXPECT_EQ(mainWorker().iteration, 3);
    EXPECT_EQ(testShared().stop, 1);
    Move legal[MaxMoves];
    const int n = generateRootMoves<White>(pos, legal);
    EXPECT_TRUE(inList(n, mainWorker().bestMove, legal));
}

TEST_F(FakeClock, DriverEndsOnTheSoftTime) {
    // Every clock reading is 400 ms later; with a soft time of 1000 the search cannot outlast
    // three iterations (1200 ms), whatever the iterations find.
    ASSERT_TRUE(setSearchPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"));
    testShared().clock = steppingClock;
    runDriver<White>("go movetime 200");  // soft 1000, hard 200 (poll only)
    EXPECT_LE(mainWorker().iteration, 3);
    EXPECT_EQ(testShared().stop, 1);
    EXPECT_NE(mainWorker().bestMove, NoMove);
}

// One legal move: a clock search ends after four iterations; a depth, a node limit or a move
// time is searched to as asked.
TEST_F(FakeClock, OneLegalMoveEndsEarlyOnlyUnderAClock) {
    struct Case {
        const char* go;
        int iterations;
    } cases[] = {
        {"go wtime 100000 btime 100000", 4},
        {"go depth 12", 12},
        {"go depth 12 wtime 100000", 4},
        {"go movetime 100000 depth 9", 9},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setSearchPosition("b2r2k1/p3qppp/8/8/8/6P1/PPP4P/2Q3RK w - -"));
        runDriver<White>(c.go);
        EXPECT_EQ(mainWorker().iteration, c.iterations) << c.go;
        EXPECT_EQ(mainWorker().bestMove, makeMoveWord(G2, G1, Rook)) << c.go;
    }
}

TEST_F(FakeClock, NoLegalMoveRunsEmptyIterationsToTheEnd) {
    ASSERT_TRUE(setSearchPosition("k7/1Q6/1K6/8/8/8/8/8 b - -"));
    runDriver<Black>("go infinite");
    EXPECT_EQ(mainWorker().iteration, 63);
    EXPECT_EQ(mainWorker().bestMove, NoMove);
    EXPECT_EQ(testShared().stop, 0);  // still held: the bestmove waits for stop or ponderhit
}

}  // namespace
