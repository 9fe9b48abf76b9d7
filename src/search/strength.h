// Weakened play: the strength options, the plan one search follows from them, and the
// choice among the best few root lines. None of it runs at full strength.
#pragma once

#include <cstdint>

#include "board/types.h"

struct SearchShared;
struct Worker;
struct RootMoves;

// The weakest and the strongest UCI_Elo. The top is where the full-strength engine scores
// half against Stockfish 15.1's UCI_Elo at 10 s + 0.1 s, one thread each (bench/strength);
// UCI_Elo at the top plays at full strength. From ChainElo up the levels are measured against
// Stockfish's; below it, where Stockfish's scale ends, by a chain of matches between the levels
// themselves, each against one already measured (bench/strength_chain.sh).
constexpr int MinElo = 600;
constexpr int ChainElo = 1350;
constexpr int TopElo = 2125;
// UCI_Elo's default: the lowest level of before the scale reached below Stockfish's, so that a
// GUI that only switches UCI_LimitStrength on gets the level it got then.
constexpr int DefaultElo = ChainElo;
constexpr int FullSkill = 20;
// The most lines a weakened search compares.
constexpr int MaxStrengthLines = 8;

// Set by the shell between searches.
struct StrengthOptions {
    bool limit = false;     // "UCI_LimitStrength"
    int elo = DefaultElo;   // "UCI_Elo", read only with limit
    int skill = FullSkill;  // "Skill Level", 0..20
    int seed = 0;           // "Strength Seed": 0, a new seed for each game from the clock
};

// What a weakened search does differently; inactive at full strength.
struct StrengthPlan {
    bool active = false;
    uint64_t nodes = 0;    // node budget of a move
    int maxDepth = 0;      // iterations at most
    int lines = 1;         // root lines compared
    int temperature = 0;   // internal score units: a line this much worse is e times less likely
    int maxLoss = 0;       // lines further below the best are never chosen
    int thinkShare = 100;  // per cent of the soft time a clock move takes at least
};

// The Elo the options ask for: UCI_Elo when strength is limited, else the Skill Level's
// share of the range; TopElo means full strength.
int strengthElo(const StrengthOptions& o);
StrengthPlan strengthPlan(const StrengthOptions& o);

// The random pick of a weakened move among lines (count >= 1) sorted best first, drawn
// from the state rng: returns the index of the chosen line. lastCapture is the square of the
// capture that the last move made, 0 when it took nothing.
int pickLine(const StrengthPlan& plan, const Move* moves, const int* scores, int count, int lastCapture,
             uint64_t& rng);
// One draw of splitmix64: every random choice of the weakened search comes from it.
uint64_t nextRandom(uint64_t& state);

// What one search does about strength, decided once by the limits (settleLimits): the plan
// of the options, and within the request's limits the plan's fewer nodes, fewer iterations,
// more lines and the least think time of a clock move.
void planStrength(SearchShared& shared);
// After an iteration of a weakened search: its lines, best first (lines of them), to choose from.
void keepChoice(Worker& w, int it, const RootMoves& list, int lines);
// The weakened move: drawn among the lines of the last finished iteration, from the game's
// seed and the position, so that the same game, position and node count give the same move.
void chooseWeakenedMove(Worker& w);
// A weakened clock search that met its budget early waits for its least think time, reading
// the input meanwhile, so that its answers do not come at once; "stop", "quit" or the end of
// the input end the wait at once.
void waitForThinkTime(SearchShared& shared);
