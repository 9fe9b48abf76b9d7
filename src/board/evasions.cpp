// Moves out of check: king steps to safe squares and, against a single checker, its capture
// or an interposition by a man that is not pinned. Nothing is made or unmade here.
#include <initializer_list>

#include "board/attacks.h"
#include "board/movegen.h"

namespace {

inline bool isSlider(int code) {
    int type = codeType(code);
    return type == Bishop || type == Rook || type == Queen;
}

// Room for every checker a board can hold, even an artificial one.
constexpr int MaxListed = 32;

// Moves by unpinned queens, rooks, bishops and then knights of colour Us onto t, with the
// captured code of whatever stands there. A slider needs an open line from t to its square.
template <Colour Us> int pieceMovesTo(const Position& pos, Move* list, int n, int t, uint64_t pinned) {
    const PieceList& own = listOf(pos, Us);
    const int captured = pos.board[t];
    auto sliders = [&](int type, const DiffTable& step) {
        const SquareList& l = own.list[type];
        for (int i = 0; i < l.count; i++) {
            int s = l.square[i];
            int d = step[t - s];
            if (d != 0 && firstMan(pos, t, d) == s && !(pinned & squareBit(s)))
                list[n++] = makeMoveWord(t, s, type, captured);
        }
    };
    sliders(Queen, queenStep);
    sliders(Rook, rookStep);
    sliders(Bishop, bishopStep);
    const SquareList& knights = own.list[Knight];
    for (int i = 0; i < knights.count; i++) {
        int s = knights.square[i];
        if (knightStep[t - s] != 0 && !(pinned & squareBit(s)))
            list[n++] = makeMoveWord(t, s, Knight, captured);
    }
    return n;
}

// A pawn move onto t, four times as a promotion (queen, knight, rook, bishop) on the last rank.
inline int pawnMoveTo(Move* list, int n, int t, int from, int captured, bool lastRank) {
    if (!lastRank) {
        list[n++] = makeMoveWord(t, from, Pawn, captured);
        return n;
    }
    for (int promotion : {Queen, Knight, Rook, Bishop}) list[n++] = makeMoveWord(t, from, Pawn, captured, promotion);
    return n;
}

}  // namespace

template <Colour Us> int genEvasions(const Position& pos, Move* list) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int ownPawn = pieceCode(Us, Pawn);
    constexpr int theirPawn = pieceCode(Them, Pawn);
    // These pairs are negated rather than mirrored between the colours (White looks at +15
    // before +17, Black at -15 before -17, and so on); they fix the order of the output.
    constexpr int pawnCheckFirst = Us == White ? 15 : -15;
    constexpr int pawnCheckSecond = Us == White ? 17 : -17;
    constexpr int captureFirst = Us == White ? -17 : 17;
    constexpr int captureSecond = Us == White ? -15 : 15;
    constexpr int enpassantFirst = Us == White ? -15 : 15;
    constexpr int enpassantSecond = Us == White ? -17 : 17;

    const PieceList& own = listOf(pos, Us);
    const PieceList& opp = listOf(pos, Them);
    const int k = own.king;

    int checkers[MaxListed];
    int checkerCount = 0;
    const uint64_t pinned = kingLines<Us>(pos).pinned;

    auto scanSliders = [&](const SquareList& l, const DiffTable& step) {
        for (int i = 0; i < l.count; i++) {
            int s = l.square[i];
            int d = step[k - s];
            if (d != 0 && firstMan(pos, k, d) == s && checkerCount < MaxListed) checkers[checkerCount++] = s;
        }
    };
    scanSliders(opp.list[Queen], queenStep);
    scanSliders(opp.list[Rook], rookStep);
    scanSliders(opp.list[Bishop], bishopStep);
    const SquareList& knights = opp.list[Knight];
    for (int i = 0; i < knights.count; i++)
        if (knightStep[k - knights.square[i]] != 0 && checkerCount < MaxListed)
            checkers[checkerCount++] = knights.square[i];
    if (opp.pawnAttacks[k] > 0) {
        if (pos.board[k + pawnCheckFirst] == theirPawn && checkerCount < MaxListed)
            checkers[checkerCount++] = k + pawnCheckFirst;
        if (pos.board[k + pawnCheckSecond] == theirPawn && checkerCount < MaxListed)
            checkers[checkerCount++] = k + pawnCheckSecond;
    }
    if (checkerCount == 0) return 0;

    // King steps. The attack test runs with the king still on k, so a step straight away
    // from a slider along its line would look safe; those steps are excluded first.
    int n = 0;
    for (int step : kingDirections) {
        int to = k + step;
        int code = pos.board[to];
        if (code != Empty && !(code & Them)) continue;
        bool away = false;
        for (int i = 0; i < checkerCount; i++)
            if (isSlider(pos.board[checkers[i]]) && queenStep[checkers[i] - k] == step) away = true;
        if (away || attackedBy<Them>(pos, to)) continue;
        list[n++] = makeMoveWord(to, k, King, code);
    }
    if (checkerCount >= 2) return n;

    const int s = checkers[0];
    const int x = pos.board[s];
    // No square lies beyond the last rank, so one compare of the square tells it.
    const bool lastRank = Us == White ? s >= A8 : s <= H1;

    for (int from : {s + captureFirst, s + captureSecond})
        if (pos.board[from] == ownPawn && !(pinned & squareBit(from))) n = pawnMoveTo(list, n, s, from, x, lastRank);
    const int e = pos.enpassantSquare;
    if (e != NoSquare && s == e - Up) {
        for (int from : {e + enpassantFirst, e + enpassantSecond})
            if (pos.board[from] == ownPawn && !(pinned & squareBit(from)))
                list[n++] = makeMoveWord(e, from, Pawn, theirPawn, 0, 1);
    }
    n = pieceMovesTo<Us>(pos, list, n, s, pinned);

    if (!isSlider(x)) return n;
    const int d = queenStep[k - s];
    for (int t = k + d; t != s; t += d) {
        const bool promotes = Us == White ? t >= A8 : t <= H1;
        if (pos.board[t - Up] == ownPawn) {
            if (!(pinned & squareBit(t - Up))) n = pawnMoveTo(list, n, t, t - Up, Empty, promotes);
        } else if (pos.board[t - Up] == Empty && relativeRank<Us>(t) == Rank4 && pos.board[t - 2 * Up] == ownPawn &&
                   !(pinned & squareBit(t - 2 * Up))) {
            list[n++] = makeMoveWord(t, t - 2 * Up, Pawn);
        }
        n = pieceMovesTo<Us>(pos, list, n, t, pinned);
    }
    return n;
}

template int genEvasions<White>(const Position&, Move*);
template int genEvasions<Black>(const Position&, Move*);
