// The start position and the rebuild of everything derived from the board.
#include "board/position.h"

void clearCastlingRights(Position& pos) {
    for (int& m : pos.moved) m = 1;
    for (int c = 0; c < 2; c++) {
        pos.castlingKing[c] = NoSquare;
        for (CastlingRight& right : pos.castling[c]) right = {NoSquare, 0};
    }
}

void grantCastlingRight(Position& pos, Colour c, CastlingSide side, Square king, Square rook) {
    const Square kingTo = side == ShortSide ? G1 : C1;
    const Square rookTo = side == ShortSide ? F1 : D1;
    // Every square the two men cross or land on, on their back rank.
    const int files[4] = {king & 15, rook & 15, kingTo & 15, rookTo & 15};
    int low = files[0], high = files[0];
    for (int f : files) low = f < low ? f : low, high = f > high ? f : high;
    uint64_t between = 0;
    for (int f = low; f <= high; f++) between |= squareBit((king & 0xF0) + f);
    between &= ~(squareBit(king) | squareBit(rook));
    pos.castlingKing[colourIndex(c)] = king;
    pos.castling[colourIndex(c)][side] = {rook, between};
    pos.moved[king] = 0;
    pos.moved[rook] = 0;
}

int dropChess960Rights(Position& pos) {
    int dropped = 0;
    for (int c = 0; c < 2; c++) {
        const Square home = c == 0 ? E1 : E8;
        for (int side = 0; side < 2; side++) {
            CastlingRight& right = pos.castling[c][side];
            const Square corner = (c == 0 ? A1 : A8) + (side == ShortSide ? 7 : 0);
            if (right.rook == NoSquare || (pos.castlingKing[c] == home && right.rook == corner)) continue;
            // A right already spent names nothing to play.
            if (pos.moved[pos.castlingKing[c]] == 0 && pos.moved[right.rook] == 0) ++dropped;
            right = {NoSquare, 0};
        }
        if (pos.castling[c][ShortSide].rook == NoSquare && pos.castling[c][LongSide].rook == NoSquare)
            pos.castlingKing[c] = NoSquare;
    }
    return dropped;
}

void setStartPosition(Position& pos) {
    for (int s = 0; s < 256; s++) pos.board[s] = onBoard[s] ? Empty : Guard;
    constexpr int backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int f = 0; f < 8; f++) {
        pos.board[A1 + f] = pieceCode(White, backRank[f]);
        pos.board[A2 + f] = pieceCode(White, Pawn);
        pos.board[A7 + f] = pieceCode(Black, Pawn);
        pos.board[A8 + f] = pieceCode(Black, backRank[f]);
    }
    clearCastlingRights(pos);
    grantCastlingRight(pos, White, ShortSide, E1, H1);
    grantCastlingRight(pos, White, LongSide, E1, A1);
    grantCastlingRight(pos, Black, ShortSide, E8, H8);
    grantCastlingRight(pos, Black, LongSide, E8, A8);
    // Every right names its squares, so no counter needs to stand for a missing one.
    for (int& m : pos.moved) m = 0;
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
