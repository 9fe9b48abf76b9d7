// Quiet, non-promoting moves that give check, directly or by discovery, for the quiescence
// search. The moves are pseudo-legal; the caller rejects those that expose its own king.
#include "board/attacks.h"
#include "board/make.h"
#include "board/movegen.h"

namespace {

// From t, is the enemy king the first man along the line of the given kind?
inline bool seesKing(const Position& pos, int t, int king, const DiffTable& step) {
    int d = step[t - king];
    return d != 0 && firstMan(pos, t, d) == king;
}

}  // namespace

template <Colour Us> int genChecks(Position& pos, Move* list) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int ownKing = pieceCode(Us, King);
    constexpr int ownRook = pieceCode(Us, Rook);

    const PieceList& own = listOf(pos, Us);
    const int bk = listOf(pos, Them).king;
    int n = 0;

    // Own men standing between an own slider and the enemy king: moving them off the line
    // uncovers the slider.
    int candidates[16];
    int candidateCount = 0;
    auto findCandidates = [&](const SquareList& l, const DiffTable& step) {
        for (int i = 0; i < l.count; i++) {
            int s = l.square[i];
            int d = step[s - bk];
            if (d == 0) continue;
            int c = firstMan(pos, s, d);
            if ((pos.board[c] & Us) && firstMan(pos, c, d) == bk && candidateCount < 16)
                candidates[candidateCount++] = c;
        }
    };
    findCandidates(own.list[Queen], queenStep);
    findCandidates(own.list[Rook], rookStep);
    findCandidates(own.list[Bishop], bishopStep);
    auto isCandidate = [&](int s) { return inList(candidateCount, s, candidates) != 0; };

    const int wk = own.king;
    if (isCandidate(wk)) {
        const int line = anyStep[bk - wk];
        for (int step : kingDirections) {
            int to = wk + step;
            if (pos.board[to] == Empty && anyStep[bk - to] != line) list[n++] = makeMoveWord(to, wk, King);
        }
    }

    const SquareList& queens = own.list[Queen];
    for (int i = 0; i < queens.count; i++) {
        int s = queens.square[i];
        for (int d : queenDirections)
            for (int t = s + d; pos.board[t] == Empty; t += d)
                if (seesKing(pos, t, bk, queenStep)) list[n++] = makeMoveWord(t, s, Queen);
    }

    // A non-candidate slider checks from at most one square per ray: the first square of
    // the ray that shares a line of its kind with the king.
    auto sliderChecks = [&](int type, const int (&directions)[4], const DiffTable& step) {
        const SquareList& l = own.list[type];
        for (int i = 0; i < l.count; i++) {
            int s = l.square[i];
            if (isCandidate(s)) {
                for (int d : directions)
                    for (int t = s + d; pos.board[t] == Empty; t += d) list[n++] = makeMoveWord(t, s, type);
                continue;
            }
            // A bishop on the other colour never reaches the king's diagonals.
            if (type == Bishop && squareColour[s] != squareColour[bk]) continue;
            for (int d : directions)
                for (int t = s + d; pos.board[t] == Empty; t += d) {
                    if (step[t - bk] == 0) continue;
                    if (seesKing(pos, t, bk, step)) list[n++] = makeMoveWord(t, s, type);
                    break;
                }
        }
    };
    sliderChecks(Rook, rookDirections, rookStep);
    sliderChecks(Bishop, bishopDirections, bishopStep);

    const SquareList& knights = own.list[Knight];
    for (int i = 0; i < knights.count; i++) {
        int s = knights.square[i];
        bool candidate = isCandidate(s);
        for (int j : knightJumps) {
            int t = s + j;
            if (pos.board[t] == Empty && (candidate || knightStep[t - bk] != 0)) list[n++] = makeMoveWord(t, s, Knight);
        }
    }

    const SquareList& pawns = own.list[Pawn];
    for (int i = 0; i < pawns.count; i++) {
        int p = pawns.square[i];
        if (relativeRank<Us>(p) == Rank7) continue;  // its pushes promote
        int one = p + Up;
        int two = p + 2 * Up;
        if (pos.board[one] != Empty) continue;  // a pawn never jumps a man
        bool fromSecond = relativeRank<Us>(p) == Rank2;
        if (isCandidate(p)) {
            // The push uncovers the slider unless it stays on the line (a file).
            int line = anyStep[bk - p];
            if (anyStep[bk - one] != line) {
                list[n++] = makeMoveWord(one, p, Pawn);
                if (fromSecond && pos.board[two] == Empty && anyStep[bk - two] != line)
                    list[n++] = makeMoveWord(two, p, Pawn);
            }
        } else if (bk == one + Up - 1 || bk == one + Up + 1) {
            list[n++] = makeMoveWord(one, p, Pawn);
        } else if (fromSecond && pos.board[two] == Empty && (bk == two + Up - 1 || bk == two + Up + 1)) {
            list[n++] = makeMoveWord(two, p, Pawn);
        }
    }

    // Castling checks only through the rook; play it and look. The board tests guard a
    // castling right that does not fit the men on the board.
    const Square kingHome = pos.castlingKing[colourIndex(Us)];
    if (pos.moved[kingHome] == 0 && pos.board[kingHome] == ownKing) {
        auto tryCastle = [&](Move m) {
            UndoRecord undo;
            makeMove<Us>(pos, undo, m);
            bool check = attackedBy<Us>(pos, bk) != 0;
            unmakeMove<Us>(pos, undo, m);
            if (check) list[n++] = m;
        };
        if (pos.board[pos.castling[colourIndex(Us)][ShortSide].rook] == ownRook && castlingPathFree<Us, ShortSide>(pos))
            tryCastle(castlingMove<Us, ShortSide>(pos));
        if (pos.board[pos.castling[colourIndex(Us)][LongSide].rook] == ownRook && castlingPathFree<Us, LongSide>(pos))
            tryCastle(castlingMove<Us, LongSide>(pos));
    }
    return n;
}

template int genChecks<White>(Position&, Move*);
template int genChecks<Black>(Position&, Move*);
