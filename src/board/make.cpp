// Make and unmake: every derived field is updated from the squares of the move alone.
#include "board/make.h"

#include <climits>
#include <cstring>

namespace {

// The keys change only when they are kept (see makeMove).
template <bool Keys> inline void flip(HashKey& key, HashKey change) {
    if constexpr (Keys) key ^= change;
}

// The last entry fills the hole, so removal is O(1); the list order changes.
inline void listRemove(PieceList& pl, SquareList& l, int s) {
    // slot gives the man's index in his list, so nothing is searched; s must be in l. Removing the
    // first of three men {a, b, c} leaves {c, b}. When s is itself the last man, the two writes
    // only put back what was there.
    int i = pl.slot[s];
    int last = l.square[--l.count];
    l.square[i] = last;
    pl.slot[last] = i;
}

// Appending does not undo listRemove's order: a man taken from the front of a list comes back at
// its end.
inline void listAppend(PieceList& pl, SquareList& l, int s) {
    pl.slot[s] = l.count;
    l.square[l.count++] = s;
}

// A moving man keeps its place in its list.
inline void listMove(PieceList& pl, SquareList& l, int from, int to) {
    // Also right when from equals to, as for a castling rook that stays put. slot[from] keeps its
    // old value, so a slot means something only while a man of this colour stands on the square.
    int i = pl.slot[from];
    pl.slot[to] = i;
    l.square[i] = to;
}

template <Colour Us> inline void castlingRookSquares(const Position& pos, Move m, int& rookFrom, int& rookTo) {
    // The rook's start comes from the position, not from a fixed corner, and its target depends on
    // the side alone. makeMove and unmakeMove both ask here, so the undo record need not hold
    // either square.
    const CastlingSide side = castlingSide(m);
    rookFrom = pos.castling[colourIndex(Us)][side].rook;
    rookTo = relative<Us>(side == ShortSide ? F1 : D1);
}

// A pawn whose forward step is Up arrives on or leaves s: its file bit and the two squares
// it attacks. Piece lists and keys are the caller's.
template <int Up> inline void pawnArrives(PieceList& pl, int s) {
    // Adding works like setting the bit because a square holds one pawn at most; a second arrival
    // without a departure would carry into another rank's bit. The attack counts need no edge
    // test: a pawn on an edge file also counts a square just off the board.
    pl.pawnFiles[squareFile[s]] += rankBit[s];
    pl.pawnAttacks[s + Up - 1]++;
    pl.pawnAttacks[s + Up + 1]++;
}
template <int Up> inline void pawnLeaves(PieceList& pl, int s) {
    pl.pawnFiles[squareFile[s]] -= rankBit[s];
    pl.pawnAttacks[s + Up - 1]--;
    pl.pawnAttacks[s + Up + 1]--;
}

}  // namespace

// Plays m for Us without asking whether the king is left attacked; callers test that afterwards.
// The undo record takes the fields that m cannot give back, while lists, board and counters are
// later reversed from m itself. It must therefore be filled before the first change below.
template <Colour Us, bool Keys> void makeMove(Position& pos, UndoRecord& undo, Move m) {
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
    if constexpr (Keys) {
        undo.pawnKey = pos.pawnKey;
        undo.pieceKey = pos.pieceKey;
        undo.materialKey = pos.materialKey;
        // The history receives the key of the position being left, not of the one reached. There
        // is no bound test here, so the caller must leave room for one more entry.
        pos.keyHistory[pos.keys++] = pos.pieceKey ^ pos.pawnKey;
    }
    undo.occupied = pos.occupied;

    // Every move leaves its square and occupies its target; castling and en passant add below.
    pos.occupied = (pos.occupied & ~squareBit(from)) | squareBit(to);
    // Counted up for every move, then set back to 0 below by a pawn move or a capture.
    pos.rule50moves++;
    pos.turn = Them;
    pos.enpassantSquare = 0;
    pos.captureSquare = 0;
    pos.board[from] = Empty;
    flip<Keys>(pos.pieceKey, sideKey);

    if (type == King) {
        flip<Keys>(pos.pieceKey, squareKeys[OurKing][from] ^ squareKeys[OurKing][to]);
        if (m & MaskSpecial) {
            int rookFrom, rookTo;
            castlingRookSquares<Us>(pos, m, rookFrom, rookTo);
            flip<Keys>(pos.pieceKey, squareKeys[OurRook][rookFrom] ^ squareKeys[OurRook][rookTo]);
            // In Chess960 the king may land on the rook's square, the rook on the king's, and
            // either may stay where it is.
            pos.occupied = (undo.occupied & ~(squareBit(from) | squareBit(rookFrom))) | squareBit(to) | squareBit(rookTo);
            // Both start squares are emptied before either man is set down. With the king landing
            // on the rook's square, clearing later would wipe out the king.
            pos.board[rookFrom] = Empty;
            pos.board[rookTo] = OurRook;
            listMove(us, us.list[Rook], rookFrom, rookTo);
        }
        us.king = to;
        pos.board[to] = OurKing;
        // A count rather than a flag, so that unmakeMove can take back exactly one. A king that
        // steps out and returns leaves his home square at 1, and the generator offers castling
        // only at 0.
        pos.moved[from]++;
    } else if (type == Pawn) {
        // Only the departure is keyed here: a promoting pawn never enters the pawn key on its
        // target square.
        flip<Keys>(pos.pawnKey, squareKeys[OurPawn][from]);
        pawnLeaves<Up>(us, from);
        pos.rule50moves = 0;
        if (int promotion = movePromotion(m)) {
            SquareList& pawns = us.list[Pawn];
            listRemove(us, pawns, from);
            // The count is read after the removal but, for the new man below, before the append,
            // so both name the entry of the highest-numbered man. Going from 8 pawns to 7 flips
            // entry 7; going from 1 queen to 2 flips entry 1.
            flip<Keys>(pos.materialKey, materialKeys[OurPawn][pawns.count]);
            pos.captureSquare = to;
            const int code = Us + promotion;
            SquareList& l = us.list[promotion];
            flip<Keys>(pos.pieceKey, squareKeys[code][to]);
            flip<Keys>(pos.materialKey, materialKeys[code][l.count]);
            listAppend(us, l, to);
            // pieceCount leaves pawns out, so a promotion raises it and the capture of a pawn does
            // not lower it.
            us.pieceCount++;
            pos.board[to] = code;
        } else {
            flip<Keys>(pos.pawnKey, squareKeys[OurPawn][to]);
            listMove(us, us.list[Pawn], from, to);
            pawnArrives<Up>(us, to);
            if (to - from == 2 * Up) {
                // The square is only recorded (and keyed) when an enemy pawn can take on it.
                if (them.pawnAttacks[from + Up] >= 1) {
                    // The square the pawn passed over, one step ahead of its start.
                    pos.enpassantSquare = from + Up;
                    flip<Keys>(pos.pieceKey, enpassantKeys[from + Up]);
                }
            } else if (m & MaskSpecial) {
                // The victim stands one step short of the target, which was empty. The general
                // update of occupied above did not touch his square, so his bit is cleared
                // separately.
                const int victim = to - Up;
                SquareList& theirPawns = them.list[Pawn];
                pos.captureSquare = to;
                pos.board[victim] = Empty;
                pos.occupied ^= squareBit(victim);
                listRemove(them, theirPawns, victim);
                // Enemy pawns step the other way; with Up instead of -Up the wrong attack counts
                // would drop.
                pawnLeaves<-Up>(them, victim);
                flip<Keys>(pos.pawnKey, squareKeys[TheirPawn][victim]);
                flip<Keys>(pos.materialKey, materialKeys[TheirPawn][theirPawns.count]);
            }
            pos.board[to] = OurPawn;
        }
    } else {
        const int code = Us + type;
        flip<Keys>(pos.pieceKey, squareKeys[code][from] ^ squareKeys[code][to]);
        listMove(us, us.list[type], from, to);
        pos.board[to] = code;
        if (type == Rook) pos.moved[from]++;
    }

    // En passant carries the victim's code too but took it above; castling never captures.
    if (captured && !(m & MaskSpecial)) {
        // The type comes from the move, since board[to] already holds our man. Each side has its
        // own slots, so our arrival on this square has not overwritten the victim's index.
        // occupied needs no change: the square is filled before and after.
        const int capturedType = codeType(captured);
        SquareList& l = them.list[capturedType];
        listRemove(them, l, to);
        flip<Keys>(pos.materialKey, materialKeys[captured][l.count]);
        if (capturedType == Pawn) {
            flip<Keys>(pos.pawnKey, squareKeys[captured][to]);
            pawnLeaves<-Up>(them, to);
        } else {
            flip<Keys>(pos.pieceKey, squareKeys[captured][to]);
            them.pieceCount--;
            // A captured rook is counted on its square as if it had moved away.
            if (capturedType == Rook) pos.moved[to]++;
        }
        pos.rule50moves = 0;
        pos.captureSquare = to;
    }
}

// Takes back the latest move still standing, given the same m and the record makeMove filled. The
// same men return to the lists, but a captured man or a promoted pawn goes to the end: knights
// {b1, g1} become {g1, b1} once a capture on b1 is undone. Do not make and unmake captures while
// walking the victim's list.
template <Colour Us, bool Keys> void unmakeMove(Position& pos, const UndoRecord& undo, Move m) {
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
    if constexpr (Keys) {
        pos.pawnKey = undo.pawnKey;
        pos.pieceKey = undo.pieceKey;
        pos.materialKey = undo.materialKey;
        // Only the index steps back; the next makeMove overwrites the entry.
        pos.keys--;
    }
    // Restored whole, which covers castling and en passant too, so no branch below touches it.
    pos.occupied = undo.occupied;
    pos.turn = Us;
    // Cleared before any man is put back, because in castling the target may be the start square
    // of the king or the rook.
    pos.board[to] = Empty;

    if (type == King) {
        if (m & MaskSpecial) {
            int rookFrom, rookTo;
            castlingRookSquares<Us>(pos, m, rookFrom, rookTo);
            pos.board[rookTo] = Empty;
            pos.board[rookFrom] = OurRook;
            listMove(us, us.list[Rook], rookTo, rookFrom);
        }
        us.king = from;
        pos.board[from] = OurKing;
        pos.moved[from]--;
    } else if (type == Pawn) {
        pawnArrives<Up>(us, from);
        if (int promotion = movePromotion(m)) {
            listAppend(us, us.list[Pawn], from);
            // The promoted man need not be the last of his list, as captures undone deeper down
            // may have reordered it; slot finds him anyway.
            listRemove(us, us.list[promotion], to);
            us.pieceCount--;
        } else {
            listMove(us, us.list[Pawn], to, from);
            // Not done for a promotion, whose pawn was never counted on the target square.
            pawnLeaves<Up>(us, to);
            if (m & MaskSpecial) {
                const int victim = to - Up;
                listAppend(them, them.list[Pawn], victim);
                pos.board[victim] = TheirPawn;
                pawnArrives<-Up>(them, victim);
            }
        }
        pos.board[from] = OurPawn;
    } else {
        listMove(us, us.list[type], to, from);
        pos.board[from] = Us + type;
        if (type == Rook) pos.moved[from]--;
    }

    // Without the special-move test an en-passant victim would be put back twice, the second time
    // on the target square.
    if (captured && !(m & MaskSpecial)) {
        const int capturedType = codeType(captured);
        listAppend(them, them.list[capturedType], to);
        pos.board[to] = captured;
        if (capturedType == Pawn) {
            pawnArrives<-Up>(them, to);
        } else {
            them.pieceCount++;
            if (capturedType == Rook) pos.moved[to]--;
        }
    }
}

// The template bodies live in this source file, so other files can link only against the colour
// and key combinations listed here.
template void makeMove<White, true>(Position&, UndoRecord&, Move);
template void makeMove<Black, true>(Position&, UndoRecord&, Move);
template void unmakeMove<White, true>(Position&, const UndoRecord&, Move);
template void unmakeMove<Black, true>(Position&, const UndoRecord&, Move);
template void makeMove<White, false>(Position&, UndoRecord&, Move);
template void makeMove<Black, false>(Position&, UndoRecord&, Move);
template void unmakeMove<White, false>(Position&, const UndoRecord&, Move);
template void unmakeMove<Black, false>(Position&, const UndoRecord&, Move);

void playGameMove(Position& pos, Move m) {
    // Tested before the move is made, since makeMove passes the turn on. The number rises after
    // Black's move and stops at INT_MAX instead of overflowing.
    if (pos.turn == Black && pos.fullMove < INT_MAX) ++pos.fullMove;
    if (pos.keys >= KeyHistoryGame) {
        // The repetition test never looks further back than rule50moves plies, and not at all
        // from 100 on, so the last 100 keys are all it can still reach.
        constexpr int Reachable = 100;
        // memmove because the two ranges may overlap. With K keys held, entries K-100 to K-1
        // become 0 to 99, and the move below writes entry 100. This must come before makeMove,
        // which appends unchecked.
        std::memmove(pos.keyHistory, pos.keyHistory + pos.keys - Reachable, Reachable * sizeof(HashKey));
        pos.keys = Reachable;
    }
    // Needed by makeMove's signature and then dropped: a game move is not taken back.
    UndoRecord undo;
    if (pos.turn == White) makeMove<White>(pos, undo, m);
    else makeMove<Black>(pos, undo, m);
}
