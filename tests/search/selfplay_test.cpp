// Self-play: two engine processes play short games at 1 s + 10 ms per side under a small
// referee built on the engine's own rules (move generator, fifty-move and repetition test,
// dead-draw material). Every move must be legal, no side may run out of time, and both
// engines must end cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "search/history.h"
#include "support/engine_process.h"
#include "support/test_position.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Games = 20;
constexpr int StartMs = 1000;
constexpr int IncrementMs = 10;
constexpr int MaxPlies = 240;  // adjudicated as a draw beyond this

struct Referee {
    std::vector<std::string> moves;

    // The legal moves of the side to move, with their texts.
    int legal(Move* list) const {
        return pos.turn == White ? generateRootMoves<White>(pos, list) : generateRootMoves<Black>(pos, list);
    }
    // Plays the move named by text; false if it is not a legal move here.
    bool play(const std::string& text) {
        Move list[MaxMoves];
        const int n = legal(list);
        for (int i = 0; i < n; ++i) {
            char t[6];
            moveText(list[i], t);
            if (text == t) {
                UndoRecord undo;  // never unmade: the game goes on from here
                pos.turn == White ? makeMove<White>(pos, undo, list[i]) : makeMove<Black>(pos, undo, list[i]);
                moves.push_back(text);
                return true;
            }
        }
        return false;
    }
    // "" while the game goes on, else why it ended.
    std::string result() const {
        Move list[MaxMoves];
        if (legal(list) == 0) {
            const int inCheck = pos.turn == White ? attackedByBlack(pos, listOf(pos, White).king)
                                                  : attackedByWhite(pos, listOf(pos, Black).king);
            return inCheck ? "checkmate" : "stalemate";
        }
        if (isDraw(pos)) return "fifty moves or repetition";
        if (listOf(pos, White).pieceCount <= 2 && listOf(pos, Black).pieceCount <= 2 && winner(pos) == 0)
            return "dead draw";
        if (static_cast<int>(moves.size()) >= MaxPlies) return "adjudicated";
        return "";
    }
    std::string positionLine() const {
        std::string line = "position startpos";
        if (!moves.empty()) line += " moves";
        for (const std::string& m : moves) line += " " + m;
        return line;
    }
};

std::string bestmoveOf(const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    std::istringstream in(lines.back());
    std::string word, move;
    in >> word >> move;
    return word == "bestmove" ? move : "";
}

TEST(SelfPlay, TwentyGamesAtOneSecondPlusTenMilliseconds) {
    ensureTables();
    initEvalTables();
    allocateEvalCaches(mainWorker().caches);
    EngineProcess engines[2];
    for (EngineProcess& e : engines) {
        ASSERT_TRUE(startEngine(e));
        ASSERT_TRUE(sendLine(e, "uci"));
        bool found = false;
        waitFor(e, "uciok", 5000, &found);
        ASSERT_TRUE(found);
    }
    std::mt19937 random(20240611);
    int decided = 0, plies = 0, lowestClock = StartMs;
    for (int game = 0; game < Games; ++game) {
        setTestStart();
        Referee referee;
        // Four random legal plies, so that the games differ.
        for (int i = 0; i < 4; ++i) {
            Move list[MaxMoves];
            const int n = referee.legal(list);
            char t[6];
            moveText(list[random() % n], t);
            ASSERT_TRUE(referee.play(t));
        }
        int clockMs[2] = {StartMs, StartMs};  // [0] White, [1] Black
        const int whiteEngine = game % 2;
        for (EngineProcess& e : engines) {
            sendLine(e, "isready");
            bool ready = false;
            waitFor(e, "readyok", 5000, &ready);
            ASSERT_TRUE(ready);
        }
        std::string end;
        while ((end = referee.result()).empty()) {
            const int side = pos.turn == White ? 0 : 1;
            EngineProcess& mover = engines[side == 0 ? whiteEngine : 1 - whiteEngine];
            sendLine(mover, referee.positionLine());
            std::ostringstream go;
            go << "go wtime " << clockMs[0] << " btime " << clockMs[1] << " winc " << IncrementMs << " binc "
               << IncrementMs;
            const auto sent = Clock::now();
            sendLine(mover, go.str());
            bool found = false;
            const auto lines = waitFor(mover, "bestmove", clockMs[side] + 2000, &found);
            const int used = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
            ASSERT_TRUE(found) << "game " << game << ": no bestmove after " << referee.positionLine();
            clockMs[side] -= used;
            ASSERT_GE(clockMs[side], 0) << "game " << game << ": lost on time after " << referee.positionLine();
            if (clockMs[side] < lowestClock) lowestClock = clockMs[side];
            clockMs[side] += IncrementMs;
            const std::string move = bestmoveOf(lines);
            ASSERT_TRUE(referee.play(move)) << "game " << game << ": illegal move " << move << " after "
                                            << referee.positionLine();
        }
        decided += end == "checkmate";
        plies += static_cast<int>(referee.moves.size());
    }
    for (EngineProcess& e : engines) {
        sendLine(e, "quit");
        EXPECT_EQ(waitExit(e, 5000), 0);
    }
    std::printf("%d games, %d plies, %d ended by mate, lowest clock %d ms\n", Games, plies, decided, lowestClock);
}

}  // namespace
