#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/search_env.h"

namespace {

int fakeNow = 0;
int fakeClock() { return fakeNow; }

class Report : public ::testing::Test {
protected:
    void SetUp() override {
        prepareEngine();
        setTestStart();
        freshSearch();
        testShared().options.uciMode = 0;
        fakeNow = 0;
        testShared().clock = fakeClock;
    }
    void TearDown() override {
        testShared().clock = clockMs;
        testShared().options.uciMode = 0;
    }
};

std::string scoreWords(int score) {
    char text[ScoreTextSize];
    scoreText(score, text);
    return text;
}

TEST(ScoreText, MateAndCentipawnForms) {
    struct Case { int score; const char* text; };
    for (Case c : {Case{29999, "mate 1"}, Case{29997, "mate 2"}, Case{29998, "mate 1"}, Case{-29998, "mate -1"},
                   Case{-29996, "mate -2"}, Case{29745, "mate 128"}, Case{-29745, "mate -127"},
                   Case{29744, "cp 38667"}, Case{-29744, "cp -38667"}, Case{100, "cp 130"}, Case{0, "cp 0"},
                   Case{-1, "cp -1"}, Case{-99, "cp -128"}})
        EXPECT_EQ(scoreWords(c.score), c.text) << c.score;
}

TEST_F(Report, PvTextStopsAtSixteenMoves) {
    // A stored line of 36 moves: 16 are printed, each followed by a space.
    const std::vector<Move> line = longQuietLine();
    storeLine<White>(line.data(), static_cast<int>(line.size()));
    char text[PvTextSize];
    pvText(testTable(), pos, line[0], text);
    std::string expected;
    for (int i = 0; i < 16; ++i) {
        char move[6];
        moveText(line[i], move);
        expected += std::string(move) + " ";
    }
    EXPECT_EQ(std::string(text), expected);

    const Move short2[2] = {makeMoveWord(E4, E2, Pawn), makeMoveWord(E5, E7, Pawn)};
    transClear(testTable());
    storeLine<White>(short2, 2);
    pvText(testTable(), pos, short2[0], text);
    EXPECT_EQ(std::string(text), "e2e4 e7e5 ");
}

TEST_F(Report, CurrMoveOnlyUnderUciAfterTheFirstSecond) {
    const Move e4 = makeMoveWord(E4, E2, Pawn);
    testShared().startTime = 0;
    mainWorker().nodes = 2002;
    mainWorker().rootMoveIndex = 6;
    testing::internal::CaptureStdout();
    fakeNow = 5000;
    printCurrMove(mainWorker(), e4, 12);  // no "uci": nothing
    testShared().options.uciMode = 1;
    fakeNow = 1000;
    printCurrMove(mainWorker(), e4, 12);  // exactly one second: nothing yet
    fakeNow = 1001;
    printCurrMove(mainWorker(), e4, 12);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "info depth 3 nodes 2002 nps 2000 currmove e2e4 currmovenumber 7\n");
}

// The search's lines as an output collects them, without a pipe.
struct Collected {
    std::vector<std::string> lines;
};
void collect(void* to, const char* text) { static_cast<Collected*>(to)->lines.push_back(text); }
void collectNote(void* to, const char* text) { static_cast<Collected*>(to)->lines.push_back(std::string("note ") + text); }

class Answer : public Report {
protected:
    void SetUp() override {
        Report::SetUp();
        testShared().output = SearchOutput{&got, collect, collect, collectNote};
        testShared().answerHeld = false;
    }
    void TearDown() override {
        testShared().output = printedOutput();
        testShared().answerHeld = false;
        Report::TearDown();
    }
    Collected got;
};

TEST_F(Answer, BestMoveCarriesThePonderMoveWhenThereIsOne) {
    const Move line[2] = {makeMoveWord(D4, D2, Pawn), makeMoveWord(D5, D7, Pawn)};
    mainWorker().bestMove = NoMove;
    answerSearch(mainWorker());
    mainWorker().bestMove = line[0];
    answerSearch(mainWorker());  // nothing stored after it: no ponder move
    storeLine<White>(line, 2);
    answerSearch(mainWorker());
    reportInfoString(testShared(), "nodes %d", 12);
    EXPECT_EQ(got.lines, (std::vector<std::string>{"bestmove 0000", "bestmove d2d4", "bestmove d2d4 ponder d7d5",
                                                   "note nodes 12"}));
}

TEST_F(Answer, HeldUntilTheHoldEndsAndSaidOnce) {
    mainWorker().bestMove = makeMoveWord(E4, E2, Pawn);
    for (int quit = 0; quit < 2; ++quit) {
        got.lines.clear();
        testShared().holdBestMove = 1;
        answerSearch(mainWorker());
        EXPECT_TRUE(got.lines.empty());
        mainWorker().bestMove = makeMoveWord(D4, D2, Pawn);  // what a later walk may leave: the text is kept
        if (quit) dropHeldAnswer(testShared());
        endHold(testShared());
        endHold(testShared());
        EXPECT_EQ(got.lines, quit ? std::vector<std::string>{} : std::vector<std::string>{"bestmove e2e4"});
        EXPECT_EQ(testShared().holdBestMove, 0);
        mainWorker().bestMove = makeMoveWord(E4, E2, Pawn);
    }
}

TEST_F(Answer, TheBenchSaysNothing) {
    testShared().limits.bench = true;
    mainWorker().bestMove = makeMoveWord(E4, E2, Pawn);
    answerSearch(mainWorker());
    reportInfoString(testShared(), "time %d", 1);
    printFinalLine(mainWorker());
    EXPECT_TRUE(got.lines.empty());
    testShared().limits.bench = false;
    printFinalLine(mainWorker());
    EXPECT_EQ(got.lines.size(), 1u);
}

TEST_F(Answer, TheDriverSaysOneBestmoveLastOrHoldsIt) {
    const auto bestmoves = [&] {
        return std::count_if(got.lines.begin(), got.lines.end(), [](const std::string& l) { return l.rfind("bestmove", 0) == 0; });
    };
    const Position root = pos;  // the start position; the driver searches a copy of it
    GoRequest request;
    request.depth = 5;
    runSearch(testEngine().pool, testShared(), root, request);
    ASSERT_FALSE(got.lines.empty());
    EXPECT_EQ(bestmoves(), 1);
    EXPECT_EQ(got.lines.back().rfind("bestmove ", 0), 0u);
    EXPECT_GE(std::count_if(got.lines.begin(), got.lines.end(), [](const std::string& l) { return l.rfind("info depth 5 ", 0) == 0; }), 1);
    // Pondering under a node limit: the limit ends the search, the answer waits for the hold's end.
    got.lines.clear();
    request = GoRequest{};
    request.ponder = true;
    request.nodes = 2000;
    runSearch(testEngine().pool, testShared(), root, request);
    EXPECT_EQ(bestmoves(), 0);
    endHold(testShared());
    EXPECT_EQ(bestmoves(), 1);
    EXPECT_EQ(got.lines.back().rfind("bestmove ", 0), 0u);
}

TEST_F(Answer, BestMoveOfAnotherPositionIsSaidWithoutReadingOn) {
    // A move that does not fit the board: no PV is read from it.
    mainWorker().bestMove = makeMoveWord(E5, E7, Pawn);  // a black move, White to move
    const HashKey before = positionKey(pos);
    answerSearch(mainWorker());
    EXPECT_EQ(got.lines, std::vector<std::string>{"bestmove e7e5"});
    EXPECT_EQ(positionKey(pos), before);
}

}  // namespace
