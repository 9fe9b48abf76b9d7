// Playing a move on the Position and taking it back, keeping every derived field current.
#pragma once

#include "board/position.h"

// Keys false leaves the keys and the key history as they were, for walks that never read them
// (the leaf counter); unmake a move with the Keys it was made with.
template <Colour Us, bool Keys = true> void makeMove(Position& pos, UndoRecord& undo, Move m);
template <Colour Us, bool Keys = true> void unmakeMove(Position& pos, const UndoRecord& undo, Move m);
// Plays a legal move of a game (position command) for good, compacting the key history when
// full, and counts the move number on.
void playGameMove(Position& pos, Move m);

// The position key after m, without making it, for fetching its table entry early: exact for
// every move but promotions, castling and double steps that record an en-passant square.
inline HashKey keyAfter(const Position& pos, Move m) {
    const int from = moveFrom(m), to = moveTo(m);
    const int code = pos.board[from];
    HashKey key = positionKey(pos) ^ sideKey ^ squareKeys[code][from] ^ squareKeys[code][to];
    if (const int captured = moveCaptured(m)) {
        // En passant takes beside the target square.
        const int victim = moveSpecial(m) && codeType(code) == Pawn ? to + (to > from ? -16 : 16) : to;
        key ^= squareKeys[captured][victim];
    }
    return key;
}
