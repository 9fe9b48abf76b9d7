// Self-play: two engine processes play short games under a small referee built on the
// engine's own rules (move generator, fifty-move and repetition test, dead-draw material).
// Every move must be legal, no side may run out of time, and both engines must end cleanly.
// Each referee keeps its own position, so games with their own engines run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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
    Position position;
    std::vector<std::string> moves;
    int maxPlies;
    std::string startFen;  // empty: the start position of chess
    int castlings = 0;

    explicit Referee(int plies = MaxPlies) : maxPlies(plies) {
        position.chess960 = false;
        setStartPosition(position);
        rebuildPosition(position);
    }
    // A Chess960 game from its start position.
    Referee(int plies, const std::string& chess960Fen) : maxPlies(plies), startFen(chess960Fen) {
        position.chess960 = true;
        EXPECT_EQ(parseFen(position, chess960Fen), 1) << chess960Fen;
    }

    // The legal moves of the side to move (the generator makes and unmakes them on position).
    int legal(Move* list) {
        return position.turn == White ? generateRootMoves<White>(position, list)
                                      : generateRootMoves<Black>(position, list);
    }
    // Plays the move named by text; false if it is not a legal move here.
    bool play(const std::string& text) {
        Move list[MaxMoves];
        const int n = legal(list);
        for (int i = 0; i < n; ++i) {
            char t[6];
            moveText(position, list[i], t);
            if (text == t) {
                castlings += moveType(list[i]) == King && moveSpecial(list[i]);
                UndoRecord undo;  // never unmade: the game goes on from here
                position.turn == White ? makeMove<White>(position, undo, list[i])
                                       : makeMove<Black>(position, undo, list[i]);
                moves.push_back(text);
                return true;
            }
        }
        return false;
    }
    // "" while the game goes on, else why it ended.
    std::string result() {
        Move list[MaxMoves];
        if (legal(list) == 0) {
            const int inCheck = position.turn == White ? attackedByBlack(position, listOf(position, White).king)
                                                       : attackedByWhite(position, listOf(position, Black).king);
            return inCheck ? "checkmate" : "stalemate";
        }
        if (isDraw(position)) return "fifty moves or repetition";
        if (listOf(position, White).pieceCount <= 2 && listOf(position, Black).pieceCount <= 2 &&
            winner(position) == 0)
            return "dead draw";
        if (static_cast<int>(moves.size()) >= maxPlies) return "adjudicated";
        return "";
    }
    std::string positionLine() const {
        std::string line = startFen.empty() ? "position startpos" : "position fen " + startFen;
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
            const int side = referee.position.turn == White ? 0 : 1;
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

// The games below run four at a time, each on its own thread with its own pair of engines,
// so that a test takes about one game's time.
constexpr int ParallelGames = 4;
constexpr int ShortGamePlies = 120;  // adjudicated as a draw beyond this
constexpr int OnlyIncrementMs = 100;
constexpr int MoveTimeMs = 200;
// Both pipe hops and the waking of the test thread; the engine itself keeps its Move
// Overhead (10 ms) back from the movetime for them.
constexpr int PipeAllowanceMs = 30;

// Nodes: engines of two threads each at a node limit, so that the games' outcome, not their
// timing, is what counts.
enum class TimeControl { IncrementOnly, FixedMoveTime, Nodes };
constexpr int NodesPerMove = 3000;

struct GameSummary {
    int plies = 0;
    std::string end = "not finished";
    int lowestClock = INT_MAX;  // increment games: the mover's clock once its move is in
    int slowestMove = 0;        // ms from sending "go" to reading "bestmove"
    int lowestDepth = INT_MAX;  // closing info line, positions with more than one legal move
    int castlings = 0;
};

// D of the "info depth D seldepth ..." line just before the bestmove line, or -1.
int closingDepth(const std::vector<std::string>& lines) {
    if (lines.size() < 2) return -1;
    std::istringstream in(lines[lines.size() - 2]);
    std::string info, depthWord, seldepthWord;
    int depth = -1;
    if (!(in >> info >> depthWord >> depth >> seldepthWord)) return -1;
    return info == "info" && depthWord == "depth" && seldepthWord == "seldepth" ? depth : -1;
}

// Runs on a worker thread: failures are reported with EXPECT_* and ADD_FAILURE, naming the
// game and the ply, and end the game where going on would make no sense. A Chess960 game
// starts from its FEN (chess960Fen not null), a game of chess from four random plies.
void playGame(int game, TimeControl control, const char* chess960Fen, GameSummary& summary) {
    EngineProcess engines[2];
    for (EngineProcess& e : engines) {
        bool ready = startEngine(e) && sendLine(e, "uci");
        if (ready) waitFor(e, "uciok", 5000, &ready);
        if (!ready) {
            ADD_FAILURE() << "game " << game << ": an engine did not start";
            return;
        }
        if (control == TimeControl::Nodes) sendLine(e, "setoption name Threads value 2");
        if (chess960Fen) sendLine(e, "setoption name UCI_Chess960 value true");
    }
    Referee referee = chess960Fen ? Referee(ShortGamePlies, chess960Fen) : Referee(ShortGamePlies);
    // Four random legal plies from a seed of its own, so that the games differ.
    std::mt19937 random(20240612 + game);
    for (int i = 0; i < 4 && !chess960Fen; ++i) {
        Move list[MaxMoves];
        const int n = referee.legal(list);
        char t[6];
        moveText(list[random() % n], t);
        referee.play(t);
    }
    int clockMs[2] = {0, 0};  // [0] White, [1] Black
    const int whiteEngine = game % 2;
    std::string end;
    while ((end = referee.result()).empty()) {
        const std::string where = "game " + std::to_string(game) + ", ply " + std::to_string(referee.moves.size()) +
                                  " (" + referee.positionLine() + ")";
        Move list[MaxMoves];
        const int choices = referee.legal(list);
        const int side = referee.position.turn == White ? 0 : 1;
        EngineProcess& mover = engines[side == 0 ? whiteEngine : 1 - whiteEngine];
        std::ostringstream go;
        int waitMs = 2000;
        if (control == TimeControl::IncrementOnly) {
            clockMs[side] += OnlyIncrementMs;  // before the move, as clients do
            go << "go wtime " << clockMs[0] << " btime " << clockMs[1] << " winc " << OnlyIncrementMs << " binc "
               << OnlyIncrementMs;
            waitMs += clockMs[side];
        } else if (control == TimeControl::FixedMoveTime) {
            go << "go movetime " << MoveTimeMs;
            waitMs += MoveTimeMs;
        } else {
            go << "go nodes " << NodesPerMove;
            waitMs = 60000;  // sanitizer builds are slow
        }
        sendLine(mover, referee.positionLine());
        const auto sent = Clock::now();
        sendLine(mover, go.str());
        bool found = false;
        const auto lines = waitFor(mover, "bestmove", waitMs, &found);
        const int used = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        if (!found) {
            ADD_FAILURE() << where << ": no bestmove within " << waitMs << " ms";
            return;
        }
        summary.slowestMove = std::max(summary.slowestMove, used);
        if (control == TimeControl::IncrementOnly) {
            clockMs[side] -= used;
            summary.lowestClock = std::min(summary.lowestClock, clockMs[side]);
            if (clockMs[side] < 0) {
                ADD_FAILURE() << where << ": lost on time, clock " << clockMs[side] << " ms after " << used
                              << " ms";
                return;
            }
            const int depth = closingDepth(lines);
            EXPECT_GE(depth, 0) << where << ": no closing info line before " << lines.back();
            if (choices > 1) {
                EXPECT_GE(depth, 2) << where << ": " << lines[lines.size() - 2];
                summary.lowestDepth = std::min(summary.lowestDepth, depth);
            }
        } else if (control == TimeControl::FixedMoveTime) {
            EXPECT_LE(used, MoveTimeMs + PipeAllowanceMs) << where << ": bestmove after " << used << " ms";
        }
        const std::string move = bestmoveOf(lines);
        if (!referee.play(move)) {
            ADD_FAILURE() << where << ": illegal move " << move;
            return;
        }
    }
    summary.plies = static_cast<int>(referee.moves.size());
    summary.end = end;
    summary.castlings = referee.castlings;
    for (EngineProcess& e : engines) {
        sendLine(e, "quit");
        EXPECT_EQ(waitExit(e, 5000), 0) << "game " << game << ": engine exit";
    }
}

// chess960Fens: one start position per game, or null for games of chess.
std::vector<GameSummary> playParallelGames(TimeControl control, const char* const* chess960Fens = nullptr) {
    ensureTables();  // once, before the threads: it is not safe to race
    std::vector<GameSummary> summaries(ParallelGames);
    std::vector<std::thread> threads;
    for (int game = 0; game < ParallelGames; ++game)
        threads.emplace_back(playGame, game, control, chess960Fens ? chess960Fens[game] : nullptr,
                             std::ref(summaries[game]));
    for (std::thread& t : threads) t.join();
    return summaries;
}

TEST(SelfPlay, IncrementOnlyGames) {
    const auto summaries = playParallelGames(TimeControl::IncrementOnly);
    for (size_t game = 0; game < summaries.size(); ++game) {
        const GameSummary& s = summaries[game];
        std::printf("game %zu: %d plies, %s, lowest clock %d ms, slowest move %d ms, lowest depth %d\n", game,
                    s.plies, s.end.c_str(), s.lowestClock, s.slowestMove, s.lowestDepth);
    }
}

// Chess960 at 0 s + 100 ms: castling from arrangements chess never has, played and read back.
TEST(SelfPlay, Chess960IncrementOnlyGames) {
    // Lines 1, 50, 100 and 150 of openings960.epd.
    const char* const openings[ParallelGames] = {
        "bbnrqkrn/pppppppp/8/8/8/8/PPPPPPPP/RBQNBKNR w HAgd - 0 1",
        "nbbrkrqn/pppppppp/8/8/8/8/PPPPPPPP/NRNQBKRB w GBfd - 0 1",
        "nrqkbnrb/pppppppp/8/8/8/8/PPPPPPPP/NRQKBNRB w GBgb - 0 1",
        "rkbbqnnr/pppppppp/8/8/8/8/PPPPPPPP/RKBBQNNR w HAha - 0 1",
    };
    const auto summaries = playParallelGames(TimeControl::IncrementOnly, openings);
    int castlings = 0;
    for (size_t game = 0; game < summaries.size(); ++game) {
        const GameSummary& s = summaries[game];
        std::printf("game %zu: %d plies, %s, %d castlings, lowest clock %d ms, slowest move %d ms\n", game, s.plies,
                    s.end.c_str(), s.castlings, s.lowestClock, s.slowestMove);
        castlings += s.castlings;
    }
    EXPECT_GT(castlings, 0) << "no game castled, so no castling text was read back";
}

TEST(SelfPlay, FixedMoveTimeGames) {
    const auto summaries = playParallelGames(TimeControl::FixedMoveTime);
    for (size_t game = 0; game < summaries.size(); ++game) {
        const GameSummary& s = summaries[game];
        std::printf("game %zu: %d plies, %s, slowest move %d ms\n", game, s.plies, s.end.c_str(), s.slowestMove);
    }
}

TEST(SelfPlay, ParallelGamesOfTwoThreadEnginesAtANodeLimit) {
    const auto summaries = playParallelGames(TimeControl::Nodes);
    for (size_t game = 0; game < summaries.size(); ++game)
        EXPECT_NE(summaries[game].end, "not finished") << "game " << game;
}

}  // namespace
