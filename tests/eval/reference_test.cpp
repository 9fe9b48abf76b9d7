// A second evaluation, written plainly from the rules term by term: it scans the board instead
// of using piece lists, pawn masks, caches and the king-zone tables, and reads only White's
// halves of the square tables (Black's through the board turned over). Both evaluations and
// winner(pos) must agree on every position of game trees, random games and random endings. Colour
// symmetry cannot see a mistake made alike for both colours; this comparison can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/make.h"
#include "board/movegen.h"
#include "eval/pst.h"
#include "eval_util.h"

namespace {

int at(int s) { return pos.board[s]; }
int fileOf(int s) { return s & 15; }
int rowOf(int s) { return s >> 4; }
// The playable board fills rows and files 4 to 11 of a 16x16 array and the rest is border. pawnOn
// and own test this first, so a border code is not mistaken for a man.
bool real(int s) { return s >= 0 && s < 256 && fileOf(s) >= 4 && fileOf(s) <= 11 && rowOf(s) >= 4 && rowOf(s) <= 11; }
int dist(int a, int b) { return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rowOf(a) - rowOf(b))); }
int other(int c) { return c ^ (White | Black); }
int up(int c) { return c == White ? 16 : -16; }
// Row seen from c's side: 4 is c's 1st rank, 11 its 8th.
int ownRow(int c, int s) { return c == White ? rowOf(s) : 15 - rowOf(s); }
// White's table entry for what a man of colour c gets on s.
int value(const SquareTable* table, int c, int s) { return table[0][c == White ? s : s ^ 0xF0]; }
bool pawnOn(int s) { return real(s) && (at(s) & 7) == Pawn; }
bool own(int c, int s) { return real(s) && at(s) != Empty && (at(s) & c); }

// Writes the 8th rank first, with a dot for each empty square and lower case for Black, so that a
// failed comparison shows its board.
std::string boardText() {
    std::string text;
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0; file < 8; file++) {
            const int code = at(makeSquare(file, rank));
            text += code == Empty ? '.' : "?PNBRQK"[code & 7] + (code & Black ? 'a' - 'A' : 0);
        }
        text += rank ? '/' : ' ';
    }
    return text + (pos.turn == White ? "w" : "b");
}

struct Count {
    int p, n, b, r, q, pieces;
};
Count countOf(int c) {
    Count k{0, 0, 0, 0, 0, 0};
    for (int s = 0; s < 256; s++) {
        if (!own(c, s)) continue;
        const int type = at(s) & 7;
        k.p += type == Pawn;
        k.n += type == Knight;
        k.b += type == Bishop;
        k.r += type == Rook;
        k.q += type == Queen;
    }
    // Pawns and the king are left out, so a side with only a king and pawns has pieces == 0.
    k.pieces = k.n + k.b + k.r + k.q;
    return k;
}
int find(int code) {
    for (int s = 0; s < 256; s++)
        if (real(s) && at(s) == code) return s;
    // Square 0 lies in the border, so 0 can stand for "no such man" and be tested as false. If
    // several men share the code, the lowest square is returned.
    return 0;
}

// The scale of one side; theirUnits as the rules run before have left them.
int sideScale(const Count& us, const Count& them, int units, int heavy, int theirUnits) {
    // Units count a minor as 1, a rook as 2 and a queen as 4; heavy counts a rook as 1 and a queen
    // as 2. The result is in sixteenths: 16 keeps the whole score and 0 makes it a draw.
    if (us.p == 0) {
        if (units == 1 || (units == 2 && us.n == 2)) return 0;
        if (units == 2 && us.b == 2 && theirUnits == 1 && them.n == 1) return 8;
        // Without pawns a lead of two units keeps the score: queen against rook is 4 - 2 = 2 and
        // gives 16, while rook against bishop is 2 - 1 = 1 and gives 2.
        return units - theirUnits > 1 || heavy > 2 ? 16 : 2;
    }
    if (us.p > 1 || them.n + them.b + them.r == 0) return 16;
    // The opponent may give up a minor, or a rook if it has no minor, for the last pawn, so the
    // lead is measured after that trade. Rook and pawn against rook and bishop is 2 - (3 - 1) = 0,
    // which gives 8.
    const int afterTheTrade = theirUnits - (them.n + them.b > 0 ? 1 : 2);
    if (units == 1 || (units == 2 && us.n == 2)) return 4;
    return units - afterTheTrade > 1 || heavy > 2 ? 16 : 8;
}

void scales(const Count& w, const Count& b, int& ws, int& bs, int& flags) {
    const int uW = w.n + w.b + 2 * w.r + 4 * w.q, hW = w.r + 2 * w.q;
    int uB = b.n + b.b + 2 * b.r + 4 * b.q, hB = b.r + 2 * b.q;
    ws = sideScale(w, b, uW, hW, uB);
    // White's one-pawn trade stays in force for all of Black's rules; Black's own does not.
    if (w.p == 1 && b.n + b.b > 0) {
        // With White's rook and pawn against a bishop, Black's units drop from 1 to 0 here, so
        // Black's scale comes out as 2 and not as the 0 of a lone minor.
        uB -= 1;
    } else if (w.p == 1 && b.r > 0) {
        uB -= 2;
        hB -= 1;
    }
    bs = sideScale(b, w, uB, hB, uW);
    flags = 0;
    if (w.pieces == 1 && b.pieces == 1) {
        if (w.p + b.p == 0 && ((w.r && b.r) || (w.q && b.q))) ws = bs = 0;
        if (w.b && b.b && std::abs(w.p - b.p) <= 2) flags = EVAL_SCALED + EVAL_BISHOP_ENDING;
        if (w.r && b.r && w.p + b.p == 1) flags |= EVAL_SCALED + EVAL_ROOK_PAWN_ENDING;
    }
    if (ws != 16 || bs != 16) flags |= EVAL_SCALED;
    // The early exit in referenceEvaluate returns an unscaled score, so it is allowed only when
    // both scales are full and each side has a piece.
    if (ws == 16 && bs == 16 && w.pieces && b.pieces) flags |= EVAL_LAZY;
}

// Number of c's pawns attacking s.
int pawnHits(int c, int s) { return (at(s - up(c) - 1) == c + Pawn) + (at(s - up(c) + 1) == c + Pawn); }
// The column may be 3 or 12 when a caller asks for the neighbour of an edge file; the border holds
// no pawn code, so the answer there is false.
bool pawnOnFile(int c, int column) {
    for (int row = 4; row <= 11; row++)
        if (at(16 * row + column) == c + Pawn) return true;
    return false;
}

struct Sums {
    int mg = 0, eg = 0;
};

// Pawn structure of c; passers and 2nd-rank pawns are counted on the side.
Sums pawnTerms(int c, int passers[], int& passerCount, int& homePawns) {
    const int u = up(c), them = other(c), pawn = c + Pawn;
    Sums t;
    passerCount = homePawns = 0;
    for (int p = 0; p < 256; p++) {
        if (!real(p) || at(p) != pawn) continue;
        const int row = ownRow(c, p);
        bool doubled = false, open = true;
        // Looks only behind the pawn, so of two pawns on e2 and e4 just the one on e4 pays the
        // penalty.
        for (int s = p - u; ownRow(c, s) >= 5; s -= u) doubled |= at(s) == pawn;
        for (int s = p + u; ownRow(c, s) <= 10; s += u) open &= !pawnOn(s);
        const bool isolated = !pawnOnFile(c, fileOf(p) - 1) && !pawnOnFile(c, fileOf(p) + 1);
        bool backward = false;
        if (!isolated) {
            // Pawns that hit the square in front stand level with this one, and the loop below
            // adds the neighbours further back to the 2nd rank. The pawn is unguarded if there are
            // none of either.
            bool unguarded = pawnHits(c, p + u) == 0;
            for (int s = p; ownRow(c, s) >= 6; s -= u) unguarded &= pawnHits(c, s) == 0;
            // A neighbour diagonally ahead saves the pawn, since one step brings them level,
            // unless that step is blocked by a pawn or an enemy pawn hits either square.
            const bool alone = (at(p + u - 1) != pawn && at(p + u + 1) != pawn) || pawnOn(p + u) ||
                               pawnHits(them, p) > 0 || pawnHits(them, p + u) > 0;
            // A pawn on the 2nd rank may also catch up with a neighbour one or two rows ahead by a
            // double step, if no pawn blocks the way and no enemy pawn hits a square of it.
            const bool doubleStep = row == 5 &&
                                    (at(p + u - 1) == pawn || at(p + u + 1) == pawn || at(p + 2 * u - 1) == pawn ||
                                     at(p + 2 * u + 1) == pawn) &&
                                    !pawnOn(p + u) && !pawnOn(p + 2 * u) && pawnHits(them, p) == 0 &&
                                    pawnHits(them, p + u) == 0 && pawnHits(them, p + 2 * u) == 0;
            backward = unguarded && alone && !doubleStep;
        }
        bool passed = false, candidate = false;
        if (open) {
            passed = true;
            // Enemy pawns that hit a square of the path stand on the neighbouring files further
            // ahead. For a White pawn on e5 the squares e5 and e6 are tested, which finds pawns on
            // d6, f6, d7 and f7.
            if (row != 10)
                for (int s = p; ownRow(c, s) <= 9; s += u) passed &= pawnHits(them, s) == 0;
            if (!passed) {
                // Support counts own neighbours level or behind, against counts enemy neighbours
                // ahead. White pawns on d4 and e4 facing one on d7 give the e-pawn 1 against 1, so
                // it is a candidate.
                int support = pawnHits(c, p + u), against = 0;
                for (int s = p; ownRow(c, s) >= 6; s -= u) support += pawnHits(c, s);
                for (int s = p; ownRow(c, s) <= 9; s += u) against += pawnHits(them, s);
                candidate = support >= against && pawnHits(c, p) >= pawnHits(them, p);
            }
        }
        t.mg += value(pstPawnMg, c, p);
        if (doubled) t.mg -= 10, t.eg -= 20;
        if (isolated) t.mg -= open ? 20 : 10, t.eg -= 20;
        if (backward) t.mg -= open ? 16 : 8, t.eg -= 10;
        // Only a flat 20 goes into the endgame sum here; passerTerm adds the rest from the squares
        // collected in passers.
        if (passed) t.mg += value(passedBonusMg, c, p), t.eg += 20, passers[passerCount++] = p;
        if (candidate) t.mg += value(candidateBonusMg, c, p), t.eg += value(candidateBonusEg, c, p);
        homePawns += row == 5;
    }
    return t;
}

int queening(int c, int s) { return (c == White ? 176 : 64) + fileOf(s); }

int passerTerm(int c, const int passers[], int count) {
    const int u = up(c), them = other(c);
    const int ownKing = find(c + King), enemyKing = find(them + King);
    int eg = 0;
    for (int i = 0; i < count; i++) {
        const int d = passers[i], f = d + u;
        int base = 0;
        if (countOf(them).pieces == 0) {
            bool blocked = false;
            // Any own man further up the file, the king included, rules out the free run to the
            // queening square.
            for (int s = f; real(s); s += u) blocked |= own(c, s);
            const int start = ownRow(c, d) == 5 ? d + u : d;
            const int q = queening(c, start);
            // The pawn runs home if the enemy king is too far away, with one move more for the
            // king when it is on turn. For a White pawn on a4 and a Black king on f6 the distances
            // are 4 and 5: it wins the race with White to move, not with Black. A pawn on its 2nd
            // rank is measured from the next square because of the double step.
            if (!blocked && dist(enemyKing, q) > dist(start, q) + (pos.turn == them)) base = 920;
            // The own king escorts the pawn if it is next to both the pawn and the queening
            // square. On an edge file it must not stand on the pawn's own file, where it would be
            // in the way.
            if (!base && dist(ownKing, d) <= 1 && dist(ownKing, queening(c, d)) <= 1 &&
                (fileOf(ownKing) != fileOf(d) || (fileOf(d) != 4 && fileOf(d) != 11)))
                base = 920;
        }
        if (!base) {
            const Move push = makeMoveWord(f, d, Pawn);
            // The lower base applies if the square in front is occupied or the exchange there
            // loses material. The occupied test comes first, so see is asked only about a step
            // that can be played.
            base = at(f) != Empty || (c == White ? see<White>(pos, push) : see<Black>(pos, push)) < 0 ? 120 : 180;
        }
        // The kings are measured from the square in front, and 128 rounds to the nearest. Base 180
        // with the enemy king 4 away and the own king 2 away makes 180 + 80 - 10 = 250, kept whole
        // by a scale of 256.
        eg += ((base + 20 * dist(f, enemyKing) - 5 * dist(f, ownKing)) * value(passerScale, c, d) + 128) / 256;
    }
    return eg;
}

// The square next to king k that a ray walk from s along o meets first, 0 if none.
int zoneOnRay(int s, int k, int o) {
    // Men in the way are ignored here; pieceTerms asks clearLine about them afterwards.
    for (int t = s + o; real(t) && t != k; t += o)
        if (dist(t, k) == 1) return t;
    return 0;
}
bool clearLine(int s, int t) {
    // Takes the sign of the row and file differences as one step, so the two squares must share a
    // line or diagonal, or the loop would miss t. The end square itself is not tested and may be
    // occupied.
    const int step =
        16 * ((rowOf(t) > rowOf(s)) - (rowOf(t) < rowOf(s))) + (fileOf(t) > fileOf(s)) - (fileOf(t) < fileOf(s));
    for (int x = s + step; x != t; x += step)
        if (at(x) != Empty) return false;
    return true;
}

struct PieceSums {
    int mg = 0, eg = 0, attackers = 0, weight = 0;
};

PieceSums pieceTerms(int c, bool attacks, int enemyHomePawns) {
    static const int jumps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
    static const int diagonals[4] = {-17, -15, 15, 17};
    static const int lines[4] = {-16, -1, 1, 16};
    // The order of the offsets matters in these ray lists, because it decides which zone squares
    // are kept below.
    static const int both[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
    const int them = other(c), enemyKing = find(them + King);
    const auto reachable = [c](int s) { return at(s) == Empty || (real(s) && !(at(s) & c)); };
    // A rook or queen on the 7th rank is rewarded only if the enemy king is on its back rank or
    // enemy pawns are still at home.
    const bool seventh = ownRow(c, enemyKing) == 11 || enemyHomePawns > 0;
    PieceSums t;
    for (int s = 0; s < 256; s++) {
        const int type = own(c, s) ? at(s) & 7 : 0;
        if (type < Knight || type > Queen) continue;
        int count = 0;
        bool hits = false;
        if (type == Knight) {
            for (int j : jumps) {
                count += reachable(s + j);
                // The square next to the king counts even if an own man stands on it, unlike in
                // the mobility count.
                hits |= real(s + j) && dist(s + j, enemyKing) == 1;
            }
        } else {
            const int* rays = type == Bishop ? diagonals : type == Rook ? lines : both;
            const int n = type == Queen ? 8 : 4;
            int zone = 0, zone2 = 0;  // a bishop or rook keeps the last ray's square; a queen the first and the last
            for (int i = 0; i < n; i++) {
                int x = s + rays[i];
                for (; at(x) == Empty; x += rays[i]) count++;
                count += reachable(x);
                // The chosen variable is overwritten by each later ray. A queen with three such
                // rays keeps the first and the third, and the second is lost.
                if (const int z = zoneOnRay(s, enemyKing, rays[i])) (type == Queen && zone ? zone2 : zone) = z;
            }
            hits = (zone && clearLine(s, zone)) || (zone2 && clearLine(s, zone2));
        }
        if (type == Knight) {
            // Mobility is measured against a middle value for each type: a knight with 2 squares
            // gets 4 * (2 - 4) = -8.
            t.mg += value(pstKnightMg, c, s) + 4 * (count - 4);
            t.eg += value(pstKnightEg, c, s) + 4 * (count - 4);
        } else if (type == Bishop) {
            t.mg += value(pstBishopMg, c, s) + 5 * (count - 6);
            t.eg += value(pstBishopEg, c, s) + 5 * (count - 6);
        } else if (type == Rook) {
            t.mg += value(pstRookMg, c, s) + 2 * (count - 7) - 10;
            t.eg += 4 * (count - 7) - 10;
            if (!pawnOnFile(c, fileOf(s))) {
                // The file has no own pawn at this point, so an enemy pawn makes it half open for
                // 10 and none makes it open for 20.
                const int open = pawnOnFile(them, fileOf(s)) ? 10 : 20;
                t.mg += open;
                t.eg += open;
                const int apart = std::abs(fileOf(s) - fileOf(enemyKing));
                if (attacks) t.mg += apart == 0 ? 20 : apart == 1 ? 10 : 0;
            }
            if (ownRow(c, s) == 10 && seventh) t.mg += 20, t.eg += 40;
        } else {
            t.mg += value(pstQueenMg, c, s) + (count - 13);
            t.eg += value(pstQueenEg, c, s) + 2 * (count - 13);
            if (ownRow(c, s) == 10 && seventh) t.mg += 10, t.eg += 20;
        }
        // A piece counts once however many zone squares it hits. The number of attackers later
        // picks the entry of attackScale that multiplies the summed weight.
        if (attacks && hits) {
            t.attackers += 1;
            t.weight += type == Rook ? 2 : type == Queen ? 4 : 1;
        }
    }
    return t;
}

int shelterAt(int c, int k) {
    const int them = other(c);
    // Own pawns level with or in front of the king, nearest first; enemy pawns, most advanced first.
    const auto nearestRow = [c, k](int code, int column, bool onlyAhead) {
        for (int i = 4; i <= 11; i++) {
            // Rows are taken from c's back rank upwards for both colours, so the first match is
            // the pawn nearest to that side.
            const int row = c == White ? i : 15 - i;
            if (onlyAhead && ownRow(c, 16 * row) < ownRow(c, k)) continue;
            if (at(16 * row + column) == code) return ownRow(c, 16 * row);
        }
        // No pawn can stand on row 11, so that index serves as the entry for a file without one.
        return 11;
    };
    const int column = fileOf(k);
    int shelter = 0, storm = 0;
    for (int f = column - 1; f <= column + 1; f++) {
        if (f < 4 || f > 11) continue;
        // The king's own file counts twice. For a king on an edge file only two files are added,
        // as the third lies in the border.
        shelter += (f == column ? 2 : 1) * shelterPenalty[0][nearestRow(c + Pawn, f, true)];
        storm += stormPenalty[0][nearestRow(them + Pawn, f, false)];
    }
    // A shelter without any penalty still costs 11, so it does not come out as free.
    return (shelter == 0 ? 11 : shelter) + storm;
}

int shelterTerm(int c) {
    const int flip = c == White ? 0 : 0xF0;
    const int here = shelterAt(c, find(c + King));
    int best = here;
    // A zero in moved means that the man has not left its square. While king and rook are both
    // unmoved, the shelter after castling is tried as well, whether or not castling is possible
    // now.
    if (!pos.moved[E1 ^ flip]) {
        if (!pos.moved[H1 ^ flip]) best = std::min(best, shelterAt(c, G1 ^ flip));
        if (!pos.moved[A1 ^ flip]) best = std::min(best, shelterAt(c, B1 ^ flip));
    }
    // The better shelter counts only half: 60 here and 20 after castling make 40.
    return (here + best) / 2;
}

// The fixed-square patterns, written from White's side and turned over for Black.
Sums patternTerms() {
    Sums t;
    for (int c : {White, Black}) {
        const int f = c == White ? 0 : 0xF0, sign = c == White ? 1 : -1;
        const auto is = [f](int s, int code) { return at(s ^ f) == code; };
        const int bishop = c + Bishop, pawn = other(c) + Pawn, mine = c + Pawn, rook = c + Rook, king = c + King;
        int mg = 0, eg = 0;
        if ((is(A7, bishop) && is(B6, pawn)) || (is(B8, bishop) && is(C7, pawn))) mg -= 100, eg -= 100;
        if ((is(H7, bishop) && is(G6, pawn)) || (is(G8, bishop) && is(F7, pawn))) mg -= 100, eg -= 100;
        if (is(A6, bishop) && is(B5, pawn)) mg -= 50, eg -= 50;
        if (is(H6, bishop) && is(G5, pawn)) mg -= 50, eg -= 50;
        if (is(D2, mine) && !is(D3, Empty) && is(C1, bishop)) mg -= 50;
        if (is(E2, mine) && !is(E3, Empty) && is(F1, bishop)) mg -= 50;
        // The alternatives share one condition, so a rook shut in by its king costs 50 once per
        // wing.
        if ((is(C1, king) || is(B1, king)) && (is(A1, rook) || is(A2, rook) || is(B1, rook))) mg -= 50;
        if ((is(G1, king) || is(F1, king)) && (is(H1, rook) || is(H2, rook) || is(G1, rook))) mg -= 50;
        t.mg += sign * mg;
        t.eg += sign * eg;
    }
    return t;
}

// Phase 0 gives the middlegame value and 256 the endgame value. Dividing once, after adding, keeps
// the rounding the same as for a single number.
int blend(int phase, int mg, int eg) { return (phase * eg + (256 - phase) * mg) / 256; }

int referenceEvaluate(int alpha, int beta) {
    const Count w = countOf(White), b = countOf(Black);
    int mg = 80 * (w.p - b.p) + 325 * (w.n + w.b - b.n - b.b) + 500 * (w.r - b.r) + 1000 * (w.q - b.q) +
             50 * (w.b >= 2) - 50 * (b.b >= 2);
    // Copied before the bonus for the side to move is added, since that bonus differs between the
    // two sums.
    int eg = mg + 10 * (w.p - b.p);
    // The full set has 8 minors, 4 rooks and 2 queens, 8 + 8 + 8 = 24, which gives 0. Promotions
    // could push it below zero, hence the lower bound.
    const int f = std::max(0, 24 - (w.n + w.b + b.n + b.b) - 2 * (w.r + b.r) - 4 * (w.q + b.q));
    const int phase = (256 * f + 12) / 24;
    int ws, bs, flags;
    scales(w, b, ws, bs, flags);
    mg += pos.turn == White ? 20 : -20;
    eg += pos.turn == White ? 10 : -10;
    if (flags & EVAL_LAZY) {
        const int lazy = blend(phase, mg, eg);
        // The exit is taken only if the rough score misses the window by at least 400. The bounds,
        // like the score, are from White's point of view.
        if (lazy - 400 >= beta || lazy + 400 <= alpha) return lazy;
    }
    if (flags & EVAL_SCALED) {
        if (ws == 0 && bs == 0) return 0;
        int lowered = 16;
        const int wb = find(pieceCode(White, Bishop)), bb = find(pieceCode(Black, Bishop));
        // The parity of file plus row is the colour of a square, so unequal parities mean bishops
        // of opposite colours.
        if ((flags & EVAL_BISHOP_ENDING) && (fileOf(wb) + rowOf(wb)) % 2 != (fileOf(bb) + rowOf(bb)) % 2) lowered = 8;
        const int wp = find(pieceCode(White, Pawn)), bp = find(pieceCode(Black, Pawn)),
                  wk = find(pieceCode(White, King)), bk = find(pieceCode(Black, King));
        // Holds when the defending king stands on the pawn's file in front of it. The test for a
        // nonzero square skips the side that has no pawn.
        if ((flags & EVAL_ROOK_PAWN_ENDING) && ((wp && fileOf(bk) == fileOf(wp) && rowOf(bk) > rowOf(wp)) ||
                                                (bp && fileOf(wk) == fileOf(bp) && rowOf(wk) < rowOf(bp))))
            lowered = 1;
        // Only a full scale is lowered. With White's rook and pawn against a rook, White's 16 can
        // fall to 1 while Black's 2 stays.
        if (ws == 16) ws = lowered;
        if (bs == 16) bs = lowered;
    }
    int whitePassers[8], blackPassers[8], whiteCount, blackCount, whiteHome, blackHome;
    const Sums wp = pawnTerms(White, whitePassers, whiteCount, whiteHome);
    const Sums bp = pawnTerms(Black, blackPassers, blackCount, blackHome);
    mg += wp.mg - bp.mg;
    eg += wp.eg - bp.eg;
    eg += passerTerm(White, whitePassers, whiteCount) - passerTerm(Black, blackPassers, blackCount);
    const bool whiteAttacks = w.q && w.pieces >= 2, blackAttacks = b.q && b.pieces >= 2;
    // Each side gets the other's count of home pawns, as those are the targets on its 7th rank.
    const PieceSums wt = pieceTerms(White, whiteAttacks, blackHome), bt = pieceTerms(Black, blackAttacks, whiteHome);
    mg += wt.mg - bt.mg;
    eg += wt.eg - bt.eg;
    const int wk = find(pieceCode(White, King)), bk = find(pieceCode(Black, King));
    mg += value(pstKingMg, White, wk) - value(pstKingMg, Black, bk);
    // Black's shelter value is a penalty, so it is added to White's score, and only while White
    // has a queen and another piece to attack with.
    if (whiteAttacks) mg += 20 * wt.weight * attackScale[wt.attackers] / 256 + shelterTerm(Black);
    if (blackAttacks) mg -= 20 * bt.weight * attackScale[bt.attackers] / 256 + shelterTerm(White);
    eg += value(pstKingEg, White, wk) - value(pstKingEg, Black, bk);
    const Sums pt = patternTerms();
    const int score = blend(phase, mg + pt.mg, eg + pt.eg);
    // The side that is ahead supplies the scale: 300 with a White scale of 8 becomes 150.
    return score * (score > 0 ? ws : bs) / 16;
}

// ---- winner ----

int normalKpk(int p, int d, int a, bool pawnSideToMoves) {
    // The squares come already turned, so that the pawn moves up the board on one of the files a
    // to d. p is the pawn, d the defending king and a the attacking king; a nonzero result means a
    // draw.
    const int row = rowOf(p);
    const bool diagonallyBehind = a == p - 15 || a == p - 17, beside = a == p - 1 || a == p + 1;
    if (d == p + 16) {
        // With the defender right in front, a pawn below the 7th rank draws. On the 7th it draws
        // if the pawn's side is to move with its king diagonally behind, or if neither holds.
        if (row < 10 || pawnSideToMoves == diagonallyBehind) return 1;
    } else if (d == p + 32) {
        if (row <= 8 || !pawnSideToMoves || !beside) return 1;
    } else if (beside) {
        if (pawnSideToMoves && d == a + 32) return 1;
    } else if (a == p + 15 || a == p + 16 || a == p + 17) {
        if (pawnSideToMoves && row <= 7 && d == a + 32) return 1;
    }
    if (fileOf(p) != 4) return 0;
    // An edge pawn also draws if the defender is at or next to A8, or holds the attacking king on
    // the a-file from the c-file, on a row above both the pawn and the 3rd rank.
    return dist(d, A8) <= 1 || (fileOf(a) == 4 && fileOf(d) == 6 && rowOf(d) > std::max(row, 6));
}

int referenceWinner() {
    const Count w = countOf(White), b = countOf(Black);
    if (w.pieces >= 3 || b.pieces >= 3 || (w.p && b.p)) return 24;
    const auto cannotWin = [](const Count& k) {
        return k.p == 0 && (k.pieces == 0 || (k.pieces == 1 && k.n + k.b == 1) || (k.pieces == 2 && k.n == 2));
    };
    // The result is a set of colour bits for the sides that can still win: knight against rook
    // clears White's bit from 24 and leaves 16.
    int r = 24 & ~(cannotWin(w) ? White : 0) & ~(cannotWin(b) ? Black : 0);
    for (int c : {Black, White}) {
        const Count& mine = c == White ? w : b;
        const Count& theirs = c == White ? b : w;
        if (theirs.p + theirs.pieces != 0 || mine.p != 1) continue;
        const int p = find(c + Pawn);
        // Turns the board over for Black and swaps the wings for files e to h. A Black pawn on h2
        // (0x5B) becomes one on a7 (0xA4), so one set of rules serves all cases.
        const int flip = (c == White ? 0 : 0xF0) ^ (fileOf(p) >= 8 ? 15 : 0);
        const int np = p ^ flip, defender = find(other(c) + King) ^ flip;
        const int attacker = find(c + King) ^ flip, bishop = find(c + Bishop) ^ flip;
        const bool wrongBishop = fileOf(np) == 4 && dist(defender, A8) <= 1 &&
                                 (fileOf(bishop) + rowOf(bishop)) % 2 != (fileOf(A8) + rowOf(A8)) % 2;
        bool draw = false;
        if (mine.pieces == 0) draw = normalKpk(np, defender, attacker, pos.turn == c);
        if (mine.pieces == 1 && mine.b == 1) draw = wrongBishop;
        if (draw) return 0;
        if (c == Black) return 16;
    }
    return r;
}

// ---- positions ----

struct Tally {
    long positions = 0;
    // The fixed seed repeats the same positions on every run, so a failure can be reproduced.
    std::mt19937 random{20240611};
};

void compare(Tally& t) {
    ++t.positions;
    const Count w = countOf(White), b = countOf(Black);
    // Bare kings hit whatever the material slot of key 0 holds; the cache test covers them.
    if (w.p + w.pieces + b.p + b.pieces != 0) {
        // The infinite window rules out the early exit and compares all terms. The narrow window
        // below then tests that exit with a random bound.
        ASSERT_EQ(fullEval(), referenceEvaluate(-Infinity, Infinity)) << boardText();
        const int alpha = static_cast<int>(t.random() % 2400) - 1200;
        ASSERT_EQ(evaluate(pos, mainWorker().caches, alpha, alpha + 1), referenceEvaluate(alpha, alpha + 1))
            << boardText() << " " << alpha;
    }
    if (w.pieces <= 2 && b.pieces <= 2) {
        ASSERT_EQ(winner(pos), referenceWinner()) << boardText();
    }
}

// Plays each generated move and keeps it if the own king is not attacked afterwards. The move is
// taken back in either case, so the position is unchanged on return.
template <Colour Us>
int legalMoves(Move* out) {
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    int k = 0;
    for (int i = 0; i < n; i++) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        if (!attackedBy<opposite(Us)>(pos, listOf(pos, Us).king)) out[k++] = list[i];
        unmakeMove<Us>(pos, undo, list[i]);
    }
    return k;
}

template <Colour Us>
void walk(int depth, Tally& t) {
    compare(t);
    // A failed assertion only leaves compare, so the walk has to look for it here and in its loop
    // to stop early.
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    Move list[MaxMoves];
    const int n = legalMoves<Us>(list);
    for (int i = 0; i < n && !::testing::Test::HasFatalFailure(); i++) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        walk<opposite(Us)>(depth - 1, t);
        unmakeMove<Us>(pos, undo, list[i]);
    }
}

TEST(ReferenceEvaluation, AgreesOverPerftTrees) {
    ensureEval();
    Tally t;
    for (const PerftCase& c : loadPerftCases()) {
        ASSERT_TRUE(setEvalPosition(c.fen.c_str()));
        if (pos.turn == White)
            walk<White>(2, t);
        else
            walk<Black>(2, t);
        if (HasFatalFailure()) FAIL() << c.fen;
    }
    EXPECT_GT(t.positions, 40000);
}

// Random games that prefer captures run down into the endings the trees do not reach.
TEST(ReferenceEvaluation, AgreesOverRandomGames) {
    ensureEval();
    Tally t;
    for (int game = 0; game < 400 && !HasFatalFailure(); game++) {
        setTestStart();
        for (int ply = 0; ply < 200 && !HasFatalFailure(); ply++) {
            compare(t);
            Move list[MaxMoves];
            const int n = pos.turn == White ? legalMoves<White>(list) : legalMoves<Black>(list);
            if (n == 0) break;
            Move m = list[t.random() % n];
            // Up to three new draws replace a quiet move, which makes captures more likely without
            // forcing them.
            for (int tries = 0; tries < 3 && !(m & MaskCaptured); tries++) m = list[t.random() % n];
            UndoRecord undo;
            if (pos.turn == White)
                makeMove<White>(pos, undo, m);
            else
                makeMove<Black>(pos, undo, m);
        }
    }
    EXPECT_GT(t.positions, 50000);
}

// Kings with up to five other men dropped at random: pawn endings, minor and rook endings.
TEST(ReferenceEvaluation, AgreesOverRandomEndings) {
    ensureEval();
    Tally t;
    const int men[] = {pieceCode(White, Pawn),   pieceCode(White, Pawn),   pieceCode(Black, Pawn),
                       pieceCode(Black, Pawn),   pieceCode(White, Knight), pieceCode(White, Bishop),
                       pieceCode(White, Rook),   pieceCode(White, Queen),  pieceCode(Black, Knight),
                       pieceCode(Black, Bishop), pieceCode(Black, Rook),   pieceCode(Black, Queen)};
    while (t.positions < 150000 && !HasFatalFailure()) {
        for (int s = 0; s < 256; s++) {
            pos.board[s] = real(s) ? Empty : Guard;
            // Marking every square as moved removes all castling, so the shelter is judged only
            // where the king stands.
            pos.moved[s] = 1;
        }
        const int extra = static_cast<int>(t.random() % 6);
        for (int i = -2; i < extra; i++) {
            const int code = i == -2 ? pieceCode(White, King) : i == -1 ? pieceCode(Black, King) : men[t.random() % 12];
            int s;
            do {
                const int rank =
                    (code & 7) == Pawn ? 1 + static_cast<int>(t.random() % 6) : static_cast<int>(t.random() % 8);
                s = makeSquare(static_cast<int>(t.random() % 8), rank);
            } while (pos.board[s] != Empty);
            pos.board[s] = code;
        }
        pos.turn = t.random() % 2 ? White : Black;
        pos.enpassantSquare = 0;
        // The board was written directly, so lists and keys must be rebuilt before any function
        // that uses them is called.
        rebuildPosition(pos);
        const int wk = listOf(pos, White).king, bk = listOf(pos, Black).king;
        // Drops positions with touching kings or with the side not to move in check. They do not
        // count towards the total, as only compare raises it.
        if (dist(wk, bk) <= 1 || (pos.turn == White ? attackedBy<White>(pos, bk) : attackedBy<Black>(pos, wk))) continue;
        compare(t);
    }
}

}  // namespace
