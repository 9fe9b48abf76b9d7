// The start position and the rebuild of everything derived from the board.
#include "board/position.h"

void setStartPosition(Position& pos) {
    for (int s = 0; s < 256; s++) {
        pos.moved[s] = 0;
        pos.board[s] = onBoard[s] ? Empty : Guard;
    }
    constexpr int backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int f = 0; f < 8; f++) {
        pos.board[A1 + f] = pieceCode(White, backRank[f]);
        pos.board[A2 + f] = pieceCode(White, Pawn);
        pos.board[A7 + f] = pieceCode(Black, Pawn);
        pos.board[A8 + f] = pieceCode(Black, backRank[f]);
    }
    pos.enpassantSquare = 0;
    pos.rule50moves = 0;
    pos.captureSquare = 0;
    pos.keys = 0;
    pos.fullMove = 1;
    pos.turn = White;
}

void rebuildPosition(Position& pos) {
    pos.pawnKey = 0;
    pos.pieceKey = pos.turn == White ? sideKey : 0;
    pos.materialKey = 0;
    pos.occupied = 0;
    for (PieceList& pl : pos.lists) {
        pl.pieceCount = 0;
        for (SquareList& l : pl.list) l.count = 0;
        for (int& f : pl.pawnFiles) f = 0;
        for (int& a : pl.pawnAttacks) a = 0;
    }
    for (int s = 0; s < 256; s++) {
        if (!onBoard[s]) continue;
        int code = pos.board[s];
        if (code == Empty) continue;
        // Whatever stands on the square stops a line, as the board itself would.
        pos.occupied |= squareBit(s);
        // Only the twelve piece codes are counted; anything else on a real square is ignored.
        int type = codeType(code);
        if (code < 9 || code > 22 || type == NoType || type > King) continue;
        Colour c = (code & White) ? White : Black;
        PieceList& pl = pos.lists[colourIndex(c)];
        if (type == King) {
            pos.pieceKey ^= squareKeys[code][s];
            pl.king = s;
            continue;
        }
        SquareList& l = pl.list[type];
        // A list holds 16 men; a board with more of one kind would overrun it.
        if (l.count >= 16) continue;
        pos.materialKey ^= materialKeys[code][l.count];
        pl.slot[s] = l.count;
        l.square[l.count++] = s;
        if (type == Pawn) {
            pos.pawnKey ^= squareKeys[code][s];
            pl.pawnFiles[squareFile[s]] += rankBit[s];
            int up = c == White ? 16 : -16;
            pl.pawnAttacks[s + up - 1] += 1;
            pl.pawnAttacks[s + up + 1] += 1;
        } else {
            pos.pieceKey ^= squareKeys[code][s];
            pl.pieceCount += 1;
        }
    }
}
