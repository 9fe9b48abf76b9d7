#include <gtest/gtest.h>

#include <string>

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

TEST_F(Report, BestMoveCarriesThePonderMoveWhenThereIsOne) {
    const Move line[2] = {makeMoveWord(D4, D2, Pawn), makeMoveWord(D5, D7, Pawn)};
    testing::internal::CaptureStdout();
    mainWorker().bestMove = NoMove;
    printBestMove(mainWorker());
    mainWorker().bestMove = line[0];
    printBestMove(mainWorker());  // nothing stored after it: no ponder move
    storeLine<White>(line, 2);
    printBestMove(mainWorker());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "bestmove 0000\nbestmove d2d4\nbestmove d2d4 ponder d7d5\n");
}

TEST_F(Report, BestMoveOfAnotherPositionIsPrintedWithoutReadingOn) {
    // A held-back bestmove asked for after the position changed: no PV is read from a move
    // that does not fit the board.
    mainWorker().bestMove = makeMoveWord(E5, E7, Pawn);  // a black move, White to move
    const HashKey before = positionKey(pos);
    testing::internal::CaptureStdout();
    printBestMove(mainWorker());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bestmove e7e5\n");
    EXPECT_EQ(positionKey(pos), before);
}

}  // namespace
