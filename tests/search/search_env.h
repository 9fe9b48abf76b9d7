// Set-up shared by the search tests: tables, evaluation caches, a small hash table, and a
// search state that never polls the input (the test process's input is not a protocol stream).
#pragma once

#include <climits>
#include <optional>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"
#include "shell/io.h"
#include "support/test_position.h"

inline void prepareEngine() { testEngine(); }

// A fresh search from the current position: empty table, history and counters.
inline void freshSearch() {
    prepareEngine();
    transClear(testTable());
    clearHistory(mainWorker().history);
    resetSearch(testShared());
    resetWorker(mainWorker());
    mainWorker().pollCountdown = INT_MAX;
}

inline bool setSearchPosition(const char* fen) {
    prepareEngine();
    const bool ok = setTestPosition(fen);
    freshSearch();
    return ok;
}

// The side to move's search or quiescence from the current position.
inline int searchHere(int depth, int ply, bool inCheck, int alpha, int beta, NodeType nodeType, Move* best = nullptr) {
    Move m = NoMove;
    const int s = pos.turn == White ? search<White>(mainWorker(), depth, ply, inCheck, alpha, beta, nodeType, m)
                                    : search<Black>(mainWorker(), depth, ply, inCheck, alpha, beta, nodeType, m);
    if (best) *best = m;
    return s;
}
inline int quiesceHere(int ply, bool inCheck, int alpha, int beta) {
    return pos.turn == White ? quiesce<White>(mainWorker(), 0, ply, inCheck, alpha, beta)
                             : quiesce<Black>(mainWorker(), 0, ply, inCheck, alpha, beta);
}
inline int sideInCheck() {
    return pos.turn == White ? attackedByBlack(pos, listOf(pos, White).king) : attackedByWhite(pos, listOf(pos, Black).king);
}

// Stores a reply for the position after each of the moves, starting from the current one.
template <Colour Us> void storeLine(const Move* line, int n) {
    if (n < 2) return;
    UndoRecord undo;
    makeMove<Us>(pos, undo, line[0]);
    transStore(testTable(), positionKey(pos), line[1], 4, 0, 0);
    storeLine<opposite(Us)>(line + 1, n - 1);
    unmakeMove<Us>(pos, undo, line[0]);
}

// From the start position, 36 plies without a repeated position: every pawn two single
// steps, file by file, then the four knights out.
inline std::vector<Move> longQuietLine() {
    std::vector<Move> line;
    for (int file = 0; file < 8; ++file) {
        line.push_back(makeMoveWord(A3 + file, A2 + file, Pawn));
        line.push_back(makeMoveWord(A6 + file, A7 + file, Pawn));
        line.push_back(makeMoveWord(A4 + file, A3 + file, Pawn));
        line.push_back(makeMoveWord(A5 + file, A6 + file, Pawn));
    }
    for (Move m : {makeMoveWord(F3, G1, Knight), makeMoveWord(F6, G8, Knight), makeMoveWord(C3, B1, Knight),
                   makeMoveWord(C6, B8, Knight)})
        line.push_back(m);
    return line;
}

// The current position's table entry, as a probe gives it.
inline std::optional<TransEntry> probed() {
    TransEntry e;
    if (!transProbe(testTable(), positionKey(pos), e)) return std::nullopt;
    return e;
}
