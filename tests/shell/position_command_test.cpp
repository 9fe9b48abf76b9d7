// "position": start position or FEN, then move texts, observed through "board" and "simple".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_helpers.h"

namespace {

struct Board {
    Lines lines;
    Lines messages;  // the "info string" lines the commands before the display printed
    std::string operator[](const std::string& label) const { return displayValue(lines, label); }
};

// The "board" display after the given commands.
Board boardAfter(const std::string& commands) { return Board{engineOutput(commands + "\nboard\n"), {}}; }

// The displays after each set of commands, all in one engine run (the commands print nothing).
std::vector<Board> boardsAfter(const std::vector<std::string>& setups) {
    std::string input;
    for (const std::string& commands : setups) input += commands + "\nboard\n";
    std::vector<Board> boards;
    Board next;
    for (const std::string& line : engineOutput(input)) {
        (line.rfind("info string ", 0) == 0 ? next.messages : next.lines).push_back(line);
        if (next.lines.size() == 11) {
            boards.push_back(next);
            next = Board{};
        }
    }
    EXPECT_EQ(boards.size(), setups.size());
    boards.resize(setups.size());
    return boards;
}

std::string castling(const Board& b) {
    return b["white O-O"] + b["white O-O-O"] + b["black O-O"] + b["black O-O-O"];
}

TEST(PositionCommand, StartposWithMoves) {
    Board b = boardAfter("position startpos moves e2e4 d7d5 e4e5 f7f5");
    EXPECT_EQ(b["keys"], "4");
    EXPECT_EQ(b["turn"], "1");
    EXPECT_EQ(b["enpassant square"], "f6");  // the e5 pawn can take on f6
    EXPECT_EQ(b["rule50moves"], "0");

    b = boardAfter("position startpos moves e2e4");
    EXPECT_EQ(b["keys"], "1");
    EXPECT_EQ(b["turn"], "0");
    EXPECT_EQ(b["enpassant square"], "xx");  // no black pawn attacks e3
}

TEST(PositionCommand, StartposWithoutPlayableMoves) {
    std::vector<std::string> commands = {"position startpos moves", "position startpos e2e4",
                                         "position startpos x moves e2e4", "position startpos moves e2e5 e2e4"};
    std::vector<std::string> setups;
    for (const std::string& command : commands) setups.push_back("position startpos moves g1f3\n" + command);
    std::vector<Board> boards = boardsAfter(setups);
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(boards[i]["keys"], "0") << commands[i];
        EXPECT_EQ(boards[i]["turn"], "1") << commands[i];
    }
}

TEST(PositionCommand, UnmatchedMoveTextEndsTheList) {
    Board b = boardAfter("position startpos moves e2e4 e2e4 d7d5");
    EXPECT_EQ(b["keys"], "1");
    EXPECT_EQ(b["turn"], "0");
}

TEST(PositionCommand, FenFieldsAndMoves) {
    std::vector<Board> b = boardsAfter({
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - moves e1d1",  // "moves" found without the clocks
        "position fen 4k3/8/8/8/8/8/8/4K3 b - - 45 100",      // the half-move clock is read
        "position fen 4k3/8/8/8/8/8/8/4K3 b - - 150 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 b - - x7 1",        // not a number: no clock
    });
    EXPECT_EQ(b[0]["keys"], "2");
    EXPECT_EQ(b[0]["turn"], "1");
    EXPECT_EQ(b[1]["keys"], "1");
    EXPECT_EQ(b[1]["turn"], "0");
    EXPECT_EQ(b[2]["rule50moves"], "45");
    EXPECT_EQ(b[3]["rule50moves"], "100");
    EXPECT_EQ(b[4]["rule50moves"], "0");
    EXPECT_EQ(b[2]["keys"], "0");
    EXPECT_EQ(b[2]["turn"], "0");
    EXPECT_EQ(b[2]["winner"], "0");  // bare kings
}

TEST(PositionCommand, FieldsOfTheFen) {
    std::vector<Board> b = boardsAfter({
        "position fen r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
        "position fen r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1",
        "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "position fen r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1",  // a right without its rook is dropped
        "position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1\nposition fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1\nposition fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1",
        "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1",
        "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - c6 0 1",
    });
    EXPECT_EQ(castling(b[0]), "1001");
    EXPECT_EQ(castling(b[1]), "0000");
    EXPECT_EQ(castling(b[2]), "1111");
    EXPECT_EQ(castling(b[3]), "1101");
    EXPECT_EQ(b[4]["turn"], "1");
    EXPECT_EQ(b[5]["turn"], "0");  // no side letter: no FEN, and the position stays
    EXPECT_EQ(b[5].messages, (Lines{"info string invalid fen: 4k3/8/8/8/8/8/8/4K3 x - - 0 1"}));
    EXPECT_EQ(b[6]["enpassant square"], "d6");
    EXPECT_EQ(b[7]["enpassant square"], "xx");
    EXPECT_EQ(b[8]["enpassant square"], "xx");
}

TEST(PositionCommand, ShortOrImpossibleFenLeavesThePosition) {
    const char* ignored[] = {
        "position fen 4k3/8/8/8/8/8/8/4K3 w -",            // twelve tokens
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",          // no kings
        "position fen 4k3/8/8/8/8/8/8/4K2 w - - 0 1",      // short rank
        "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1 moves g1g2",  // the side not to move in check
        "position fen 4k3/PPPPPPPP/P7/8/8/8/8/4K3 w - - 0 1",
        "position start",
    };
    std::vector<std::string> setups;
    for (const char* command : ignored) setups.push_back(std::string("position startpos moves e2e4\n") + command);
    std::vector<Board> boards = boardsAfter(setups);
    for (size_t i = 0; i < setups.size(); ++i) {
        EXPECT_EQ(boards[i]["keys"], "1") << ignored[i];
        EXPECT_EQ(boards[i]["turn"], "0") << ignored[i];
    }
    // Each refused FEN is named in one line, as far as "moves"; "position start" is no position
    // command at all.
    EXPECT_EQ(boards[0].messages, (Lines{"info string invalid fen: 4k3/8/8/8/8/8/8/4K3 w -"}));
    EXPECT_EQ(boards[3].messages, (Lines{"info string invalid fen: 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"}));
    EXPECT_EQ(boards[1].messages, (Lines{"info string invalid fen: 8/8/8/8/8/8/8/8 w - - 0 1"}));
    for (size_t i = 2; i < 5; ++i) {
        ASSERT_EQ(boards[i].messages.size(), 1u) << ignored[i];
        EXPECT_EQ(boards[i].messages[0].rfind("info string invalid fen: ", 0), 0u) << ignored[i];
    }
    EXPECT_TRUE(boards[5].messages.empty());
}

TEST(PositionCommand, CountersThatAreNotCountsAreSaid) {
    std::vector<Board> boards = boardsAfter({"position fen 4k3/8/8/8/8/8/8/4K3 w - - -5 -5",
                                             "position fen 4k3/8/8/8/8/8/8/4K3 w - - 7 x", "position fen 4k3/8/8/8/8/8/8/4K3 w - - 7 9",
                                             "position fen 4k3/8/8/8/8/8/8/4K3 w - -"});
    EXPECT_EQ(boards[0].messages, (Lines{"info string move counters that are not counts: read as 0 1"}));
    EXPECT_EQ(boards[0]["rule50moves"], "0");
    EXPECT_EQ(boards[1].messages, (Lines{"info string move counters that are not counts: read as 7 1"}));
    EXPECT_TRUE(boards[2].messages.empty());
    EXPECT_TRUE(boards[3].messages.empty());  // no counters at all: nothing to say
}

// The FEN lines of "d" after each setup, in one engine run.
Lines fensAfter(const std::vector<std::string>& setups) {
    std::string input;
    for (const std::string& commands : setups) input += commands + "\nd\n";
    Lines fens;
    for (const std::string& line : engineOutput(input))
        if (line.rfind("Fen: ", 0) == 0) fens.push_back(line.substr(5));
    return fens;
}

TEST(PositionCommand, TheMoveNumberOfTheGame) {
    std::string knights;
    for (int i = 0; i < 150; ++i) knights += " g1f3 g8f6 f3g1 f6g8";
    EXPECT_EQ(fensAfter({
                  "position startpos moves" + knights,
                  "position startpos moves" + knights + " e2e4",
                  "position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 40 moves e8d8",
                  "position fen 4k3/8/8/8/8/8/8/4K3 w - - 3 40 moves e1d1",
                  "position fen 4k3/8/8/8/8/8/8/4K3 b - - moves e8d8",
                  "position fen   4k3/8/8/8/8/8/8/4K3 \t b  -  -  5   17  ",
                  "position/fen/4k3/8/8/8/8/8/8/4K3/w/-/-/0/9/moves/e1d1",
              }),
              (Lines{
                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 600 301",
                  "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 301",
                  "3k4/8/8/8/8/8/8/4K3 w - - 1 41",
                  "4k3/8/8/8/8/8/8/3K4 b - - 4 40",
                  "3k4/8/8/8/8/8/8/4K3 w - - 1 2",
                  "4k3/8/8/8/8/8/8/4K3 b - - 5 17",
                  "4k3/8/8/8/8/8/8/3K4 b - - 1 9",
              }));
}

TEST(PositionCommand, IllegalMoveTextIsNamedAndEndsTheList) {
    std::vector<Board> b = boardsAfter({"position startpos moves e2e4 e2e4 d7d5"});
    EXPECT_EQ(b[0]["keys"], "1");
    EXPECT_EQ(b[0].messages, (Lines{"info string illegal move: e2e4"}));
}

TEST(PositionCommand, PromotionLetters) {
    const std::string fen = "position fen 7k/4P3/8/8/8/8/8/K7 w - - 0 1 moves ";
    std::vector<Board> b = boardsAfter({fen + "e7e8q", fen + "e7e8Q", fen + "e7e8n", fen + "e7e8"});
    const Board& queen = b[0];
    const Board& upper = b[1];
    const Board& knight = b[2];
    const Board& none = b[3];
    EXPECT_EQ(queen.lines, upper.lines);
    EXPECT_EQ(queen["capture square"], "e8");
    EXPECT_EQ(queen["keys"], "1");
    EXPECT_EQ(knight["keys"], "1");
    EXPECT_NE(queen["static score"], knight["static score"]);
    EXPECT_EQ(none["keys"], "0");
    EXPECT_EQ(none["capture square"], "xx");
}

TEST(PositionCommand, TrailingTextAndCastlingMoves) {
    std::vector<Board> b = boardsAfter({
        "position startpos moves g1f3x",
        "position startpos moves g1f3",
        // After e1g1 the rook stands on f1 and can move; a8b8 shows Black's turn came.
        "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 a8b8 f1f7",
    });
    EXPECT_EQ(b[0]["keys"], "0");  // text after the move: refused
    EXPECT_EQ(b[1]["keys"], "1");
    EXPECT_EQ(b[2]["keys"], "3");
    EXPECT_EQ(castling(b[2]), "0010");
}

}  // namespace
