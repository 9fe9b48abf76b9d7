// Weakened play: the strength options, the plan one search follows from them, and the
// choice among the best few root lines. None of it runs at full strength.
#pragma once

#include <cstdint>

#include "board/types.h"

// The weakest and the strongest UCI_Elo. The top is where the full-strength engine scores
// half against Stockfish 15.1's UCI_Elo at 10 s + 0.1 s, one thread each (bench/strength);
// UCI_Elo at the top plays at full strength. From ChainElo up the levels are measured against
// Stockfish's; below it, where Stockfish's scale ends, by a chain of matches between the levels
// themselves, each against one already measured (bench/strength_chain.sh).
constexpr int MinElo = 600;
constexpr int ChainElo = 1350;
constexpr int TopElo = 2125;
constexpr int FullSkill = 20;
// The most lines a weakened search compares.
constexpr int MaxStrengthLines = 8;

// Set by the shell between searches.
struct StrengthOptions {
    bool limit = false;     // "UCI_LimitStrength"
    int elo = MinElo;       // "UCI_Elo", read only with limit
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
