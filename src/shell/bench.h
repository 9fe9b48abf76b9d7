// "bench": the signature search over fixed positions.
#pragma once

#include <cstdint>

#include "shell/tokenize.h"  // Tokens

struct Engine;

// The bench: positions searched to a fixed depth, one after the other, each from a new game.
struct BenchCase {
    const char* fen;
    int depth;
};
constexpr int BenchHashMB = 16;
int benchCaseCount();
const BenchCase& benchCase(int i);
// One position's search; its node count (the Position is the case's afterwards).
uint64_t benchSearch(Engine& e, const BenchCase& c);

// The whole bench: each position's line, then the node total and its rate.
void benchCommand(Engine& e, int n, Tokens tokens);
