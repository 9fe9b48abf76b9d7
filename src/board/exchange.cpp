// Static exchange evaluation and the gives-check test. Both read the board as it stands:
// see never makes a move, and givesCheck makes one only for the rare special moves.
#include "board/exchange.h"

#include "board/attacks.h"
#include "board/make.h"

namespace {

// The men of each colour that can capture on the exchange square, one stack per colour;
// the top captures next.
struct ExchangeStacks {
    int target;
    int count[2];
    int square[2][32];
};

constexpr int PawnValue = exchangeValue[pieceCode(White, Pawn)];
constexpr int QueenValue = exchangeValue[pieceCode(White, Queen)];
constexpr int KingValue = exchangeValue[pieceCode(White, King)];

// A pawn of colour C capturing from s lands on its last rank.
template <Colour C> constexpr bool promotesFrom(int s) { return C == White ? s >= A7 : s <= H2; }

// Stacks C's attackers of t, bottom to top: king, queens, rooks, bishops, knights, pawns.
// The man on skip (the mover, or NoSquare) is left out.
template <Colour C> void collectAttackers(const Position& pos, ExchangeStacks& st, int skip) {
    // Both colours take the pawn on the lower-numbered file side first: t-15 for White,
    // t+15 for Black. The order is not the mirror image; it decides which of two equal pawns
    // recaptures first and is kept as it stands.
    constexpr int pawnFirst = C == White ? -15 : 15;
    constexpr int pawnSecond = C == White ? -17 : 17;
    const int t = st.target;
    const PieceList& pl = listOf(pos, C);
    int* stack = st.square[colourIndex(C)];
    int n = 0;
    if (pl.king != skip && kingStep[pl.king - t] != 0) stack[n++] = pl.king;
    const SquareList& queens = pl.list[Queen];
    for (int i = 0; i < queens.count; i++) {
        int q = queens.square[i];
        int d = queenStep[t - q];
        if (q != skip && d != 0 && firstMan(pos, t, d) == q) stack[n++] = q;
    }
    const SquareList& rooks = pl.list[Rook];
    for (int i = 0; i < rooks.count; i++) {
        int r = rooks.square[i];
        int d = rookStep[t - r];
        if (r != skip && d != 0 && firstMan(pos, t, d) == r) stack[n++] = r;
    }
    const SquareList& bishops = pl.list[Bishop];
    for (int i = 0; i < bishops.count; i++) {
        int b = bishops.square[i];
        int d = bishopStep[t - b];
        if (b != skip && d != 0 && firstMan(pos, t, d) == b) stack[n++] = b;
    }
    const SquareList& knights = pl.list[Knight];
    for (int i = 0; i < knights.count; i++) {
        int k = knights.square[i];
        if (k != skip && knightStep[t - k] != 0) stack[n++] = k;
    }
    if (pl.pawnAttacks[t] >= 1) {
        constexpr int pawn = pieceCode(C, Pawn);
        if (t + pawnFirst != skip && pos.board[t + pawnFirst] == pawn) stack[n++] = t + pawnFirst;
        if (t + pawnSecond != skip && pos.board[t + pawnSecond] == pawn) stack[n++] = t + pawnSecond;
    }
    st.count[colourIndex(C)] = n;
}

// A man uncovered on s joins its colour's stack above every attacker of equal or larger
// code and below the smaller ones, so cheaper men still capture first.
void insertHidden(const Position& pos, ExchangeStacks& st, int s) {
    int code = pos.board[s];
    int c = (code & White) ? 0 : 1;
    int* stack = st.square[c];
    int i = st.count[c] - 1;
    while (i >= 0 && pos.board[stack[i]] < code) {
        stack[i + 1] = stack[i];
        i--;
    }
    stack[i + 1] = s;
    st.count[c]++;
}

// After the man on s has captured, a slider behind it on the same line may join in.
void lookBehind(const Position& pos, ExchangeStacks& st, int s) {
    int step = anyStep[st.target - s];
    if (step == 0) return;
    int behind = firstMan(pos, s, step);
    int code = pos.board[behind];
    if (code != Guard && pieceReach[code][behind - st.target]) insertHidden(pos, st, behind);
}

inline int popTop(ExchangeStacks& st, Colour c) { return st.square[colourIndex(c)][--st.count[colourIndex(c)]]; }

// X captures on the target a man of worth a; the result is X's gain, never below 0
// since X may decline the capture.
template <Colour X> int seeRecapture(const Position& pos, ExchangeStacks& st, int a) {
    constexpr Colour Y = opposite(X);
    int p = popTop(st, X);
    int code = pos.board[p];
    int d = exchangeValue[code];
    if (codeType(code) == Pawn && promotesFrom<X>(p)) {
        d = QueenValue;
        a += QueenValue - PawnValue;
    }
    if (codeType(code) != Knight) lookBehind(pos, st, p);
    if (st.count[colourIndex(Y)] == 0) return a;
    if (codeType(code) == King) return 0;
    int r = a - seeRecapture<Y>(pos, st, d);
    return r > 0 ? r : 0;
}

}  // namespace

template <Colour Us> int see(const Position& pos, Move m) {
    constexpr Colour Them = opposite(Us);
    const int t = moveTo(m);
    const int f = moveFrom(m);
    const int type = moveType(m);
    const int promotion = movePromotion(m);
    // The captured field rather than the board: an en-passant victim is not on t.
    const int captured = exchangeValue[moveCaptured(m)];

    ExchangeStacks st;
    st.target = t;
    st.count[0] = st.count[1] = 0;
    collectAttackers<Them>(pos, st, NoSquare);

    const int away = type == Knight ? 0 : anyStep[t - f];
    if (st.count[colourIndex(Them)] == 0) {
        if (away == 0) return captured;
        int behind = firstMan(pos, f, away);
        int code = pos.board[behind];
        if (!((code & Them) && pieceReach[code][behind - t])) return captured;
    }

    int gain = captured;
    int worth = exchangeValue[type];
    if (promotion != 0) {
        gain += exchangeValue[promotion] - PawnValue;
        worth = exchangeValue[promotion];
    }
    if (worth == KingValue) return -KingValue;  // the king steps onto a defended square

    collectAttackers<Us>(pos, st, f);
    if (away != 0) lookBehind(pos, st, f);

    int p = popTop(st, Them);
    int code = pos.board[p];
    int d = exchangeValue[code];
    int w = worth;
    if (codeType(code) == Pawn && promotesFrom<Them>(p)) {
        d = QueenValue;
        w = worth + QueenValue - PawnValue;
    }
    if (codeType(code) != Knight) lookBehind(pos, st, p);
    if (st.count[colourIndex(Us)] == 0) return gain - w;
    if (codeType(code) == King) return gain;  // the king cannot take a defended man
    int r = w - seeRecapture<Us>(pos, st, d);
    return gain - (r > 0 ? r : 0);
}

template <Colour Us> int givesCheck(Position& pos, Move m) {
    constexpr Colour Them = opposite(Us);
    const int k = listOf(pos, Them).king;
    if (m & MaskPromotionOrSpecial) {
        // Promotions, castling and en passant change more than one line; play them.
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        int check = attackedBy<Us>(pos, k);
        unmakeMove<Us>(pos, undo, m);
        return check;
    }
    const int t = moveTo(m);
    const int f = moveFrom(m);
    const int code = pieceCode(Us, moveType(m));

    // A knight's jump needs no clear line; every other reach runs along one.
    if (pieceReach[code][t - k] && (moveType(m) == Knight || firstMan(pos, t, anyStep[t - k]) == k)) return 1;

    const int d = queenStep[k - f];
    if (d == 0 || d == queenStep[k - t]) return 0;
    if (firstMan(pos, k, d) != f) return 0;
    int behind = firstMan(pos, f, d);
    int c = pos.board[behind];
    return (c & Us) && pieceReach[c][behind - k] ? 1 : 0;
}

template int see<White>(const Position&, Move);
template int see<Black>(const Position&, Move);
template int givesCheck<White>(Position&, Move);
template int givesCheck<Black>(Position&, Move);
