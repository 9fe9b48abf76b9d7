/*
 * Checks how killers and history counters are updated after a cutoff, and when a position counts
 * as a draw. Both fixtures load the same knight position into the global pos; the first also
 * clears the main worker's history, which every test here shares. Tests then plant counters or
 * position keys by hand, call the function under test and read back the slots it should or should
 * not have touched. The slot helpers look up the moving piece on pos.board, so a position must be
 * set before they are used.
 */
#include <gtest/gtest.h>

#include "board/board.h"
#include "search/history.h"
#include "support/test_position.h"

namespace {

// A white knight on g1 with room to move; quiet moves of it and of other men index distinct slots.
constexpr const char* KnightFen = "4k3/8/8/8/8/8/8/4K1N1 w - -";
// The destination square comes first in makeMoveWord, then the origin.
const Move Nf3 = makeMoveWord(F3, G1, Knight);
const Move Nh3 = makeMoveWord(H3, G1, Knight);
const Move Ne2 = makeMoveWord(E2, G1, Knight);
const Move Kd1 = makeMoveWord(D1, E1, King);

// A slot is chosen by moving piece and destination square, not by origin. The reference lets tests
// plant a value as well as read one.
int& scoreOf(Move m) { return mainWorker().history.score[pieceIndex[pos.board[moveFrom(m)]]][square64[moveTo(m)]]; }
int& triesOf(Move m) { return mainWorker().history.tries[pieceIndex[pos.board[moveFrom(m)]]][square64[moveTo(m)]]; }
int& cutoffsOf(Move m) { return mainWorker().history.cutoffs[pieceIndex[pos.board[moveFrom(m)]]][square64[moveTo(m)]]; }

class History : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(setTestPosition(KnightFen));
        clearHistory(mainWorker().history);
    }
};

// Tries and cutoffs start at 1, not 0, so cutoffs * 16384 / tries begins at 16384 and never
// divides by zero.
TEST_F(History, ClearGivesRatioOneAndNoKillers) {
    for (int p = 0; p < MaxKillerPly; ++p) {
        EXPECT_EQ(mainWorker().history.killer1[p], NoMove);
        EXPECT_EQ(mainWorker().history.killer2[p], NoMove);
    }
    for (int i = 0; i < 12; ++i)
        for (int s = 0; s < 64; ++s) {
            EXPECT_EQ(mainWorker().history.score[i][s], 0);
            EXPECT_EQ(mainWorker().history.tries[i][s], 1);
            EXPECT_EQ(mainWorker().history.cutoffs[i][s], 1);
        }
}

// A new killer pushes the old one into the second slot. Shifting on a repeat too would fill both
// slots with Nh3 and lose Nf3.
TEST_F(History, KillersShiftButARepeatedKillerKeepsTheOther) {
    updateKillersAndHistory(mainWorker().history, pos, 4, Nf3, 3);
    EXPECT_EQ(mainWorker().history.killer1[3], Nf3);
    EXPECT_EQ(mainWorker().history.killer2[3], NoMove);
    updateKillersAndHistory(mainWorker().history, pos, 4, Nh3, 3);
    EXPECT_EQ(mainWorker().history.killer1[3], Nh3);
    EXPECT_EQ(mainWorker().history.killer2[3], Nf3);
    updateKillersAndHistory(mainWorker().history, pos, 4, Nh3, 3);
    EXPECT_EQ(mainWorker().history.killer1[3], Nh3);
    EXPECT_EQ(mainWorker().history.killer2[3], Nf3);
    // Other plies are untouched.
    EXPECT_EQ(mainWorker().history.killer1[2], NoMove);
    EXPECT_EQ(mainWorker().history.killer1[4], NoMove);
}

// MaxKillerPly is the first index past the killer tables, so nothing may be stored there. Each
// call still adds 8 * 8 / 16 = 4, giving 8 after two.
TEST_F(History, DeepPliesKeepNoKillersButStillLearnHistory) {
    updateKillersAndHistory(mainWorker().history, pos, 8, Nf3, MaxKillerPly);
    updateKillersAndHistory(mainWorker().history, pos, 8, Nf3, MaxKillerPly + 500);
    for (int p = 0; p < MaxKillerPly; ++p) EXPECT_EQ(mainWorker().history.killer1[p], NoMove);
    EXPECT_EQ(scoreOf(Nf3), 8);
}

// The division truncates: depth 7 gives 49 / 16 = 3 and depth 3 gives 9 / 16 = 0. Rewards add up,
// hence the clearing before each case.
TEST_F(History, RewardIsDepthSquaredOverSixteen) {
    struct Case { int depth; int reward; };
    for (Case c : {Case{4, 1}, Case{16, 16}, Case{40, 100}, Case{3, 0}, Case{7, 3}}) {
        clearHistory(mainWorker().history);
        updateKillersAndHistory(mainWorker().history, pos, c.depth, Nf3, 1);
        EXPECT_EQ(scoreOf(Nf3), c.reward) << "depth " << c.depth;
    }
}

// The reward is added first, then the limit is tested: 16284 + 100 reaches 16384 and halves every
// slot. Rounding up keeps a score of 1 from dropping to 0.
TEST_F(History, ReachingExactly16384HalvesTheWholeTable) {
    scoreOf(Nf3) = 16384 - 100;  // ten plies add exactly 100
    scoreOf(Nh3) = 7;
    scoreOf(Kd1) = 1;
    updateKillersAndHistory(mainWorker().history, pos, 40, Nf3, 1);
    EXPECT_EQ(scoreOf(Nf3), 8192);
    EXPECT_EQ(scoreOf(Nh3), 4);  // (7 + 1) / 2
    EXPECT_EQ(scoreOf(Kd1), 1);  // (1 + 1) / 2

    clearHistory(mainWorker().history);
    scoreOf(Nf3) = 16384 - 101;  // one short: no halving
    scoreOf(Nh3) = 7;
    updateKillersAndHistory(mainWorker().history, pos, 40, Nf3, 1);
    EXPECT_EQ(scoreOf(Nf3), 16383);
    EXPECT_EQ(scoreOf(Nh3), 7);
}

TEST_F(History, CutoffCountingSkipsCapturesAndCountsTheCutoffMove) {
    // The captured pawn exists only in the move word, not on the board. The move shares its slot
    // with Ne2, so counting it by mistake would show up there.
    const Move capture = makeMoveWord(E2, G1, Knight, pieceCode(Black, Pawn));
    const Move list[] = {Nh3, capture, Kd1, Nf3};
    // The third argument is the list length. The last move is the one that caused the cutoff;
    // those before it only gain a try.
    countQuietCutoff(mainWorker().history, pos, 4, list);
    EXPECT_EQ(triesOf(Nh3), 2);
    EXPECT_EQ(cutoffsOf(Nh3), 1);
    EXPECT_EQ(triesOf(Kd1), 2);
    EXPECT_EQ(cutoffsOf(Kd1), 1);
    EXPECT_EQ(triesOf(Nf3), 2);
    EXPECT_EQ(cutoffsOf(Nf3), 2);
    EXPECT_EQ(triesOf(Ne2), 1);  // the capture's slot is Ne2's: untouched
    EXPECT_EQ(cutoffsOf(Ne2), 1);
}

// From 1/1, three failures leave 1 cutoff in 4 tries: 16384 / 4 = 4096. Nf3 cuts off each time, so
// 4/4 keeps the full ratio.
TEST_F(History, ThreeFailedTriesGiveRatio4096) {
    const Move list[] = {Nh3, Nf3};
    for (int i = 0; i < 3; ++i) countQuietCutoff(mainWorker().history, pos, 2, list);
    EXPECT_EQ(cutoffsOf(Nh3) * 16384 / triesOf(Nh3), 4096);
    EXPECT_EQ(cutoffsOf(Nf3) * 16384 / triesOf(Nf3), 16384);
}

// Counters are incremented before the limit is tested, so 16383 tries become 16384 and are halved.
// Halving both together roughly preserves their ratio.
TEST_F(History, TriesAboveTheLimitHalveBothCounters) {
    triesOf(Nh3) = 16383;
    cutoffsOf(Nh3) = 100;
    triesOf(Nf3) = 16383;
    cutoffsOf(Nf3) = 4000;
    const Move list[] = {Nh3, Nf3};
    countQuietCutoff(mainWorker().history, pos, 2, list);
    EXPECT_EQ(triesOf(Nh3), 8192);    // (16384 + 1) / 2
    EXPECT_EQ(cutoffsOf(Nh3), 50);    // (100 + 1) / 2
    EXPECT_EQ(triesOf(Nf3), 8192);
    EXPECT_EQ(cutoffsOf(Nf3), 2001);  // (4001 + 1) / 2

    triesOf(Nh3) = 16382;  // reaching 16383 is still allowed
    cutoffsOf(Nh3) = 9;
    countQuietCutoff(mainWorker().history, pos, 2, list);
    EXPECT_EQ(triesOf(Nh3), 16383);
    EXPECT_EQ(cutoffsOf(Nh3), 9);
}

// Draw cases: the key history is laid out by hand around the current key.
class Draw : public ::testing::Test {
protected:
    HashKey key;
    void SetUp() override {
        ASSERT_TRUE(setTestPosition(KnightFen));
        key = positionKey(pos);
        pos.keys = 12;
        for (int i = 0; i < pos.keys; ++i) pos.keyHistory[i] = key + 1 + i;  // all different from key
    }
    // Valid for 1 to pos.keys plies; the newest entry, at pos.keys - 1, is one ply back.
    void keyBack(int plies) { pos.keyHistory[pos.keys - plies] = key; }
};

// No recorded key matches the current one here, so only the move counter can produce the draw.
TEST_F(Draw, FiftyMoveRuleBeforeAnythingElse) {
    pos.rule50moves = 100;
    EXPECT_EQ(isDraw(pos), 1);
    pos.rule50moves = 99;
    EXPECT_EQ(isDraw(pos), 0);
}

// The entry four plies back does match, but it lies beyond the three reversible plies; those at
// two and three are too near to count.
TEST_F(Draw, Rule50Of3NeverFindsARepetition) {
    keyBack(2);
    keyBack(3);
    keyBack(4);
    pos.rule50moves = 3;
    EXPECT_EQ(isDraw(pos), 0);
}

TEST_F(Draw, Rule50Of4ComparesExactlyFourPliesBack) {
    pos.rule50moves = 4;
    keyBack(6);  // beyond the last irreversible move
    EXPECT_EQ(isDraw(pos), 0);
    keyBack(4);
    EXPECT_EQ(isDraw(pos), 1);
}

TEST_F(Draw, OnlyEvenDistancesOfFourOrMore) {
    pos.rule50moves = 11;
    for (int d : {1, 2, 3, 5, 7, 9, 11}) keyBack(d);
    EXPECT_EQ(isDraw(pos), 0);
    for (int d : {4, 6, 8, 10}) {
        // Rebuilds the key history so that each distance is tested alone, without matches left by
        // the previous one.
        SetUp();
        pos.rule50moves = 11;
        keyBack(d);
        EXPECT_EQ(isDraw(pos), 1) << "distance " << d;
    }
}

// With four entries, index 0 is exactly four plies back: it must still be compared, while the next
// even distance, six, would give index -2.
TEST_F(Draw, NeverLooksBeforeTheFirstRecordedPosition) {
    pos.keys = 4;
    pos.rule50moves = 60;  // a clock longer than the recorded history
    for (int i = 0; i < 4; ++i) pos.keyHistory[i] = key + 1;
    EXPECT_EQ(isDraw(pos), 0);
    pos.keyHistory[0] = key;
    EXPECT_EQ(isDraw(pos), 1);
}

}  // namespace
