#include "search/search.h"

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/limits.h"
#include "search/tablebase.h"

namespace {

// A quiet move late in the list whose cut-off ratio is below this (of the picker's full
// 16384, 60%) is searched one ply shallower first.
constexpr int ReductionRatio = 9830;

// The evaluation speaks for White; the searches want the side to move's view and window.
template <Colour Us> inline int staticScore(Worker& w, int alpha, int beta) {
    if constexpr (Us == White)
        return evaluate(w.pos, w.caches, alpha, beta);
    else
        return -evaluate(w.pos, w.caches, -beta, -alpha);
}

// Counts the node; every PollInterval nodes each worker publishes its count and thread 0
// polls the input and applies the stop rules. 1 when the node must not be searched: the
// search has been stopped, or the node limit is reached (so the count never passes it).
inline int countNode(Worker& w, int ply) {
    SearchShared& sh = w.shared;
    if (w.nodes >= sh.limits.nodeLimit) sh.stop = 1;
    if (sh.stop.load(std::memory_order_relaxed)) return 1;
    ++w.nodes;
    if (ply > w.seldepth) w.seldepth = ply;
    if (--w.pollCountdown <= 0) {
        w.pollCountdown = PollInterval;
        w.publishedNodes.store(w.nodes, std::memory_order_relaxed);
        w.publishedTbHits.store(w.tbHits, std::memory_order_relaxed);
        if (w.id == 0) pollAndCheckLimits(w);
    }
    return 0;
}

// Dead-drawn material and mate distance: may settle the node (returns 1 with its score in result)
// or narrow the window.
template <Colour Us> inline int boundedByRules(const Position& pos, int ply, int& alpha, int& beta, int& result) {
    constexpr Colour Them = opposite(Us);
    if (listOf(pos, Us).pieceCount <= 2 && listOf(pos, Them).pieceCount <= 2) {
        // winner's bits are the colour codes: Them's bit missing means Us cannot lose.
        const int w = winner(pos);
        if (w == 0) {
            result = 0;
            return 1;
        }
        if ((w & Them) == 0 && alpha < 0) {
            if (beta <= 0) {
                result = 0;
                return 1;
            }
            alpha = 0;
        }
        if ((w & Us) == 0 && beta > 0) {
            if (alpha >= 0) {
                result = 0;
                return 1;
            }
            beta = 0;
        }
    }
    const int lo = ply - Infinity;
    if (alpha < lo) {
        if (lo >= beta) {
            result = lo;
            return 1;
        }
        alpha = lo;
    }
    const int hi = Infinity - 1 - ply;
    if (hi < beta) {
        if (alpha >= hi) {
            result = hi;
            return 1;
        }
        beta = hi;
    }
    return 0;
}

// The score of a tablebase class at ply, from the side to move's view: with the fifty-move
// rule a cursed win and a blessed loss are draws.
inline int tablebaseScore(int wdl, bool rule50, int ply) {
    switch (wdl) {
    case TbWinning: return TbWin - ply;
    case TbCursedWin: return rule50 ? 0 : TbWin - ply;
    case TbBlessedLoss: return rule50 ? 0 : ply - TbWin;
    case TbLoss: return ply - TbWin;
    default: return 0;
    }
}

// m made, searched by the opponent on alpha .. beta (this node's view) and unmade.
template <Colour Us>
inline int searchMove(Worker& w, Move m, int depth, int ply, bool checkFlag, int alpha, int beta, NodeType nodeType) {
    Position& pos = w.pos;
    UndoRecord undo;
    Move reply;
    makeMove<Us>(pos, undo, m);
    const int s = -search<opposite(Us)>(w, depth, ply + 1, checkFlag, -beta, -alpha, nodeType, reply);
    unmakeMove<Us>(pos, undo, m);
    return s;
}

// The pass: the opponent moves twice in a row, searched on the null window at beta. It clears
// the en-passant, fifty-move and capture squares and stands for a move in the key history.
template <Colour Us> int searchNullMove(Worker& w, int depth, int ply, int beta, NodeType nodeType) {
    Position& pos = w.pos;
    const int savedEnpassant = pos.enpassantSquare;
    const int savedRule50 = pos.rule50moves;
    const int savedCapture = pos.captureSquare;
    const HashKey savedPieceKey = pos.pieceKey;
    pos.enpassantSquare = pos.rule50moves = pos.captureSquare = 0;
    pos.turn = opposite(Us);
    pos.keyHistory[pos.keys++] = positionKey(pos);
    pos.pieceKey ^= sideKey;
    Move reply;
    const int s = -search<opposite(Us)>(w, depth - 4 * Ply, ply + 1, false, -beta, -beta + 1, childType(nodeType), reply);
    --pos.keys;
    pos.enpassantSquare = savedEnpassant;
    pos.rule50moves = savedRule50;
    pos.captureSquare = savedCapture;
    pos.pieceKey = savedPieceKey;
    pos.turn = Us;
    return s;
}

}  // namespace

template <Colour Us> int isPassedPawnMove(const Position& pos, Move m) {
    constexpr Colour Them = opposite(Us);
    constexpr int Up = Us == White ? 16 : -16;
    constexpr int enemyPawn = pieceCode(Them, Pawn);
    // Past the 7th rank nothing can stand in front: every such pawn counts as passed.
    for (int s = moveTo(m) + Up; relativeRank<Us>(s) <= Rank7; s += Up)
        if (pos.board[s - 1] == enemyPawn || pos.board[s] == enemyPawn || pos.board[s + 1] == enemyPawn) return 0;
    return 1;
}

template <Colour Us> int tacticalExtension(const Position& pos, Move m) {
    int e = 0;
    if (moveTo(m) == pos.captureSquare && see<Us>(pos, m) > 0) e += Ply;
    if (moveType(m) == Pawn) {
        if (relativeRank<Us>(moveTo(m)) == Rank7 && see<Us>(pos, m) >= 0) e += Ply;
        if (isPassedPawnMove<Us>(pos, m)) e += Ply;
    }
    return e;
}

template <Colour Us> int quiesce(Worker& w, int depth, int ply, bool inCheck, int alpha, int beta) {
    constexpr Colour Them = opposite(Us);
    Position& pos = w.pos;
    if (countNode(w, ply)) return 0;
    if (isDraw(pos)) return 0;
    // The line is as long as it may get: score it where it stands.
    if (ply >= MaxPly) return staticScore<Us>(w, alpha, beta);
    int settled;
    if (boundedByRules<Us>(pos, ply, alpha, beta, settled)) return settled;

    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    int best, count, stage;
    if (!inCheck) {
        best = staticScore<Us>(w, alpha, beta);
        if (best > alpha) {
            if (best >= beta) return best;
            alpha = best;
        }
        count = generateCaptures<Us>(pos, moves);
        scoreAndSort(count, moves, scores, captureOrderValue);
        stage = 1;
    } else {
        best = NoScore;
        count = genEvasions<Us>(pos, moves);
        scoreAndSort(count, moves, scores, [](Move m) { return moveIsQuiet(m) ? -24000 : captureOrderValue(m); });
        stage = 3;
    }

    for (int index = 0;;) {
        if (index >= count) {
            // Quiet checks only at the first levels, once no capture has cut the node off.
            if (stage == 1 && depth > -Ply) {
                count = genChecks<Us>(pos, moves);
                index = 0;
                stage = 2;
                continue;
            }
            break;
        }
        const Move m = moves[index++];
        if (stage == 1) {
            if (!isGoodTactical<Us>(pos, m) || !isLegalMove<Us>(pos, m)) continue;
        } else if (stage == 2) {
            if (see<Us>(pos, m) < 0 || !isLegalMove<Us>(pos, m)) continue;
        }
        const bool checkFlag = givesCheck<Us>(pos, m);
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        const int s = -quiesce<Them>(w, depth + (checkFlag ? Ply : 0) - Ply, ply + 1, checkFlag, -beta, -alpha);
        unmakeMove<Us>(pos, undo, m);
        if (s > best) {
            best = s;
            if (s > alpha) {
                if (s >= beta) return s;
                alpha = s;
            }
        }
    }
    return best == NoScore ? ply - Infinity : best;
}

template <Colour Us>
int verifySearch(Worker& w, int depth, int ply, bool inCheck, int alpha, int beta, Move hashMove, Move& bestOut) {
    Position& pos = w.pos;
    bestOut = NoMove;
    if (countNode(w, ply)) return 0;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    Move bad[MaxMoves];
    MovePicker picker;
    initMovePicker<Us>(w, hashMove, ply, picker, inCheck, moves, scores);
    int best = NoScore;
    for (Move m; (m = nextMove<Us>(w, moves, picker, scores, bad)) != NoMove;) {
        const bool checkFlag = givesCheck<Us>(pos, m);
        const int s = searchMove<Us>(w, m, depth + (checkFlag ? Ply : 0) - Ply, ply, checkFlag, alpha, beta, AllNode);
        if (s > best) {
            best = s;
            if (s > alpha) {
                bestOut = m;
                if (s >= beta) return s;
                alpha = s;
            }
        }
    }
    return best == NoScore ? 0 : best;
}

template <Colour Us>
int search(Worker& w, int depth, int ply, bool inCheck, int alpha, int beta, NodeType nodeType, Move& bestOut) {
    constexpr Colour Them = opposite(Us);
    SearchShared& st = w.shared;
    TransTable& table = st.table;
    Position& pos = w.pos;
    if (depth < 1) return quiesce<Us>(w, 0, ply, inCheck, alpha, beta);
    bestOut = NoMove;
    if (countNode(w, ply)) return 0;
    if (isDraw(pos)) return 0;
    // Recursion guard: every ply pushes a key, and Position::keyHistory has room for 1024 plies
    // beyond the game; a line this deep (only chains of extensions get here) ends as a leaf.
    if (ply >= MaxPly) return staticScore<Us>(w, alpha, beta);
    int settled;
    if (boundedByRules<Us>(pos, ply, alpha, beta, settled)) return settled;

    Move hashMove = NoMove;
    if (TransEntry e; transProbe(table, positionKey(pos), e)) {
        hashMove = e.move;
        if (nodeType != PVNode) {
            int lower = -Infinity, upper = Infinity;
            if (e.lowerDepth >= depth) {
                lower = scoreFromTrans(e.lowerBound, ply);
                if (lower >= beta) return lower;
            }
            if (e.upperDepth >= depth) {
                upper = scoreFromTrans(e.upperBound, ply);
                if (upper <= alpha) return upper;
            }
            if (lower == upper) return lower;
        }
    }

    const int startAlpha = alpha;
    int best = NoScore;
    int futilityValue = NoScore;
    Move storeMove = NoMove;
    int movesSearched = 0;
    const PieceList& own = listOf(pos, Us);

    // What the tables know settles a draw and bounds a win or a loss; a bound that does not cut
    // the window still holds in a PV node, as the floor or the ceiling of its score.
    int tbCeiling = Infinity;
    if (const TablebaseOptions& tb = st.options.tb; tb.probeMen > 0 && depth >= tb.probeDepth * Ply &&
                                                    pos.rule50moves == 0 && tablebasePosition(pos, tb.probeMen)) {
        if (const int wdl = probeWdl(pos); wdl != TbFailed) {
            ++w.tbHits;
            const int value = tablebaseScore(wdl, tb.rule50, ply);
            const HashKey key = positionKey(pos);
            if (value == 0) {
                transStore(table, key, NoMove, depth, 0, 0);
                return 0;
            }
            if (value > 0) {
                if (value >= beta) {
                    transStore(table, key, NoMove, depth, scoreToTrans(value, ply), Infinity);
                    return value;
                }
                if (nodeType == PVNode) {
                    best = value;
                    if (value > alpha) alpha = value;
                }
            } else {
                if (value <= alpha) {
                    transStore(table, key, NoMove, depth, -Infinity, scoreToTrans(value, ply));
                    return value;
                }
                if (nodeType == PVNode) tbCeiling = value;
            }
        }
    }

    if (nodeType != PVNode && depth > Ply && !inCheck && own.pieceCount >= 1 && beta >= -MateBound && beta <= MateBound &&
        (depth <= 4 * Ply || staticScore<Us>(w, alpha, beta) >= beta)) {
        const int s = searchNullMove<Us>(w, depth, ply, beta, nodeType);
        if (st.stop) return 0;
        if (s >= beta) {
            if (depth > 5 * Ply && own.pieceCount <= 1) {
                // Little material: zugzwang is likely, so the pass must be confirmed by real moves.
                Move m;
                const int r = verifySearch<Us>(w, depth - 5 * Ply, ply, false, alpha, beta, hashMove, m);
                if (st.stop) return 0;
                if (r >= beta) {
                    if (m != NoMove && moveIsQuiet(m)) {
                        countQuietCutoff(w.history, pos, 1, &m);
                        updateKillersAndHistory(w.history, pos, depth, m, ply);
                    }
                    transStore(table, positionKey(pos), m, depth, scoreToTrans(r, ply), Infinity);
                    return r;
                }
            } else {
                // A pass proves no mate: the cut-off is capped below the mate scores. A
                // tablebase score is kept, as a distance from this node like any other.
                const int capped = s > MateBound ? MateBound : s;
                transStore(table, positionKey(pos), NoMove, depth, scoreToTrans(capped, ply), Infinity);
                return capped;
            }
        }
    }

    if (nodeType == PVNode && depth > 2 * Ply && hashMove == NoMove) {
        Move m;
        int r = search<Us>(w, depth - 2 * Ply, ply, inCheck, alpha, beta, PVNode, m);
        if (st.stop) return 0;
        if (r <= alpha) {
            r = search<Us>(w, depth - 2 * Ply, ply, inCheck, -Infinity, beta, PVNode, m);
            if (st.stop) return 0;
        }
        hashMove = m;
    }

    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    Move bad[MaxMoves];
    Move searched[MaxMoves];
    MovePicker picker;
    // In check the picker hands out the scored evasion list; it tells whether there is one reply only.
    const int singleReply = initMovePicker<Us>(w, hashMove, ply, picker, inCheck, moves, scores);
    Move child;

    for (Move m; (m = nextMove<Us>(w, moves, picker, scores, bad)) != NoMove;) {
        // Below a depth of one ply the replies are quiescence nodes, which do not probe.
        if (depth > Ply) transPrefetch(table, keyAfter(pos, m));
        const bool checkFlag = givesCheck<Us>(pos, m);
        int ext = checkFlag ? Ply : 0;
        bool reduced = false;
        const int to = moveTo(m);
        const int pawnMove = moveType(m) == Pawn;
        const int quiet = moveIsQuiet(m);
        if (nodeType == PVNode) {
            ext += tacticalExtension<Us>(pos, m);
        } else {
            if (depth <= 2 * Ply && !checkFlag && !inCheck && quiet && !(pawnMove && relativeRank<Us>(to) >= Rank7)) {
                if (futilityValue == NoScore) futilityValue = staticScore<Us>(w, alpha, beta) + (depth > Ply ? 300 : 100);
                if (futilityValue <= alpha) {
                    if (futilityValue > best) best = futilityValue;
                    continue;
                }
            }
            if (depth > Ply && movesSearched >= 1 && quiet && !pawnMove && !inCheck && !checkFlag &&
                see<Us>(pos, m) < 0) {
                const int s = searchMove<Us>(w, m, depth - 3 * Ply, ply, false, alpha, alpha + 1, childType(nodeType));
                if (st.stop) return 0;
                if (s <= alpha) continue;
            }
            if (depth > 2 * Ply && !checkFlag && movesSearched >= 3 && picker.historyRatio < ReductionRatio && !inCheck) {
                ext = -Ply;
                reduced = true;
            }
        }

        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        if (best == NoScore && singleReply) ext += Ply;
        // Extensions together give one ply at most; a reduced move goes two plies down.
        const int childDepth = ext > Ply ? depth : depth + ext - Ply;
        int s;
        if (best == NoScore || nodeType != PVNode) {
            s = -search<Them>(w, childDepth, ply + 1, checkFlag, -beta, -alpha, childType(nodeType), child);
        } else {
            s = -search<Them>(w, childDepth, ply + 1, checkFlag, -alpha - 1, -alpha, CutNode, child);
            if (!st.stop && s > alpha) s = -search<Them>(w, childDepth, ply + 1, checkFlag, -beta, -alpha, PVNode, child);
        }
        if (!st.stop && reduced && s >= beta)
            s = -search<Them>(w, childDepth + Ply, ply + 1, checkFlag, -beta, -alpha, childType(nodeType), child);
        unmakeMove<Us>(pos, undo, m);
        if (st.stop) return 0;

        searched[movesSearched++] = m;
        if (s > best) {
            best = s;
            bestOut = m;
            if (s > alpha) {
                storeMove = m;
                if (s >= beta) {
                    if (quiet) {
                        countQuietCutoff(w.history, pos, movesSearched, searched);
                        updateKillersAndHistory(w.history, pos, depth, m, ply);
                    }
                    transStore(table, positionKey(pos), m, depth, scoreToTrans(s, ply), Infinity);
                    return s;
                }
                alpha = s;
            }
        }
    }

    if (best == NoScore) return inCheck ? ply - Infinity : 0;
    if (best > tbCeiling) best = tbCeiling;
    if (storeMove != NoMove && moveIsQuiet(storeMove)) updateKillersAndHistory(w.history, pos, depth, storeMove, ply);
    if (best > startAlpha) {
        transStore(table, positionKey(pos), storeMove, depth, scoreToTrans(best, ply), scoreToTrans(best, ply));
        return best;
    }
    transStore(table, positionKey(pos), storeMove, depth, -Infinity, scoreToTrans(best, ply));
    return best;
}

template int isPassedPawnMove<White>(const Position&, Move);
template int isPassedPawnMove<Black>(const Position&, Move);
template int tacticalExtension<White>(const Position&, Move);
template int tacticalExtension<Black>(const Position&, Move);
template int quiesce<White>(Worker&, int, int, bool, int, int);
template int quiesce<Black>(Worker&, int, int, bool, int, int);
template int verifySearch<White>(Worker&, int, int, bool, int, int, Move, Move&);
template int verifySearch<Black>(Worker&, int, int, bool, int, int, Move, Move&);
template int search<White>(Worker&, int, int, bool, int, int, NodeType, Move&);
template int search<Black>(Worker&, int, int, bool, int, int, NodeType, Move&);
