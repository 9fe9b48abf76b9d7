// Set-up shared by the search tests: tables, evaluation caches, a small hash table, and a
// search state that never polls the input (the test process's input is not a protocol stream).
#pragma once

#include <climits>

#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"
#include "shell/io.h"
#include "support/test_position.h"

inline void prepareEngine() {
    static bool done = false;
    if (!done) {
        ensureTables();
        initEvalTables();
        allocateEvalCaches(evalCaches);
        transAllocate(16);
        done = true;
    }
}

// A fresh search from the current position: empty table, history and counters.
inline void freshSearch() {
    prepareEngine();
    transClear();
    clearHistory();
    resetSearchState();
    searchState.pollCountdown = INT_MAX;
}

inline bool setSearchPosition(const char* fen) {
    prepareEngine();
    const bool ok = setTestPosition(fen);
    freshSearch();
    return ok;
}

// The side to move's search or quiescence from the current position.
inline int searchHere(int depth, int ply, int inCheck, int alpha, int beta, int nodeType, Move* best = nullptr) {
    Move m = NoMove;
    const int s = pos.turn == White ? search<White>(depth, ply, inCheck, alpha, beta, nodeType, m)
                                    : search<Black>(depth, ply, inCheck, alpha, beta, nodeType, m);
    if (best) *best = m;
    return s;
}
inline int quiesceHere(int ply, int inCheck, int alpha, int beta) {
    return pos.turn == White ? quiesce<White>(0, ply, inCheck, alpha, beta)
                             : quiesce<Black>(0, ply, inCheck, alpha, beta);
}
inline int sideInCheck() {
    return pos.turn == White ? attackedByBlack(pos, listOf(pos, White).king) : attackedByWhite(pos, listOf(pos, Black).king);
}
