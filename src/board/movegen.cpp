// Pseudo-legal move generation in a fixed order, the legal root list and the leaf counter.
#include "board/movegen.h"

#include <initializer_list>

#include "board/attacks.h"
#include "board/make.h"

namespace {

// GenLegal and GenCount serve the leaf counter, for a side not in check: GenLegal writes the
// legal moves (pinned men kept to their lines, king steps and en passant tested), GenCount
// only counts them. Both walk the rules of GenAll.
enum GenMode { GenAll, GenCaptures, GenQuiets, GenLegal, GenCount };
constexpr bool isLegalMode(GenMode mode) { return mode == GenLegal || mode == GenCount; }

// What the legal modes know of the node: our king and our men pinned against it.
struct Pins {
    Square king;
    uint64_t men;
};

constexpr int TypeShift = 16;
constexpr int CapturedShift = 19;
constexpr int PromotionShift = 24;

// One more move: written, or only counted.
template <GenMode Mode> inline void emit(Move* list, int& n, Move m) {
    if constexpr (Mode != GenCount) list[n] = m;
    n++;
}

// The line a pinned man may not leave, as the step from the king toward it; 0 for a free man,
// in the pseudo-legal modes and when Pinned says that no man is pinned.
template <GenMode Mode, bool Pinned> inline int pinLine(const Pins& pins, Square s) {
    if constexpr (!isLegalMode(Mode) || !Pinned) return 0;
    else return (pins.men & squareBit(s)) ? queenStep[pins.king - s] : 0;
}
// A step of direction d keeps a man on its pin line (always, when line is 0).
inline bool alongLine(int line, int d) { return line == 0 || d == line || d == -line; }

// Promotions come out queen first, then the under-promotions knight, rook, bishop.
constexpr int promotionOrder[4] = {Queen, Knight, Rook, Bishop};

template <GenMode Mode> inline void addPromotions(Move* list, int& n, Move m) {
    for (int p : promotionOrder) emit<Mode>(list, n, m | (p << PromotionShift));
}

// Knight jumps and king steps; in the legal modes a king step must land on an unattacked
// square (the king still stands on its own, which hides nothing when not in check).
template <Colour Us, GenMode Mode, int Type>
inline void addSteps(const Position& pos, Move* list, int& n, int from, const int (&offsets)[8]) {
    constexpr Colour Them = opposite(Us);
    const Move base = (from << 8) | (Type << TypeShift);
    for (int o : offsets) {
        const int t = from + o;
        const int c = pos.board[t];
        // The full walk takes a square that is neither ours nor the guard: free or enemy.
        const bool wanted = Mode == GenCaptures ? (c & Them) != 0
                            : Mode == GenQuiets ? c == Empty
                                                : !(c & (Us | Guard));
        if (!wanted) continue;
        if constexpr (isLegalMode(Mode) && Type == King)
            if (attackedBy<Them>(pos, t)) continue;
        emit<Mode>(list, n, base | t | (c << CapturedShift));
    }
}

template <Colour Us, GenMode Mode, bool Pinned, int N>
inline void addSlides(const Position& pos, Move* list, int& n, const Pins& pins, const SquareList& l, int type,
                      const int (&directions)[N]) {
    constexpr Colour Them = opposite(Us);
    for (int i = 0; i < l.count; i++) {
        const int from = l.square[i];
        const int line = pinLine<Mode, Pinned>(pins, from);
        const Move base = (from << 8) | (type << TypeShift);
        for (int d : directions) {
            if (!alongLine(line, d)) continue;
            if constexpr (Mode == GenCount) {
                // The empty squares of the ray, and its first man if he is the enemy's. Many
                // rays end on the next square, and the men of the side to move stand still
                // from one sibling node to the next, so that test is well foreseen.
                const int next = pos.board[from + d];
                if (next != Empty) {
                    n += (next & Them) != 0;
                    continue;
                }
                const LineEnd e = lineEnd(pos, from, d);
                n += e.empties + ((pos.board[e.square] & Them) != 0);
                continue;
            }
            int t = from + d;
            if constexpr (Mode == GenCaptures) {
                t = firstMan(pos, from, d);
            } else {
                while (pos.board[t] == Empty) {
                    emit<Mode>(list, n, base | t);
                    t += d;
                }
            }
            if constexpr (Mode != GenQuiets) {
                const int c = pos.board[t];
                if (c & Them) emit<Mode>(list, n, base | t | (c << CapturedShift));
            }
        }
    }
}

// Pos is const but for the legal modes, whose en passant is made and unmade to be tested.
template <Colour Us, GenMode Mode, bool Pinned = false, class Pos>
int generate(Pos& pos, Move* list, const Pins& pins = {}) {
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
    constexpr GenMode Kind = isLegalMode(Mode) ? GenAll : Mode;  // which moves the walk takes

    const PieceList& pl = pos.lists[colourIndex(Us)];
    const int* board = pos.board;
    int n = 0;

    addSteps<Us, Mode, King>(pos, list, n, pl.king, kingDirections);
    addSlides<Us, Mode, Pinned>(pos, list, n, pins, pl.list[Queen], Queen, queenDirections);
    addSlides<Us, Mode, Pinned>(pos, list, n, pins, pl.list[Rook], Rook, rookDirections);
    addSlides<Us, Mode, Pinned>(pos, list, n, pins, pl.list[Bishop], Bishop, bishopDirections);
    const SquareList& knights = pl.list[Knight];
    for (int i = 0; i < knights.count; i++) {
        // No knight jump stays on a line.
        if (pinLine<Mode, Pinned>(pins, knights.square[i])) continue;
        addSteps<Us, Mode, Knight>(pos, list, n, knights.square[i], knightJumps);
    }

    const SquareList& pawns = pl.list[Pawn];
    for (int i = 0; i < pawns.count; i++) {
        const int s = pawns.square[i];
        const int line = pinLine<Mode, Pinned>(pins, s);
        const Move base = (s << 8) | (Pawn << TypeShift);
        const int first = alongLine(line, CaptureFirst) ? board[s + CaptureFirst] : Empty;
        const int second = alongLine(line, CaptureSecond) ? board[s + CaptureSecond] : Empty;
        const bool push = board[s + Up] == Empty && alongLine(line, Up);
        const bool promoting = Us == White ? s >= A7 : s <= H2;
        if (promoting) {
            if constexpr (Kind == GenQuiets) continue;
            if (first & Them) addPromotions<Mode>(list, n, base | (s + CaptureFirst) | (first << CapturedShift));
            // The full list keeps board order (push between the captures); the capture list
            // puts the captures first.
            if constexpr (Kind == GenAll)
                if (push) addPromotions<Mode>(list, n, base | (s + Up));
            if (second & Them) addPromotions<Mode>(list, n, base | (s + CaptureSecond) | (second << CapturedShift));
            if constexpr (Kind == GenCaptures)
                if (push) addPromotions<Mode>(list, n, base | (s + Up));
        } else {
            if constexpr (Kind != GenQuiets)
                if (first & Them) emit<Mode>(list, n, base | (s + CaptureFirst) | (first << CapturedShift));
            if constexpr (Kind != GenCaptures) {
                if (push) {
                    emit<Mode>(list, n, base | (s + Up));
                    const bool home = Us == White ? s <= H2 : s >= A7;
                    if (home && board[s + 2 * Up] == Empty) emit<Mode>(list, n, base | (s + 2 * Up));
                }
            }
            if constexpr (Kind != GenQuiets)
                if (second & Them) emit<Mode>(list, n, base | (s + CaptureSecond) | (second << CapturedShift));
        }
    }

    if constexpr (Kind != GenQuiets) {
        if (const int e = pos.enpassantSquare) {
            const Move m = e | (Pawn << TypeShift) | (TheirPawn << CapturedShift) | MaskSpecial;
            for (const int from : {e + EnpassantFirst, e + EnpassantSecond}) {
                if (board[from] != OurPawn) continue;
                if constexpr (isLegalMode(Mode))
                    if (!isLegalOutOfCheck<Us>(pos, m | (from << 8))) continue;
                emit<Mode>(list, n, m | (from << 8));
            }
        }
    }

    // The legal modes need no test beyond the path's: it covers the king's target, with king
    // and rook lifted.
    if constexpr (Kind != GenCaptures) {
        if (pos.moved[pos.castlingKing[colourIndex(Us)]] == 0) {
            if (castlingPathFree<Us, ShortSide>(pos)) emit<Mode>(list, n, castlingMove<Us, ShortSide>(pos));
            if (castlingPathFree<Us, LongSide>(pos)) emit<Mode>(list, n, castlingMove<Us, LongSide>(pos));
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

namespace {

// The legal moves of Us, written (GenLegal) or counted (GenCount); in check the evasions,
// always written.
template <Colour Us, GenMode Mode> inline int legalMoves(Position& pos, Move* list) {
    const KingLines lines = kingLines<Us>(pos);
    if (lines.check) return legalEvasions<Us>(pos, list);
    // Most nodes have no pinned man; their walk tests none.
    const Pins pins{pos.lists[colourIndex(Us)].king, lines.pinned};
    return pins.men ? generate<Us, Mode, true>(pos, list, pins) : generate<Us, Mode, false>(pos, list, pins);
}

// Inner moves are made and unmade; the last ply is counted, not made. The plain count pays
// nothing for the control.
template <Colour Us, bool Controlled> uint64_t countLeaves(Position& pos, int depth, WalkControl* control) {
    constexpr Colour Them = opposite(Us);
    Move list[MaxMoves];
    if (depth < 2) return legalMoves<Us, GenCount>(pos, list);
    const int total = legalMoves<Us, GenLegal>(pos, list);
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
        makeMove<Us, false>(pos, undo, list[i]);
        leaves += countLeaves<Them, Controlled>(pos, depth - 1, control);
        unmakeMove<Us, false>(pos, undo, list[i]);
    }
    return leaves;
}

}  // namespace

template <Colour Us> int generateLegalMoves(Position& pos, Move* list) { return legalMoves<Us, GenLegal>(pos, list); }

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
template int generateLegalMoves<White>(Position&, Move*);
template int generateLegalMoves<Black>(Position&, Move*);
template uint64_t perft<White>(Position&, int);
template uint64_t perft<Black>(Position&, int);
