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
    Square castlingKing[2];
    CastlingRight castling[2][2];
    int turn;
    int enpassantSquare;
};

inline void takeSnapshot(BoardSnapshot& s) {
    std::memcpy(s.board, pos.board, sizeof s.board);
    std::memcpy(s.moved, pos.moved, sizeof s.moved);
    std::memcpy(s.castlingKing, pos.castlingKing, sizeof s.castlingKing);
    std::memcpy(s.castling, pos.castling, sizeof s.castling);
    s.turn = pos.turn;
    s.enpassantSquare = pos.enpassantSquare;
}

inline void restoreSnapshot(const BoardSnapshot& s) {
    std::memcpy(pos.board, s.board, sizeof s.board);
    std::memcpy(pos.moved, s.moved, sizeof s.moved);
    std::memcpy(pos.castlingKing, s.castlingKing, sizeof s.castlingKing);
    std::memcpy(pos.castling, s.castling, sizeof s.castling);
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
    // Each colour's castling squares become the other's, a row turned over: the occupancy bits
    // swap their bytes.
    auto flip = [](Square sq) { return sq == NoSquare ? NoSquare : sq ^ 0xF0; };
    for (int c = 0; c < 2; ++c) {
        pos.castlingKing[1 - c] = flip(s.castlingKing[c]);
        for (int side = 0; side < 2; ++side)
            pos.castling[1 - c][side] = {flip(s.castling[c][side].rook), __builtin_bswap64(s.castling[c][side].between)};
    }
    pos.turn = s.turn ^ (White | Black);
    pos.enpassantSquare = s.enpassantSquare ? s.enpassantSquare ^ 0xF0 : 0;
    rebuildPosition(pos);
}
