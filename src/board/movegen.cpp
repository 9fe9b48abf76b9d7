// Pseudo-legal move generation in a fixed order, the legal root list and the leaf counter.
#include "board/movegen.h"

#include "board/attacks.h"
#include "board/make.h"

namespace {

enum GenMode { GenAll, GenCaptures, GenQuiets };

constexpr int TypeShift = 16;
constexpr int CapturedShift = 19;
constexpr int PromotionShift = 24;

// Promotions come out queen first, then the under-promotions knight, rook, bishop.
constexpr int promotionOrder[4] = {Queen, Knight, Rook, Bishop};

inline int addPromotions(Move* list, int n, Move m) {
    for (int p : promotionOrder) list[n++] = m | (p << PromotionShift);
    return n;
}

template <Colour Us, GenMode Mode>
inline int addSteps(const Position& pos, Move* list, int n, int from, int type, const int (&offsets)[8]) {
    constexpr Colour Them = opposite(Us);
    const Move base = (from << 8) | (type << TypeShift);
    for (int o : offsets) {
        const int t = from + o;
        const int c = pos.board[t];
        if (c == Empty) {
            if constexpr (Mode != GenCaptures) list[n++] = base | t;
        } else if (c & Them) {
            if constexpr (Mode != GenQuiets) list[n++] = base | t | (c << CapturedShift);
        }
    }
    return n;
}

template <Colour Us, GenMode Mode, int N>
inline int addSlides(const Position& pos, Move* list, int n, const SquareList& l, int type,
                     const int (&directions)[N]) {
    constexpr Colour Them = opposite(Us);
    for (int i = 0; i < l.count; i++) {
        const int from = l.square[i];
        const Move base = (from << 8) | (type << TypeShift);
        for (int d : directions) {
            int t = from + d;
            if constexpr (Mode == GenCaptures) {
                t = firstMan(pos, from, d);
            } else {
                while (pos.board[t] == Empty) {
                    list[n++] = base | t;
                    t += d;
                }
            }
            if constexpr (Mode != GenQuiets) {
                const int c = pos.board[t];
                if (c & Them) list[n++] = base | t | (c << CapturedShift);
            }
        }
    }
    return n;
}

template <Colour Us, GenMode Mode> int generate(const Position& pos, Move* list) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    // Both colours take the capture toward the a-file first; for White that is the
    // lower-numbered square (s + 15), for Black too (s - 17), so the offsets are not a
    // plain negation of White's.
    constexpr int CaptureFirst = Us == White ? 15 : -17;
    constexpr int CaptureSecond = Us == White ? 17 : -15;
    // En passant likewise starts with the capturer on the a-file side: e - 17 for White,
    // e + 15 for Black, i.e. the lower-numbered square for either colour.
    constexpr int EnpassantFirst = Us == White ? -17 : 15;
    constexpr int EnpassantSecond = Us == White ? -15 : 17;
    constexpr int OurPawn = pieceCode(Us, Pawn);
    constexpr int TheirPawn = pieceCode(Them, Pawn);

    const PieceList& pl = pos.lists[colourIndex(Us)];
    const int* board = pos.board;
    int n = 0;

    n = addSteps<Us, Mode>(pos, list, n, pl.king, King, kingDirections);
    n = addSlides<Us, Mode>(pos, list, n, pl.list[Queen], Queen, queenDirections);
    n = addSlides<Us, Mode>(pos, list, n, pl.list[Rook], Rook, rookDirections);
    n = addSlides<Us, Mode>(pos, list, n, pl.list[Bishop], Bishop, bishopDirections);
    const SquareList& knights = pl.list[Knight];
    for (int i = 0; i < knights.count; i++)
        n = addSteps<Us, Mode>(pos, list, n, knights.square[i], Knight, knightJumps);

    const SquareList& pawns = pl.list[Pawn];
    for (int i = 0; i < pawns.count; i++) {
        const int s = pawns.square[i];
        const Move base = (s << 8) | (Pawn << TypeShift);
        const int first = board[s + CaptureFirst];
        const int second = board[s + CaptureSecond];
        const bool promoting = Us == White ? s >= A7 : s <= H2;
        if (promoting) {
            if constexpr (Mode == GenQuiets) continue;
            const bool push = board[s + Up] == Empty;
            if (first & Them) n = addPromotions(list, n, base | (s + CaptureFirst) | (first << CapturedShift));
            // The full list keeps board order (push between the captures); the capture list
            // puts the captures first.
            if constexpr (Mode == GenAll)
                if (push) n = addPromotions(list, n, base | (s + Up));
            if (second & Them) n = addPromotions(list, n, base | (s + CaptureSecond) | (second << CapturedShift));
            if constexpr (Mode == GenCaptures)
                if (push) n = addPromotions(list, n, base | (s + Up));
        } else {
            if constexpr (Mode != GenQuiets)
                if (first & Them) list[n++] = base | (s + CaptureFirst) | (first << CapturedShift);
            if constexpr (Mode != GenCaptures) {
                if (board[s + Up] == Empty) {
                    list[n++] = base | (s + Up);
                    const bool home = Us == White ? s <= H2 : s >= A7;
                    if (home && board[s + 2 * Up] == Empty) list[n++] = base | (s + 2 * Up);
                }
            }
            if constexpr (Mode != GenQuiets)
                if (second & Them) list[n++] = base | (s + CaptureSecond) | (second << CapturedShift);
        }
    }

    if constexpr (Mode != GenQuiets) {
        if (const int e = pos.enpassantSquare) {
            const Move m = e | (Pawn << TypeShift) | (TheirPawn << CapturedShift) | MaskSpecial;
            if (board[e + EnpassantFirst] == OurPawn) list[n++] = m | ((e + EnpassantFirst) << 8);
            if (board[e + EnpassantSecond] == OurPawn) list[n++] = m | ((e + EnpassantSecond) << 8);
        }
    }

    if constexpr (Mode != GenCaptures) {
        if (pos.moved[pos.castlingKing[colourIndex(Us)]] == 0) {
            if (castlingPathFree<Us, ShortSide>(pos)) list[n++] = castlingMove<Us, ShortSide>(pos);
            if (castlingPathFree<Us, LongSide>(pos)) list[n++] = castlingMove<Us, LongSide>(pos);
        }
    }
    return n;
}

}  // namespace

template <Colour Us> int generateMoves(const Position& pos, Move* list) { return generate<Us, GenAll>(pos, list); }
template <Colour Us> int generateCaptures(const Position& pos, Move* list) {
    return generate<Us, GenCaptures>(pos, list);
}
template <Colour Us> int generateQuiets(const Position& pos, Move* list) { return generate<Us, GenQuiets>(pos, list); }

template <Colour Us> int isLegalOutOfCheck(Position& pos, Move m) {
    constexpr Colour Them = opposite(Us);
    // The king still stands on its square, which hides nothing: a line through it to the
    // target would already give check.
    if (moveType(m) == King) return !attackedBy<Them>(pos, moveTo(m));
    if (moveSpecial(m)) {
        // En passant takes two men off one line at once; rare enough to make.
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        const int legal = !attackedBy<Them>(pos, listOf(pos, Us).king);
        unmakeMove<Us>(pos, undo, m);
        return legal;
    }
    // Otherwise only a man pinned against the king and leaving the pin line is illegal.
    const int k = listOf(pos, Us).king;
    const int from = moveFrom(m);
    const int d = queenStep[k - from];
    if (d == 0 || d == queenStep[k - moveTo(m)]) return 1;
    if (firstMan(pos, k, d) != from) return 1;
    const int behind = firstMan(pos, from, d);
    const int code = pos.board[behind];
    return !((code & Them) && pieceReach[code][behind - k]);
}

namespace {

template <Colour Us> inline bool inCheck(const Position& pos) {
    return attackedBy<opposite(Us)>(pos, pos.lists[colourIndex(Us)].king);
}

// Legal moves in check: the evasions, less an en passant that opens a line on the king.
template <Colour Us> inline int legalEvasions(Position& pos, Move* list) {
    const int total = genEvasions<Us>(pos, list);
    int n = 0;
    for (int i = 0; i < total; i++)
        if (!moveSpecial(list[i]) || isLegalOutOfCheck<Us>(pos, list[i])) list[n++] = list[i];
    return n;
}

}  // namespace

// Made and unmade rather than tested: unmaking a capture reorders the piece lists, and the
// search's node counts (the bench signature) follow the order this leaves.
template <Colour Us> int generateRootMoves(Position& pos, Move* list) {
    constexpr Colour Them = opposite(Us);
    Move all[MaxMoves];
    const int total = generateMoves<Us>(pos, all);
    int n = 0;
    for (int i = 0; i < total; i++) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, all[i]);
        if (!attackedBy<Them>(pos, pos.lists[colourIndex(Us)].king)) list[n++] = all[i];
        unmakeMove<Us>(pos, undo, all[i]);
    }
    return n;
}

// Moves are tested before they are made, and the last ply is counted, not made.
namespace {

// The count, with or without a control (the plain one pays nothing for it).
template <Colour Us, bool Controlled> uint64_t countLeaves(Position& pos, int depth, WalkControl* control) {
    constexpr Colour Them = opposite(Us);
    Move list[MaxMoves];
    int total;
    if (inCheck<Us>(pos)) {
        total = legalEvasions<Us>(pos, list);
    } else {
        const int pseudo = generateMoves<Us>(pos, list);
        total = 0;
        for (int i = 0; i < pseudo; i++)
            if (isLegalOutOfCheck<Us>(pos, list[i])) list[total++] = list[i];
    }
    if (depth < 2) return total;
    uint64_t leaves = 0;
    for (int i = 0; i < total; i++) {
        if constexpr (Controlled) {
            if (--control->countdown <= 0) {
                control->countdown = control->interval;
                if (control->stopNow(control->context)) control->stopped = true;
            }
            if (control->stopped) break;
        }
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        leaves += countLeaves<Them, Controlled>(pos, depth - 1, control);
        unmakeMove<Us>(pos, undo, list[i]);
    }
    return leaves;
}

}  // namespace

template <Colour Us> uint64_t perft(Position& pos, int depth) { return countLeaves<Us, false>(pos, depth, nullptr); }

uint64_t perft(Position& pos, int depth) {
    return pos.turn == White ? perft<White>(pos, depth) : perft<Black>(pos, depth);
}

uint64_t perft(Position& pos, int depth, WalkControl& control) {
    return pos.turn == White ? countLeaves<White, true>(pos, depth, &control)
                             : countLeaves<Black, true>(pos, depth, &control);
}

int inList(int count, int value, const int* array) {
    for (int i = 0; i < count; i++)
        if (array[i] == value) return 1;
    return 0;
}

template int generateMoves<White>(const Position&, Move*);
template int generateMoves<Black>(const Position&, Move*);
template int generateCaptures<White>(const Position&, Move*);
template int generateCaptures<Black>(const Position&, Move*);
template int generateQuiets<White>(const Position&, Move*);
template int generateQuiets<Black>(const Position&, Move*);
template int generateRootMoves<White>(Position&, Move*);
template int generateRootMoves<Black>(Position&, Move*);
template int isLegalOutOfCheck<White>(Position&, Move);
template int isLegalOutOfCheck<Black>(Position&, Move);
template uint64_t perft<White>(Position&, int);
template uint64_t perft<Black>(Position&, int);
