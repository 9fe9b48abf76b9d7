// Shared set-up of the evaluation tests: tables, caches, positions and the colour mirror.
#pragma once

#include <cstring>

#include "board/position.h"
#include "eval/eval.h"
#include "support/test_position.h"

// Tables, mirrored evaluation tables and the two caches, once per process.
inline void ensureEval() {
    static bool done = false;
    if (done) return;
    ensureTables();
    initEvalTables();
    allocateEvalCaches(mainWorker().caches);
    done = true;
}

inline bool setEvalPosition(const char* fen) {
    ensureEval();
    return setTestPosition(fen);
}

inline int fullEval() { return evaluate(pos, mainWorker().caches, -Infinity, Infinity); }

// The board fields a position is rebuilt from.
struct BoardSnapshot {
    int board[256];
    int moved[256];
    int turn;
    int enpassantSquare;
};

inline void takeSnapshot(BoardSnapshot& s) {
    std::memcpy(s.board, pos.board, sizeof s.board);
    std::memcpy(s.moved, pos.moved, sizeof s.moved);
    s.turn = pos.turn;
    s.enpassantSquare = pos.enpassantSquare;
}

inline void restoreSnapshot(const BoardSnapshot& s) {
    std::memcpy(pos.board, s.board, sizeof s.board);
    std::memcpy(pos.moved, s.moved, sizeof s.moved);
    pos.turn = s.turn;
    pos.enpassantSquare = s.enpassantSquare;
    rebuildPosition(pos);
}

// Turns the board over and exchanges the colours: side to move, castling counters and the
// en-passant square follow.
inline void setMirrored(const BoardSnapshot& s) {
    for (int sq = 0; sq < 256; ++sq) {
        const int code = s.board[sq ^ 0xF0];
        pos.board[sq] = (code & (White | Black)) ? code ^ (White | Black) : code;
        pos.moved[sq] = s.moved[sq ^ 0xF0];
    }
    pos.turn = s.turn ^ (White | Black);
    pos.enpassantSquare = s.enpassantSquare ? s.enpassantSquare ^ 0xF0 : 0;
    rebuildPosition(pos);
}
