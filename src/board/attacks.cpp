// Attack detection from the attacker's piece lists, and the validity test for stored moves.
#include "board/attacks.h"

namespace {

// Walks from the target toward the slider: any man in between stops the walk first.
inline bool sliderReaches(uint64_t occupied, const DiffTable& step, const SquareList& l, Square s) {
    // Most sliders share no line with s: one branch-free pass rules the whole list out.
    int aligned = 0;
    for (int i = 0; i < l.count; i++) aligned |= step[s - l.square[i]];
    if (!aligned) return false;
    for (int i = 0; i < l.count; i++) {
        const int from = l.square[i];
        const int d = step[s - from];
        if (d && lineEnd(occupied, s, d).square == from) return true;
    }
    return false;
}

// A pawn or a knight of the list attacks s.
inline bool leaperReaches(const PieceList& pl, Square s) {
    if (pl.pawnAttacks[s] >= 1) return true;
    const SquareList& knights = pl.list[Knight];
    for (int i = 0; i < knights.count; i++)
        if (knightStep[s - knights.square[i]]) return true;
    return false;
}

// The path from to back to from is clear (from itself holds the mover).
inline bool pathClear(const Position& pos, const DiffTable& step, int from, int to) {
    const int d = step[to - from];
    // A stored move always lies on a line of its kind; a zero step would never end the walk.
    return d && firstMan(pos, to, d) == from;
}

}  // namespace

template <Colour By> int attackedBy(const Position& pos, Square s, uint64_t occupied) {
    const PieceList& pl = pos.lists[colourIndex(By)];
    if (leaperReaches(pl, s)) return 1;
    if (sliderReaches(occupied, bishopStep, pl.list[Bishop], s)) return 1;
    if (sliderReaches(occupied, rookStep, pl.list[Rook], s)) return 1;
    if (sliderReaches(occupied, queenStep, pl.list[Queen], s)) return 1;
    return kingStep[s - pl.king] != 0;
}

template <Colour Us> KingLines kingLines(const Position& pos) {
    const PieceList& them = pos.lists[colourIndex(opposite(Us))];
    const Square k = pos.lists[colourIndex(Us)].king;
    // A king never gives check.
    KingLines lines{leaperReaches(them, k), 0};
    auto scan = [&](const SquareList& l, const DiffTable& step) {
        for (int i = 0; i < l.count; i++) {
            const int s = l.square[i];
            const int d = step[k - s];
            if (d == 0) continue;
            const Square c = firstMan(pos, k, d);
            if (c == s) lines.check = true;
            else if ((pos.board[c] & Us) && firstMan(pos, c, d) == s) lines.pinned |= squareBit(c);
        }
    };
    scan(them.list[Queen], queenStep);
    scan(them.list[Rook], rookStep);
    scan(them.list[Bishop], bishopStep);
    return lines;
}

template <Colour Us> int isValidMove(const Position& pos, Move m) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int TheirPawn = pieceCode(Them, Pawn);

    const int to = moveTo(m);
    const int from = moveFrom(m);
    const int type = moveType(m);
    const int captured = moveCaptured(m);
    const int* board = pos.board;

    const bool special = (m & MaskSpecial) != 0;

    // A generator never writes these words; one could only arrive through a hash-key
    // collision, and making it would corrupt the piece lists: the capture of one of our own
    // men, a special flag on a knight, bishop, rook or queen move.
    if (captured & Us) return 0;
    if (special && type != Pawn && type != King) return 0;

    switch (type) {
    case Pawn:
        if (board[from] != pieceCode(Us, Pawn)) return 0;
        // Killers are shared by both colours at a ply: the other side's pawn move would
        // otherwise pass for a step backwards.
        if (captured ? to - from != Up - 1 && to - from != Up + 1
                     : to - from != Up && !(to - from == 2 * Up && relativeRank<Us>(from) == Rank2))
            return 0;
        if (captured) {
            // Make takes the victim beside the pawn exactly when the flag is set, so the flag
            // must agree with the kind of capture that is possible now.
            if (board[to] != Empty) return !special && board[to] == captured;
            return special && board[to - Up] == TheirPawn && captured == TheirPawn && to == pos.enpassantSquare;
        }
        if (special) return 0;
        if (to - from == Up) return board[to] == Empty;
        return board[to] == Empty && board[to - Up] == Empty;
    case Knight:
        return board[from] == pieceCode(Us, Knight) && captured == board[to];
    case Bishop:
        return board[from] == pieceCode(Us, Bishop) && captured == board[to] && pathClear(pos, bishopStep, from, to);
    case Rook:
        return board[from] == pieceCode(Us, Rook) && captured == board[to] && pathClear(pos, rookStep, from, to);
    case Queen:
        return board[from] == pieceCode(Us, Queen) && captured == board[to] && pathClear(pos, queenStep, from, to);
    case King:
        if (board[from] != pieceCode(Us, King)) return 0;
        if (!special) return captured == board[to] && distance[from - to] == 1;
        // Castling: the king may land on its rook, or stay where it is.
        if (captured || from != pos.castlingKing[colourIndex(Us)] || pos.moved[from] != 0) return 0;
        if (to == relative<Us>(G1)) return castlingPathFree<Us, ShortSide>(pos);
        if (to == relative<Us>(C1)) return castlingPathFree<Us, LongSide>(pos);
        return 0;
    default:
        return 0;
    }
}

template int attackedBy<White>(const Position&, Square, uint64_t);
template int attackedBy<Black>(const Position&, Square, uint64_t);
template KingLines kingLines<White>(const Position&);
template KingLines kingLines<Black>(const Position&);
template int isValidMove<White>(const Position&, Move);
template int isValidMove<Black>(const Position&, Move);
