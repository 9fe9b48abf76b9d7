#include "search/root.h"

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

}  // namespace

template <Colour Us> int rootChildDepth(int depth, Move m, int& checkFlag) {
    checkFlag = givesCheck<Us>(pos, m);
    const int e = (checkFlag ? 4 : 0) + tacticalExtension<Us>(m);
    return e > 4 ? depth : depth - 4 + e;
}

template <Colour Us> int rootSearchFirst(int depth, int n, Move* moves, int* scores) {
    SearchState& st = searchState;
    ++st.nodes;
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
    ++st.nodes;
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

template <Colour Us> void iterativeDeepening() {
    SearchState& st = searchState;
    st.startTime = searchClock();
    rebuildPosition(pos);
    clearHistory();
    nextDate();
    Move moves[MaxMoves];
    int scores[MaxMoves + 1] = {};
    const int n = generateRootMoves<Us>(pos, moves);
    if (n == 1) {
        st.depthLimited = 1;
        st.maxDepth = 4;
    }
    for (int depth = 4, it = 1;; ++it) {
        st.iteration = it;
        st.rootFailHigh = 0;
        st.scoreDrop = 0;
        if (it == 1)
            rootSearchFirst<Us>(depth, n, moves, scores);
        else
            rootSearchNext<Us>(depth, n, moves, scores);
        if (endOfIteration(it, n, scores)) return;
        depth += 4;
        if (depth >= 256) return;
    }
}

void setGoLimits(const GoRequest& go) {
    SearchState& st = searchState;
    const int time = pos.turn == White ? go.wtime : go.btime;
    int inc = pos.turn == White ? go.winc : go.binc;
    if (go.depth >= 0) {
        st.depthLimited = 1;
        st.maxDepth = go.depth;
    }
    int mtg = go.movestogo >= 1 && go.movestogo <= 25 ? go.movestogo : st.movesOption;
    if (mtg < 1) mtg = 1;  // the option is clamped to 20..30; this only guards the division
    if (inc < 0) inc = 0;
    // 64-bit products: long clocks must not wrap into a negative budget.
    if (go.movetime >= 0) {
        st.timeLimited = 1;
        st.targetTime = clampToInt(int64_t{go.movetime} * 500 / 100);
        st.hardTime = clampToInt(int64_t{go.movetime} * 100 / 100);
    } else if (time >= 0) {
        st.timeLimited = 1;
        int64_t base = int64_t{time} * 95 / 100 - 1000;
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
    if (go.infinite || go.ponder) st.ponder = 1;
}

void runGo(const GoRequest& go) {
    SearchState& st = searchState;
    resetSearchState();
    setGoLimits(go);
    pos.turn == White ? iterativeDeepening<White>() : iterativeDeepening<Black>();
    if (st.uciMode == 0) {
        const int elapsed = searchClock() - st.startTime;
        printLine("info string time %d", elapsed);
        printLine("info string nodes %u", st.nodes);
        printLine("info string knps %u", st.nodes / static_cast<uint32_t>(elapsed + 1));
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
template void iterativeDeepening<White>();
template void iterativeDeepening<Black>();
