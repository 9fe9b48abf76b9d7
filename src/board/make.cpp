// Make and unmake: every derived field is updated from the squares of the move alone.
#include "board/make.h"


namespace {

// The last entry fills the hole, so removal is O(1); the list order changes.
inline void listRemove(PieceList& pl, SquareList& l, int s) {
    int i = pl.slot[s];
    int last = l.square[--l.count];
    l.square[i] = last;
    pl.slot[last] = i;
}

inline void listAppend(PieceList& pl, SquareList& l, int s) {
    pl.slot[s] = l.count;
    l.square[l.count++] = s;
}

// A moving man keeps its place in its list.
inline void listMove(PieceList& pl, SquareList& l, int from, int to) {
    int i = pl.slot[from];
    pl.slot[to] = i;
    l.square[i] = to;
}

template <Colour Us> struct Castling {
    static constexpr int Rank = Us == White ? 0 : 112;  // rank 8 is 7 rows above rank 1
    static constexpr int ShortTo = G1 + Rank, ShortRookFrom = H1 + Rank, ShortRookTo = F1 + Rank;
    static constexpr int LongTo = C1 + Rank, LongRookFrom = A1 + Rank, LongRookTo = D1 + Rank;
};

template <Colour Us> inline void castlingRookSquares(int kingTo, int& rookFrom, int& rookTo) {
    using C = Castling<Us>;
    if (kingTo == C::ShortTo) {
        rookFrom = C::ShortRookFrom;
        rookTo = C::ShortRookTo;
    } else {
        rookFrom = C::LongRookFrom;
        rookTo = C::LongRookTo;
    }
}

}  // namespace

template <Colour Us> void makeMove(UndoRecord& undo, Move m) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int OurPawn = pieceCode(Us, Pawn);
    constexpr int OurRook = pieceCode(Us, Rook);
    constexpr int OurKing = pieceCode(Us, King);
    constexpr int TheirPawn = pieceCode(Them, Pawn);

    PieceList& us = pos.lists[colourIndex(Us)];
    PieceList& them = pos.lists[colourIndex(Them)];
    const int to = moveTo(m);
    const int from = moveFrom(m);
    const int type = moveType(m);
    const int captured = moveCaptured(m);

    undo.enpassantSquare = pos.enpassantSquare;
    undo.rule50moves = pos.rule50moves;
    undo.captureSquare = pos.captureSquare;
    undo.pawnKey = pos.pawnKey;
    undo.pieceKey = pos.pieceKey;
    undo.materialKey = pos.materialKey;

    pos.rule50moves++;
    pos.keyHistory[pos.keys++] = pos.pieceKey ^ pos.pawnKey;
    pos.turn = Them;
    pos.enpassantSquare = 0;
    pos.captureSquare = 0;
    pos.board[from] = Empty;
    pos.pieceKey ^= sideKey;

    if (type == King) {
        pos.pieceKey ^= squareKeys[OurKing][from] ^ squareKeys[OurKing][to];
        if (m & MaskSpecial) {
            int rookFrom, rookTo;
            castlingRookSquares<Us>(to, rookFrom, rookTo);
            pos.pieceKey ^= squareKeys[OurRook][rookFrom] ^ squareKeys[OurRook][rookTo];
            pos.board[rookFrom] = Empty;
            pos.board[rookTo] = OurRook;
            listMove(us, us.list[Rook], rookFrom, rookTo);
        }
        us.king = to;
        pos.board[to] = OurKing;
        pos.moved[from]++;
    } else if (type == Pawn) {
        pos.pawnKey ^= squareKeys[OurPawn][from];
        us.pawnFiles[squareFile[from]] -= rankBit[from];
        us.pawnAttacks[from + Up - 1]--;
        us.pawnAttacks[from + Up + 1]--;
        pos.rule50moves = 0;
        if (int promotion = movePromotion(m)) {
            SquareList& pawns = us.list[Pawn];
            listRemove(us, pawns, from);
            pos.materialKey ^= materialKeys[OurPawn][pawns.count];
            pos.captureSquare = to;
            const int code = Us + promotion;
            SquareList& l = us.list[promotion];
            pos.pieceKey ^= squareKeys[code][to];
            pos.materialKey ^= materialKeys[code][l.count];
            listAppend(us, l, to);
            us.pieceCount++;
            pos.board[to] = code;
        } else {
            pos.pawnKey ^= squareKeys[OurPawn][to];
            listMove(us, us.list[Pawn], from, to);
            us.pawnFiles[squareFile[to]] += rankBit[to];
            us.pawnAttacks[to + Up - 1]++;
            us.pawnAttacks[to + Up + 1]++;
            if (to - from == 2 * Up) {
                // The square is only recorded (and keyed) when an enemy pawn can take on it.
                if (them.pawnAttacks[from + Up] >= 1) {
                    pos.enpassantSquare = from + Up;
                    pos.pieceKey ^= enpassantKeys[from + Up];
                }
            } else if (m & MaskSpecial) {
                const int victim = to - Up;
                SquareList& theirPawns = them.list[Pawn];
                pos.captureSquare = to;
                pos.board[victim] = Empty;
                listRemove(them, theirPawns, victim);
                them.pawnFiles[squareFile[victim]] -= rankBit[victim];
                them.pawnAttacks[victim - Up - 1]--;
                them.pawnAttacks[victim - Up + 1]--;
                pos.pawnKey ^= squareKeys[TheirPawn][victim];
                pos.materialKey ^= materialKeys[TheirPawn][theirPawns.count];
            }
            pos.board[to] = OurPawn;
        }
    } else {
        const int code = Us + type;
        pos.pieceKey ^= squareKeys[code][from] ^ squareKeys[code][to];
        listMove(us, us.list[type], from, to);
        pos.board[to] = code;
        if (type == Rook) pos.moved[from]++;
    }

    // En passant carries the victim's code too but took it above; castling never captures.
    if (captured && !(m & MaskSpecial)) {
        const int capturedType = codeType(captured);
        SquareList& l = them.list[capturedType];
        listRemove(them, l, to);
        pos.materialKey ^= materialKeys[captured][l.count];
        if (capturedType == Pawn) {
            pos.pawnKey ^= squareKeys[captured][to];
            them.pawnFiles[squareFile[to]] -= rankBit[to];
            them.pawnAttacks[to - Up - 1]--;
            them.pawnAttacks[to - Up + 1]--;
        } else {
            pos.pieceKey ^= squareKeys[captured][to];
            them.pieceCount--;
            if (capturedType == Rook) pos.moved[to]++;
        }
        pos.rule50moves = 0;
        pos.captureSquare = to;
    }
}

template <Colour Us> void unmakeMove(const UndoRecord& undo, Move m) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int OurPawn = pieceCode(Us, Pawn);
    constexpr int OurRook = pieceCode(Us, Rook);
    constexpr int OurKing = pieceCode(Us, King);
    constexpr int TheirPawn = pieceCode(Them, Pawn);

    PieceList& us = pos.lists[colourIndex(Us)];
    PieceList& them = pos.lists[colourIndex(Them)];
    const int to = moveTo(m);
    const int from = moveFrom(m);
    const int type = moveType(m);
    const int captured = moveCaptured(m);

    pos.enpassantSquare = undo.enpassantSquare;
    pos.rule50moves = undo.rule50moves;
    pos.captureSquare = undo.captureSquare;
    pos.pawnKey = undo.pawnKey;
    pos.pieceKey = undo.pieceKey;
    pos.materialKey = undo.materialKey;
    pos.keys--;
    pos.turn = Us;
    pos.board[to] = Empty;

    if (type == King) {
        if (m & MaskSpecial) {
            int rookFrom, rookTo;
            castlingRookSquares<Us>(to, rookFrom, rookTo);
            pos.board[rookTo] = Empty;
            pos.board[rookFrom] = OurRook;
            listMove(us, us.list[Rook], rookTo, rookFrom);
        }
        us.king = from;
        pos.board[from] = OurKing;
        pos.moved[from]--;
    } else if (type == Pawn) {
        us.pawnFiles[squareFile[from]] += rankBit[from];
        us.pawnAttacks[from + Up - 1]++;
        us.pawnAttacks[from + Up + 1]++;
        if (int promotion = movePromotion(m)) {
            listAppend(us, us.list[Pawn], from);
            listRemove(us, us.list[promotion], to);
            us.pieceCount--;
        } else {
            listMove(us, us.list[Pawn], to, from);
            us.pawnFiles[squareFile[to]] -= rankBit[to];
            us.pawnAttacks[to + Up - 1]--;
            us.pawnAttacks[to + Up + 1]--;
            if (m & MaskSpecial) {
                const int victim = to - Up;
                listAppend(them, them.list[Pawn], victim);
                pos.board[victim] = TheirPawn;
                them.pawnFiles[squareFile[victim]] += rankBit[victim];
                them.pawnAttacks[victim - Up - 1]++;
                them.pawnAttacks[victim - Up + 1]++;
            }
        }
        pos.board[from] = OurPawn;
    } else {
        listMove(us, us.list[type], to, from);
        pos.board[from] = Us + type;
        if (type == Rook) pos.moved[from]--;
    }

    if (captured && !(m & MaskSpecial)) {
        const int capturedType = codeType(captured);
        listAppend(them, them.list[capturedType], to);
        pos.board[to] = captured;
        if (capturedType == Pawn) {
            them.pawnFiles[squareFile[to]] += rankBit[to];
            them.pawnAttacks[to - Up - 1]++;
            them.pawnAttacks[to - Up + 1]++;
        } else {
            them.pieceCount++;
            if (capturedType == Rook) pos.moved[to]--;
        }
    }
}

template void makeMove<White>(UndoRecord&, Move);
template void makeMove<Black>(UndoRecord&, Move);
template void unmakeMove<White>(const UndoRecord&, Move);
template void unmakeMove<Black>(const UndoRecord&, Move);
