#include "search/root.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdint>

#include "board/exchange.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/search.h"
#include "shell/io.h"

int (*searchClock)() = clockMs;

namespace {

int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// Root move m searched on the window alpha .. beta of the root; the score in the root's view.
template <Colour Us> int searchRootMove(Move m, int childDepth, int checkFlag, int alpha, int beta, int nodeType) {
    UndoRecord undo;
    Move reply;  // the root has no use for the child's best move
    makeMove<Us>(pos, undo, m);
    const int score = -search<opposite(Us)>(childDepth, 1, checkFlag, -beta, -alpha, nodeType, reply);
    unmakeMove<Us>(pos, undo, m);
    return score;
}

// The root is a node of the count too; at the node limit nothing more is searched.
int countRootNode() {
    SearchState& st = searchState;
    if (st.nodes >= st.nodeLimit) st.stop = 1;
    if (st.stop) return 0;
    ++st.nodes;
    return 1;
}

}  // namespace

template <Colour Us> int rootChildDepth(int depth, Move m, int& checkFlag) {
    checkFlag = givesCheck<Us>(pos, m);
    const int e = (checkFlag ? 4 : 0) + tacticalExtension<Us>(m);
    return e > 4 ? depth : depth - 4 + e;
}

template <Colour Us> int rootSearchFirst(int depth, int n, Move* moves, int* scores) {
    SearchState& st = searchState;
    if (!countRootNode()) return 0;
    int best = NoScore;
    for (int i = 0; i < n; ++i) {
        const Move m = moves[i];
        st.rootMoveIndex = i;
        int checkFlag;
        const int childDepth = rootChildDepth<Us>(depth, m, checkFlag);
        printCurrMove(m, depth);
        const int score = searchRootMove<Us>(m, childDepth, checkFlag, -Infinity, Infinity, 0);
        if (st.stop) return 0;
        scores[i] = score;
        if (score > best) {
            best = score;
            st.bestScore = score;
            st.bestMove = m;
        }
    }
    sortMoves(n, moves, scores);
    return 1;
}

template <Colour Us> int rootSearchNext(int depth, int n, Move* moves, int* scores) {
    SearchState& st = searchState;
    if (!countRootNode()) return 0;
    int alpha = -Infinity;  // best score that raised the window
    int last = NoScore;     // best score seen
    for (int i = 0; i < n; ++i) {
        const Move m = moves[i];
        st.rootMoveIndex = i;
        int checkFlag;
        const int childDepth = rootChildDepth<Us>(depth, m, checkFlag);
        printCurrMove(m, depth);
        int score;
        if (last == NoScore) {
            score = searchRootMove<Us>(m, childDepth, checkFlag, alpha, Infinity, 0);
        } else {
            // Proved worse on a null window; searched again only when it fails high.
            score = searchRootMove<Us>(m, childDepth, checkFlag, alpha, alpha + 1, 1);
            if (!st.stop && score > alpha) {
                st.rootFailHigh = 1;
                st.easyMove = 0;
                printCurrMove(m, depth);
                score = searchRootMove<Us>(m, childDepth, checkFlag, alpha, Infinity, 0);
            }
        }
        if (st.stop) return 0;
        scores[i] = -Infinity;
        if (score > last) {
            last = score;
            st.bestScore = score;
            st.bestMove = m;
            if (score > alpha) {
                alpha = score;
                scores[i] = score;
                printPvLine(score, m, depth);
                st.scoreDrop = st.bestScore <= st.lastBestScore - 50 ? 1 : 0;
                if (st.scoreDrop) st.easyMove = 0;
            }
        }
    }
    sortMoves(n, moves, scores);
    return 1;
}

int endOfIteration(int it, int n, const int* scores) {
    SearchState& st = searchState;
    const int elapsed = searchClock() - st.startTime;
    st.lastBestScore = st.bestScore;
    if (it == 1) {
        if (n >= 2 && scores[0] >= scores[1] + 150) st.easyMove = 1;
    } else {
        st.lastScoreDrop = st.scoreDrop;
        st.scoreDrop = 0;
    }
    if (st.depthLimited && it >= st.maxDepth && !st.ponder) st.stop = 1;
    // A mate in the asked number of moves or fewer, proved by a whole iteration.
    if (st.mateLimit > 0 && st.bestScore > MateBound && (30001 - st.bestScore) / 2 <= st.mateLimit) st.stop = 1;
    if (st.timeLimited) {
        const int64_t target = st.targetTime;
        if (elapsed >= target * 20 / 100 && st.easyMove && !st.ponder) st.stop = 1;
        if (elapsed >= target * 60 / 100 && !st.lastScoreDrop && !st.rootFailHigh && !st.ponder) st.stop = 1;
        if (elapsed >= target * 100 / 100 && !st.lastScoreDrop && !st.ponder) {
            st.stop = 1;
            return 1;
        }
    }
    return st.stop;
}

void applyPollStopRules(int elapsed) {
    SearchState& st = searchState;
    if (st.depthLimited && st.iteration > st.maxDepth && !st.ponder) st.stop = 1;
    if (st.timeLimited) {
        if (elapsed >= st.hardTime && !st.ponder) st.stop = 1;
        // The soft time ends an iteration in its middle only after a ponderhit, on the first move.
        if (elapsed >= st.targetTime && !st.scoreDrop && !st.lastScoreDrop && st.rootMoveIndex == 0 && !st.ponder &&
            st.ponderHit)
            st.stop = 1;
    }
}

// The legal root moves, or those of them the request names.
template <Colour Us> int rootMoves(const GoRequest& request, Move* moves) {
    const int n = generateRootMoves<Us>(pos, moves);
    if (request.searchMoveCount == 0) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (inList(request.searchMoveCount, moves[i], request.searchMoves)) moves[kept++] = moves[i];
    return kept > 0 ? kept : n;
}

template <Colour Us> void iterativeDeepening(const GoRequest& request) {
    SearchState& st = searchState;
    st.startTime = searchClock();
    rebuildPosition(pos);
    clearHistory();
    nextDate();
    Move moves[MaxMoves];
    int scores[MaxMoves + 1] = {};
    const int n = rootMoves<Us>(request, moves);
    if (n == 1) {
        st.depthLimited = 1;
        st.maxDepth = 4;
    }
    for (int depth = 4, it = 1;; ++it) {
        st.iteration = it;
        st.rootFailHigh = 0;
        st.scoreDrop = 0;
        const int finished = it == 1 ? rootSearchFirst<Us>(depth, n, moves, scores)
                                     : rootSearchNext<Us>(depth, n, moves, scores);
        if (finished) st.completedDepth = it;
        if (endOfIteration(it, n, scores) || depth + 4 >= 256) break;
        depth += 4;
    }
    // Stopped before any root move had a score: a legal move is still better than none.
    if (st.bestMove == NoMove && n > 0) st.bestMove = moves[0];
}

void readGoLimits(const GoRequest& request) {
    SearchState& st = searchState;
    const int depth = request.depth, movestogo = request.movestogo, movetime = request.movetime;
    const int wtime = request.wtime, btime = request.btime, winc = request.winc, binc = request.binc;
    const int time = pos.turn == White ? wtime : btime;
    int inc = pos.turn == White ? winc : binc;
    if (depth >= 0) {
        st.depthLimited = 1;
        st.maxDepth = depth;
    }
    if (request.nodes >= 0) st.nodeLimit = static_cast<uint64_t>(request.nodes);
    if (request.mate > 0) st.mateLimit = request.mate;
    int mtg = movestogo >= 1 && movestogo <= 25 ? movestogo : st.movesOption;
    if (mtg < 1) mtg = 1;  // the option is clamped to 20..30; this only guards the division
    if (inc < 0) inc = 0;
    // 64-bit products: long clocks must not wrap into a negative budget.
    // The overhead is what the transport between GUI and engine costs: it is never searched.
    const int64_t overhead = st.moveOverhead;
    if (movetime >= 0) {
        st.timeLimited = 1;
        const int64_t hard = std::max<int64_t>(1, movetime - overhead);
        st.hardTime = clampToInt(hard);
        st.targetTime = clampToInt(hard * 5);
    } else if (time >= 0) {
        st.timeLimited = 1;
        const int64_t own = std::max<int64_t>(0, time - overhead);
        // A tenth of a low clock is kept back instead of a whole second, so short games are
        // still played with thought.
        const int64_t reserve = std::min<int64_t>(1000, own / 10);
        int64_t base = own * 95 / 100 - reserve;
        if (base < 0) base = 0;
        const int64_t budget = base + int64_t{inc} * (mtg - 1);
        int64_t target = budget / mtg * 100 / 100;
        if (target > base) target = base;
        int64_t hard = budget * 50 / 100;
        if (hard < target) hard = target;
        if (hard > base) hard = base;
        st.targetTime = clampToInt(target);
        st.hardTime = clampToInt(hard);
    }
    // "mate" alone searches until it proves the mate, or else until "stop", as "infinite" does.
    const int mateOnly = request.mate > 0 && !st.timeLimited && !st.depthLimited && request.nodes < 0;
    if (request.infinite || request.ponder || mateOnly) st.ponder = 1;
}

void runSearch(const GoRequest& request) {
    SearchState& st = searchState;
    resetSearchState();
    readGoLimits(request);
    pos.turn == White ? iterativeDeepening<White>(request) : iterativeDeepening<Black>(request);
    printFinalLine();
    if (st.uciMode == 0) {
        const int elapsed = searchClock() - st.startTime;
        printLine("info string time %d", elapsed);
        printLine("info string nodes %" PRIu64, st.nodes);
        printLine("info string knps %" PRIu64, st.nodes / static_cast<uint64_t>(elapsed + 1));
    }
    if (st.stop == 0 && st.ponder == 1) return;
    printBestMove();
}

template int rootChildDepth<White>(int, Move, int&);
template int rootChildDepth<Black>(int, Move, int&);
template int rootSearchFirst<White>(int, int, Move*, int*);
template int rootSearchFirst<Black>(int, int, Move*, int*);
template int rootSearchNext<White>(int, int, Move*, int*);
template int rootSearchNext<Black>(int, int, Move*, int*);
template void iterativeDeepening<White>(const GoRequest&);
template void iterativeDeepening<Black>(const GoRequest&);
