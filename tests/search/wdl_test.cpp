// The WDL figures: the model over scores and material, and the draws the engine knows, which
// are certain with and without tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/types.h"
#include "search/tablebase.h"
#include "search/wdl.h"
#include "support/engine_process.h"

namespace {

const std::string TableDir = std::string(KESTRIN_TEST_DATA) + "/syzygy";

// The " wdl W D L" of the last scored line of a search of fen, with the tables at dir or none.
std::string finalWdl(const std::string& fen, const std::string& dir, const std::string& go = "go depth 8") {
    std::string input = "uci\nsetoption name UCI_ShowWDL value true\n";
    if (!dir.empty()) input += "setoption name SyzygyPath value " + dir + "\n";
    input += "position fen " + fen + "\n" + go + "\nisready\nquit\n";
    const EngineRun run = runEngine(input, 20000);
    std::string last;
    for (const std::string& l : run.lines)
        if (const size_t at = l.find(" wdl "); at != std::string::npos) {
            std::istringstream in(l.substr(at + 5));
            int w = 0, d = 0, s = 0;
            in >> w >> d >> s;
            last = std::to_string(w) + " " + std::to_string(d) + " " + std::to_string(s);
        }
    return last;
}

TEST(Wdl, ModelIsMonotoneAndWholeOverTheScores) {
    for (int material : {0, 6, 20, 40, 60, 78, 100}) {
        Wdl last = wdlOf(-3000, material);
        EXPECT_EQ(last.win + last.draw + last.loss, 1000);
        for (int score = -2999; score <= 3000; ++score) {
            const Wdl c = wdlOf(score, material);
            ASSERT_EQ(c.win + c.draw + c.loss, 1000) << score << " " << material;
            ASSERT_GE(c.draw, 0);
            ASSERT_GE(c.win, last.win) << score << " " << material;
            ASSERT_LE(c.loss, last.loss) << score << " " << material;
            last = c;
        }
        // Even scores are even chances; the chances of a side are the other's mirrored.
        const Wdl even = wdlOf(0, material);
        EXPECT_EQ(even.win, even.loss);
        const Wdl up = wdlOf(200, material), down = wdlOf(-200, material);
        EXPECT_EQ(up.win, down.loss);
    }
}

TEST(Wdl, MatesAndTablebaseResultsAreCertain) {
    struct Case {
        int score;
        Wdl expected;
    } cases[] = {
        {Infinity - 5, {1000, 0, 0}},
        {-Infinity + 8, {0, 0, 1000}},
        {TbWin - 12, {1000, 0, 0}},
        {-TbWin + 3, {0, 0, 1000}},
    };
    for (const Case& c : cases)
        for (int material : {4, 40, 78}) {
            const Wdl got = wdlOf(c.score, material);
            EXPECT_EQ(got.win, c.expected.win) << c.score;
            EXPECT_EQ(got.draw, c.expected.draw) << c.score;
            EXPECT_EQ(got.loss, c.expected.loss) << c.score;
        }
}

TEST(Wdl, KnownDrawsAreCertainWithAndWithoutTables) {
    struct Case {
        const char* fen;
        bool drawWithoutTables;  // the endgame rules or the fifty-move rule know it
    };
    const Case cases[] = {
        {"8/8/4k3/8/2b5/8/3K4/8 w - - 0 60", true},        // KvKB
        {"8/8/4k3/8/8/2NN4/3K4/8 b - - 0 60", true},       // KNNvK
        {"8/8/8/4k3/8/8/4P3/4K3 b - - 0 60", false},       // KPvK: the tables' draw
        {"8/8/8/8/8/2k5/3r4/K2R4 w - - 0 60", false},      // KRvKR
        {"8/1k6/8/8/8/8/P7/2B1K3 w - - 0 60", true},       // the rook pawn's wrong bishop
        {"8/8/4k3/8/8/2N5/3K4/5b2 w - - 0 60", true},      // KNvKB
        {"4k3/8/8/8/8/8/R7/4K3 w - - 100 90", true},       // KRvK, fifty moves without progress
    };
    const std::string tables = tablebasesBuiltIn() ? TableDir : "";
    for (const Case& c : cases) {
        if (c.drawWithoutTables) {
            EXPECT_EQ(finalWdl(c.fen, ""), "0 1000 0") << c.fen;
        }
        if (!tables.empty()) {
            EXPECT_EQ(finalWdl(c.fen, tables), "0 1000 0") << c.fen << " with tables";
        }
    }
    if (tables.empty()) GTEST_SKIP() << "no tables: the table draws were not checked";
}

TEST(Wdl, TablebaseWinsAndLossesStayCertainAndOpenPositionsUseTheModel) {
    const std::string tables = tablebasesBuiltIn() ? TableDir : "";
    // Without tables KRvKR is a model figure, neither certain nor a sure draw.
    const std::string open = finalWdl("8/8/8/8/8/2k5/3r4/K2R4 w - - 0 60", "");
    EXPECT_NE(open, "0 1000 0");
    EXPECT_NE(open, "");
    EXPECT_NE(finalWdl("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""), "0 1000 0");
    if (tables.empty()) GTEST_SKIP() << "no tables";
    EXPECT_EQ(finalWdl("8/8/8/4k3/8/8/8/4KQ2 w - - 0 60", tables), "1000 0 0");
    EXPECT_EQ(finalWdl("8/8/8/4k3/8/8/8/4KQ2 b - - 0 60", tables), "0 0 1000");
}

TEST(Wdl, LevelEndingsDrawMoreThanLevelMiddlegames) {
    // The material is the model's input: with little left, an even score is mostly a draw and a
    // lead converts less often than with the pieces on.
    const Wdl ending = wdlOf(0, 8), middlegame = wdlOf(0, 60);
    EXPECT_GT(ending.draw, middlegame.draw);
    EXPECT_GT(ending.draw, 500);
    EXPECT_LT(wdlOf(150, 8).win, wdlOf(150, 60).win);
}

}  // namespace
