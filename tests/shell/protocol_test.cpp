// The command reader and dispatcher, seen from outside through the engine's pipes.
#include <gtest/gtest.h>

#include <string>

#include "protocol_helpers.h"
#include "search/tablebase.h"
#include "support/engine_process.h"

namespace {

const Lines UciOptions = {
    "id name Kestrin 10.32f",
    "id author Ostrel",
    "option name Hash type spin default 128 min 1 max 65536",
    "option name Moves type spin default 25 min 20 max 30",
    "option name Clear Hash type button",
    "option name Ponder type check default false",
    "option name Move Overhead type spin default 10 min 0 max 5000",
    "option name Threads type spin default 1 min 1 max 256",
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name UCI_Chess960 type check default false",
};

// The Syzygy options come only with a build that can load tables.
Lines uciReply() {
    Lines reply = UciOptions;
    if (tablebasesBuiltIn())
        for (const char* line : {"option name SyzygyPath type string default <empty>",
                                 "option name SyzygyVerify type check default false",
                                 "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                                 "option name Syzygy50MoveRule type check default true",
                                 "option name SyzygyProbeLimit type spin default 7 min 0 max 7"})
            reply.push_back(line);
    for (const char* line : {"option name UCI_LimitStrength type check default false",
                             "option name UCI_Elo type spin default 1350 min 600 max 2125",
                             "option name Skill Level type spin default 20 min 0 max 20",
                             "option name Strength Seed type spin default 0 min 0 max 1000000000",
                             "option name UCI_ShowWDL type check default false",
                             "option name Debug Log File type string default <empty>"})
        reply.push_back(line);
    reply.push_back("uciok");
    return reply;
}
const Lines UciReply = uciReply();

TEST(Protocol, BannerThenNothingUntilAsked) {
    EngineRun run = runEngine("");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, bannerLines());
}

TEST(Protocol, UciReplyNamesEveryOptionWithItsDefault) {
    EXPECT_EQ(engineOutput("uci\n"), UciReply);
}

TEST(Protocol, CarriageReturnsEndingLinesAreDropped) {
    Lines expected = UciReply;
    expected.push_back("readyok");
    EXPECT_EQ(engineOutput("uci\r\nisready\r\n\r\n"), expected);
}

TEST(Protocol, IsreadyAnswersReadyok) {
    EXPECT_EQ(engineOutput("isready\nisready\n"), (Lines{"readyok", "readyok"}));
}

TEST(Protocol, MiscountedCommandsPrintNothing) {
    const char* ignored[] = {
        "uci extra", "isready now", "quit now", "stop now", "stop", "ponderhit", "ponderhit x", "board x",
        "trans x", "simple", "simple 1 2", "eval", "eval 1 2", "complex", "complex 1 2", "pgo", "pgo a b",
        "setoption", "setoption name", "setoption name Hash", "setoption name Hash value",
        "setoption x Hash value 16", "position",
        "position foo", "", "   ", "//", "\t", "\r", "ucinewgame now", "debug on", "register later", "isready/x",
    };
    std::string input;
    for (const char* line : ignored) input += std::string(line) + "\n";
    input += "isready\n";
    EXPECT_EQ(engineOutput(input), (Lines{"readyok"}));
}

TEST(Protocol, UnknownCommandWordsAreNamed) {
    // Matching is case-sensitive: a misspelt command is an unknown one.
    const char* unknown[] = {"Uci", "UCI", "isReady", "Quit", "Board", "foo", "u ci", "bestmove e2e4",
                             "readyok", "help"};
    std::string input;
    Lines expected;
    for (const char* line : unknown) {
        input += std::string(line) + "\n";
        const std::string text = line;
        expected.push_back("info string unknown command: " + text.substr(0, text.find_first_of(" /")));
    }
    input += "isready\n";
    expected.push_back("readyok");
    EXPECT_EQ(engineOutput(input), expected);
}

// An option name no option has is said, and nothing changes: the table keeps its size.
TEST(Protocol, UnknownOptionNamesAreNamed) {
    const Lines out = engineOutput(
        "setoption name MoveOverhead value 5\nsetoption name Clear\nsetoption name Hash now value 16\n"
        "setoption name foo bar\ntrans\n");
    EXPECT_EQ(Lines(out.begin(), out.begin() + 4),
              (Lines{"info string unknown option: MoveOverhead", "info string unknown option: Clear",
                     "info string unknown option: Hash now", "info string unknown option: foo bar"}));
    EXPECT_EQ(displayValue(out, "sizeMB"), "96");  // the default Hash 128
}

// A move text with anything after the move names no move: it is refused, and the list stops.
TEST(Protocol, MoveTextsWithJunkAfterTheMoveAreRefused) {
    struct Case {
        const char* moves;
        const char* refused;
        const char* keys;  // plies played
    } cases[] = {
        {"e2e4garbage", "e2e4garbage", "0"},
        {"e2e4 e7e5x g1f3", "e7e5x", "1"},
        {"e2e4q", "e2e4q", "0"},
        {"e2e4 e7e5 g1f3", nullptr, "3"},
    };
    for (const Case& c : cases) {
        const Lines out = engineOutput(std::string("position startpos moves ") + c.moves + "\nboard\n");
        EXPECT_EQ(countOf(out, std::string("info string illegal move: ") + (c.refused ? c.refused : "")),
                  c.refused ? 1 : 0)
            << c.moves;
        EXPECT_EQ(displayValue(out, "keys"), c.keys) << c.moves;
    }
    // A promotion needs its letter, and takes nothing after it.
    const Lines out = engineOutput("position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8qq\nboard\n");
    EXPECT_EQ(countOf(out, "info string illegal move: e7e8qq"), 1);
}

TEST(Protocol, SlashSeparatesTokens) {
    Lines out = engineOutput("uci/\nposition/startpos/moves/e2e4\nboard\n");
    EXPECT_EQ(Lines(out.begin(), out.begin() + UciReply.size()), UciReply);
    EXPECT_EQ(displayValue(out, "keys"), "1");
}

TEST(Protocol, LongLinesAreReadInPieces) {
    std::string input;
    // The first piece is 65535 characters of "uci" and spaces: a "uci" line of its own;
    // the word after the piece is another line.
    input += "uci" + std::string(65532, ' ') + "extra\n";
    // A token run over the piece boundary: the second piece holds "isready" alone.
    input += std::string(65535, 'x') + "isready\n";
    // 70,000 characters of nothing.
    input += std::string(70000, ' ') + "\n";
    input += "isready\n";
    Lines expected = UciReply;
    expected.push_back("info string unknown command: extra");
    expected.push_back("info string unknown command: " + std::string(63, 'x'));  // a token keeps 63 characters
    expected.push_back("readyok");
    expected.push_back("readyok");
    EXPECT_EQ(engineOutput(input), expected);
}

TEST(Protocol, LongMoveListsAreReadWhole) {
    // 1100 moves, more than a thousand-token line would hold: the last one decides the side.
    std::string input = "position startpos moves";
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1101; ++i) input += std::string(" ") + shuffle[i % 4];
    input += "\nboard\n";
    Lines out = engineOutput(input);
    EXPECT_EQ(displayValue(out, "turn"), "0");  // an odd number of moves: Black to move
    EXPECT_EQ(displayValue(out, "rule50moves"), "1101");
}

TEST(Protocol, QuitEndsWithCodeZero) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine));
    ASSERT_TRUE(sendLine(engine, "isready"));
    bool found = false;
    waitFor(engine, "readyok", 10000, &found);
    ASSERT_TRUE(found);
    ASSERT_TRUE(sendLine(engine, "quit"));
    EXPECT_EQ(waitExit(engine, 1000), 0);
    // Nothing after "quit" is read.
    EXPECT_TRUE(readAll(engine, 1000).empty());
}

TEST(Protocol, QuitStopsReadingFurtherLines) {
    EXPECT_EQ(engineOutput("isready\nquit\nisready\nuci\n"), (Lines{"readyok"}));
}

TEST(Protocol, EndOfInputEndsWithCodeZero) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine));
    ASSERT_TRUE(sendLine(engine, "isready"));
    bool found = false;
    waitFor(engine, "readyok", 10000, &found);
    ASSERT_TRUE(found);
    closeInput(engine);
    EXPECT_EQ(waitExit(engine, 1000), 0);
}

TEST(Protocol, LastLineWithoutNewlineStillCounts) {
    EXPECT_EQ(engineOutput("isready\nisready"), (Lines{"readyok", "readyok"}));
}

// During a search: "isready" is answered at once, and only "stop", "ponderhit" and "quit"
// act besides it.
class Searching : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startEngine(engine));
        ASSERT_TRUE(sendLine(engine, "go infinite"));
        ASSERT_TRUE(sendLine(engine, "isready"));
        bool found = false;
        Lines seen = waitFor(engine, "readyok", 10000, &found);
        ASSERT_TRUE(found) << "no readyok during the search";
        for (const std::string& line : seen) ASSERT_NE(line.rfind("bestmove", 0), 0u) << "search ended early";
    }
    EngineProcess engine;
};

TEST_F(Searching, StopEndsItWithBestmove) {
    // Commands that do nothing during a search, then "stop".
    ASSERT_TRUE(sendRaw(engine, "uci\nboard\ntrans\nsimple 2\nposition startpos moves e2e4\nsetoption name Moves value 30\n"
                                "go depth 1\nfoo\nstop\n"));
    bool found = false;
    Lines seen = waitFor(engine, "bestmove", 10000, &found);
    ASSERT_TRUE(found);
    for (const std::string& line : seen)
        EXPECT_TRUE(line.rfind("bestmove", 0) == 0 || line.rfind("info", 0) == 0) << line;
    // Idle again: the ignored commands changed nothing.
    ASSERT_TRUE(sendRaw(engine, "board\nuci\n"));
    Lines after = waitFor(engine, "uciok", 10000, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(displayValue(after, "keys"), "0");
    EXPECT_EQ(countOf(after, "option name Moves type spin default 25 min 20 max 30"), 1);
    EXPECT_EQ(countOf(after, "uciok"), 1);
}

TEST_F(Searching, StopThenIsreadyInOneBurst) {
    // The poll takes "stop" and reads no further; the main cycle answers "isready" after.
    ASSERT_TRUE(sendRaw(engine, "stop\nisready\n"));
    bool found = false;
    Lines seen = waitFor(engine, "readyok", 10000, &found);
    ASSERT_TRUE(found);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].rfind("bestmove ", 0), 0u);
}

TEST_F(Searching, IsreadyThenStopInOneBurst) {
    ASSERT_TRUE(sendRaw(engine, "isready\nstop\n"));
    bool found = false;
    Lines seen = waitFor(engine, "bestmove", 10000, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(countOf(seen, "readyok"), 1);
}

TEST_F(Searching, QuitPrintsBestmoveAndEnds) {
    ASSERT_TRUE(sendLine(engine, "quit"));
    bool found = false;
    waitFor(engine, "bestmove", 10000, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(waitExit(engine, 2000), 0);
}

TEST_F(Searching, EndOfInputEndsTheSearchAndTheEngine) {
    closeInput(engine);
    EXPECT_EQ(waitExit(engine, 2000), 0);
}

}  // namespace
