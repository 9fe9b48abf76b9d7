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
#include "search/worker.h"
#include "shell/io.h"

int (*searchClock)() = clockMs;

namespace {

int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// Root move m searched on the window alpha .. beta of the root; the score in the root's view.
template <Colour Us>
int searchRootMove(Worker& w, Move m, int childDepth, int checkFlag, int alpha, int beta, int nodeType) {
    UndoRecord undo;
    Move reply;  // the root has no use for the child's best move
    makeMove<Us>(w.pos, undo, m);
    const int score = -search<opposite(Us)>(w, childDepth, 1, checkFlag, -beta, -alpha, nodeType, reply);
    unmakeMove<Us>(w.pos, undo, m);
    return score;
}

// The root is a node of the count too; at the node limit nothing more is searched.
int countRootNode(Worker& w) {
    SearchState& st = searchState;
    if (w.nodes >= st.nodeLimit) st.stop = 1;
    if (st.stop) return 0;
    ++w.nodes;
    return 1;
}

// Only thread 0 speaks; a helper's root searches are silent.
void announceMove(const Worker& w, Move m, int depth) {
    if (w.id == 0) printCurrMove(w, m, depth);
}

}  // namespace

template <Colour Us> int rootChildDepth(Position& pos, int depth, Move m, int& checkFlag) {
    checkFlag = givesCheck<Us>(pos, m);
    const int e = (checkFlag ? 4 : 0) + tacticalExtension<Us>(pos, m);
    return e > 4 ? depth : depth - 4 + e;
}

template <Colour Us> int rootSearchFirst(Worker& w, int depth, int n, Move* moves, int* scores) {
    const SearchState& st = searchState;
    if (!countRootNode(w)) return 0;
    int best = NoScore;
    for (int i = 0; i < n; ++i) {
        const Move m = moves[i];
        w.rootMoveIndex = i;
        int checkFlag;
        const int childDepth = rootChildDepth<Us>(w.pos, depth, m, checkFlag);
        announceMove(w, m, depth);
        const int score = searchRootMove<Us>(w, m, childDepth, checkFlag, -Infinity, Infinity, 0);
        if (st.stop) return 0;
        scores[i] = score;
        if (score > best) {
            best = score;
            w.bestScore = score;
            w.bestMove = m;
        }
    }
    sortMoves(n, moves, scores);
    return 1;
}

template <Colour Us> int rootSearchNext(Worker& w, int depth, int n, Move* moves, int* scores) {
    const SearchState& st = searchState;
    if (!countRootNode(w)) return 0;
    int alpha = -Infinity;     // best score that raised the window
    int bestScore = NoScore;  // best score seen
    for (int i = 0; i < n; ++i) {
        const Move m = moves[i];
        w.rootMoveIndex = i;
        int checkFlag;
        const int childDepth = rootChildDepth<Us>(w.pos, depth, m, checkFlag);
        announceMove(w, m, depth);
        int score;
        if (bestScore == NoScore) {
            score = searchRootMove<Us>(w, m, childDepth, checkFlag, alpha, Infinity, 0);
        } else {
            // Proved worse on a null window; searched again only when it fails high.
            score = searchRootMove<Us>(w, m, childDepth, checkFlag, alpha, alpha + 1, 1);
            if (!st.stop && score > alpha) {
                w.rootFailHigh = 1;
                w.easyMove = 0;
                announceMove(w, m, depth);
                score = searchRootMove<Us>(w, m, childDepth, checkFlag, alpha, Infinity, 0);
            }
        }
        if (st.stop) return 0;
        scores[i] = -Infinity;
        if (score > bestScore) {
            bestScore = score;
            w.bestScore = score;
            w.bestMove = m;
            if (score > alpha) {
                alpha = score;
                scores[i] = score;
                if (w.id == 0 && searchState.multiPV <= 1) printPvLine(w, score, m, depth);
                w.scoreDrop = w.bestScore <= w.lastBestScore - 50 ? 1 : 0;
                if (w.scoreDrop) w.easyMove = 0;
            }
        }
    }
    sortMoves(n, moves, scores);
    return 1;
}

int endOfIteration(Worker& w, int it, int n, const int* scores) {
    SearchState& st = searchState;
    const int elapsed = searchClock() - st.startTime;
    w.lastBestScore = w.bestScore;
    if (it == 1) {
        if (n >= 2 && scores[0] >= scores[1] + 150) w.easyMove = 1;
    } else {
        w.lastScoreDrop = w.scoreDrop;
        w.scoreDrop = 0;
    }
    if (st.depthLimited && it >= st.maxDepth && !st.ponder) st.stop = 1;
    // A mate in the asked number of moves or fewer, proved by a whole iteration.
    if (st.mateLimit > 0 && w.bestScore > MateBound && (30001 - w.bestScore) / 2 <= st.mateLimit) st.stop = 1;
    if (st.timeLimited) {
        const int64_t target = st.targetTime;
        if (elapsed >= target * 20 / 100 && w.easyMove && !st.ponder) st.stop = 1;
        if (elapsed >= target * 60 / 100 && !w.lastScoreDrop && !w.rootFailHigh && !st.ponder) st.stop = 1;
        if (elapsed >= target * 100 / 100 && !w.lastScoreDrop && !st.ponder) {
            st.stop = 1;
            return 1;
        }
    }
    return st.stop;
}

void applyPollStopRules(int elapsed) {
    SearchState& st = searchState;
    const Worker& w = mainWorker();
    if (st.nodeLimit != NoNodeLimit && totalNodes() >= st.nodeLimit) st.stop = 1;
    if (st.depthLimited && w.iteration > st.maxDepth && !st.ponder) st.stop = 1;
    if (st.timeLimited) {
        if (elapsed >= st.hardTime && !st.ponder) st.stop = 1;
        // The soft time ends an iteration in its middle only after a ponderhit, on the first move.
        if (elapsed >= st.targetTime && !w.scoreDrop && !w.lastScoreDrop && w.rootMoveIndex == 0 && !st.ponder &&
            st.ponderHit)
            st.stop = 1;
    }
}

namespace {

// The request of the running search, for the helpers (read-only while they run).
const GoRequest* currentRequest = nullptr;

// The legal root moves, or those of them the request names.
template <Colour Us> int rootMoves(Position& pos, const GoRequest& request, Move* moves) {
    const int n = generateRootMoves<Us>(pos, moves);
    if (request.searchMoveCount == 0) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (inList(request.searchMoveCount, moves[i], request.searchMoves)) moves[kept++] = moves[i];
    return kept > 0 ? kept : n;
}

// What every worker does before its first iteration.
void prepareWorker(Worker& w) {
    rebuildPosition(w.pos);
    clearHistory(w.history);
}

// With MultiPV K: one pass of the root search per line over the moves no earlier pass chose;
// the lines are printed, best first, once the iteration is complete. The driver's signals
// are the first pass's. Returns what the first pass returned.
template <Colour Us> int searchLines(Worker& w, int it, int depth, int n, Move* moves, int* scores) {
    const SearchState& st = searchState;
    const int lines = std::min(st.multiPV, n);
    Move lineMove[MaxMoves];
    int lineScore[MaxMoves + 1];
    int finished = 0;
    int failHigh = 0, easy = 0, drop = 0, firstScore = 0;
    Move firstMove = NoMove;
    for (int k = 0; k < lines; ++k) {
        const int done = it == 1 ? rootSearchFirst<Us>(w, depth, n - k, moves + k, scores + k)
                                 : rootSearchNext<Us>(w, depth, n - k, moves + k, scores + k);
        if (k == 0) {
            finished = done;
            failHigh = w.rootFailHigh;
            easy = w.easyMove;
            drop = w.scoreDrop;
            firstMove = w.bestMove;
            firstScore = w.bestScore;
        }
        if (!done) break;
        lineMove[k] = moves[k];  // each pass sorts its moves, best first
        lineScore[k] = w.bestScore;
        if (k == lines - 1) {
            sortMoves(lines, lineMove, lineScore);
            for (int i = 0; i < lines; ++i) printLineOf(w, it, i + 1, lineScore[i], lineMove[i]);
        }
    }
    w.rootFailHigh = failHigh;
    w.easyMove = easy;
    w.scoreDrop = drop;
    w.bestMove = firstMove;
    w.bestScore = firstScore;
    // A later line that scores higher than the first is the one to play.
    if (finished) {
        w.multiPvBest = lineScore[0] > firstScore ? lineMove[0] : firstMove;
        w.multiPvScore = lineScore[0] > firstScore ? lineScore[0] : firstScore;
    }
    return finished;
}

// Thread 0's iterations with every stop rule.
template <Colour Us> void deepen(Worker& w, const GoRequest& request) {
    SearchState& st = searchState;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1] = {};
    const int n = rootMoves<Us>(w.pos, request, moves);
    if (n == 1) {
        st.depthLimited = 1;
        st.maxDepth = 4;
    }
    w.multiPvBest = NoMove;
    for (int depth = 4, it = 1;; ++it) {
        w.iteration = it;
        w.rootFailHigh = 0;
        w.scoreDrop = 0;
        int finished;
        if (st.multiPV > 1 && w.id == 0)
            finished = searchLines<Us>(w, it, depth, n, moves, scores);
        else
            finished = it == 1 ? rootSearchFirst<Us>(w, depth, n, moves, scores)
                               : rootSearchNext<Us>(w, depth, n, moves, scores);
        if (finished) w.completedDepth = it;
        if (endOfIteration(w, it, n, scores) || depth + 4 >= 256) break;
        depth += 4;
    }
    if (w.multiPvBest != NoMove && w.completedDepth == w.iteration) {
        // The line that outscored the first: its move and score are the search's answer.
        w.bestMove = w.multiPvBest;
        w.bestScore = w.multiPvScore;
    }
    // Stopped before any root move had a score: a legal move is still better than none.
    if (w.bestMove == NoMove && n > 0) w.bestMove = moves[0];
}

// Helpers skip iterations in different patterns, so that the threads are spread over
// neighbouring depths instead of all searching the same tree in step.
constexpr int SkipSize[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SkipPhase[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int SkipPatterns = sizeof SkipSize / sizeof SkipSize[0];

// A helper's iterations: the same root, the shared table, no output and no stop rule of its
// own but the depth limit; thread 0 ends it.
template <Colour Us> void helperDeepen(Worker& w, const GoRequest& request) {
    const SearchState& st = searchState;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1] = {};
    const int n = rootMoves<Us>(w.pos, request, moves);
    const int pattern = (w.id - 1) % SkipPatterns;
    int searched = 0;
    for (int it = 1; it <= 63 && !st.stop; ++it) {
        if (st.depthLimited && it > st.maxDepth && !st.ponder) break;
        if (it > 1 && ((it + SkipPhase[pattern]) / SkipSize[pattern]) % 2 != 0) continue;
        w.iteration = it;
        const int finished = searched == 0 ? rootSearchFirst<Us>(w, 4 * it, n, moves, scores)
                                           : rootSearchNext<Us>(w, 4 * it, n, moves, scores);
        ++searched;
        if (finished) w.completedDepth = it;
        w.lastBestScore = w.bestScore;
    }
    w.publishedNodes.store(w.nodes, std::memory_order_relaxed);
}

void helperSearch(Worker& w) {
    w.pos.turn == White ? helperDeepen<White>(w, *currentRequest) : helperDeepen<Black>(w, *currentRequest);
}

}  // namespace

template <Colour Us> void iterativeDeepening(Worker& w, const GoRequest& request) {
    searchState.startTime = searchClock();
    prepareWorker(w);
    nextDate();
    deepen<Us>(w, request);
}

void readGoLimits(Colour turn, const GoRequest& request) {
    SearchState& st = searchState;
    const int depth = request.depth, movestogo = request.movestogo, movetime = request.movetime;
    const int wtime = request.wtime, btime = request.btime, winc = request.winc, binc = request.binc;
    const int time = turn == White ? wtime : btime;
    int inc = turn == White ? winc : binc;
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

void runSearch(const Position& root, const GoRequest& request) {
    SearchState& st = searchState;
    resetSearchState();
    readGoLimits(static_cast<Colour>(root.turn), request);
    for (int i = 0; i < threadCount(); ++i) {
        Worker& w = worker(i);
        if (&w.pos != &root) w.pos = root;
        resetWorker(w);
    }
    Worker& main = mainWorker();
    if (threadCount() == 1) {
        root.turn == White ? iterativeDeepening<White>(main, request) : iterativeDeepening<Black>(main, request);
    } else {
        st.startTime = searchClock();
        for (int i = 0; i < threadCount(); ++i) prepareWorker(worker(i));
        nextDate();  // before any thread probes the table
        currentRequest = &request;
        startHelpers(helperSearch);
        root.turn == White ? deepen<White>(main, request) : deepen<Black>(main, request);
        // Thread 0 decides when the search ends; the bestmove waits for every helper.
        const int ponder = st.ponder;
        const int stopped = st.stop;
        st.stop = 1;
        waitForHelpers();
        st.stop = stopped;
        st.ponder = ponder;
    }
    main.publishedNodes.store(main.nodes, std::memory_order_relaxed);
    printFinalLine(main);
    if (st.uciMode == 0) {
        const int elapsed = searchClock() - st.startTime;
        const uint64_t nodes = totalNodes();
        printLine("info string time %d", elapsed);
        printLine("info string nodes %" PRIu64, nodes);
        printLine("info string knps %" PRIu64, nodes / static_cast<uint64_t>(elapsed + 1));
    }
    if (st.stop == 0 && st.ponder == 1) return;
    printBestMove(main);
}

template int rootChildDepth<White>(Position&, int, Move, int&);
template int rootChildDepth<Black>(Position&, int, Move, int&);
template int rootSearchFirst<White>(Worker&, int, int, Move*, int*);
template int rootSearchFirst<Black>(Worker&, int, int, Move*, int*);
template int rootSearchNext<White>(Worker&, int, int, Move*, int*);
template int rootSearchNext<Black>(Worker&, int, int, Move*, int*);
template void iterativeDeepening<White>(Worker&, const GoRequest&);
template void iterativeDeepening<Black>(Worker&, const GoRequest&);
