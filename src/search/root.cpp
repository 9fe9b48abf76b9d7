#include "search/root.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <thread>

#include "board/exchange.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/worker.h"
#include "shell/io.h"

namespace {

// Root move m searched on the window alpha .. beta of the root; the score in the root's view.
template <Colour Us>
int searchRootMove(Worker& w, Move m, int childDepth, bool checkFlag, int alpha, int beta, NodeType nodeType) {
    UndoRecord undo;
    Move reply;  // the root has no use for the child's best move
    makeMove<Us>(w.pos, undo, m);
    const int score = -search<opposite(Us)>(w, childDepth, 1, checkFlag, -beta, -alpha, nodeType, reply);
    unmakeMove<Us>(w.pos, undo, m);
    return score;
}

// The root is a node of the count too; at the node limit nothing more is searched.
bool countRootNode(Worker& w) {
    SearchShared& sh = w.shared;
    if (w.nodes >= sh.limits.nodeLimit) sh.stop = 1;
    if (sh.stop) return false;
    ++w.nodes;
    return true;
}

// Only thread 0 speaks; a helper's root searches are silent.
void announceMove(const Worker& w, Move m, int depth) {
    if (w.id == 0) printCurrMove(w, m, depth);
}

}  // namespace

template <Colour Us> int rootChildDepth(Position& pos, int depth, Move m, bool& checkFlag) {
    checkFlag = givesCheck<Us>(pos, m);
    const int e = (checkFlag ? Ply : 0) + tacticalExtension<Us>(pos, m);
    return e > Ply ? depth : depth - Ply + e;
}

template <Colour Us> bool searchRoot(Worker& w, int depth, RootMoves& list, int first, bool exact) {
    const SearchShared& sh = w.shared;
    const bool driving = first == 0;  // the pass whose signals and lines the driver uses
    if (!countRootNode(w)) return false;
    int alpha = -Infinity;    // best score that raised the window
    int bestScore = NoScore;  // best score seen
    for (int i = first; i < list.count; ++i) {
        const Move m = list.moves[i];
        w.rootMoveIndex = i;
        bool checkFlag;
        const int childDepth = rootChildDepth<Us>(w.pos, depth, m, checkFlag);
        announceMove(w, m, depth);
        int score;
        if (exact || bestScore == NoScore) {
            score = searchRootMove<Us>(w, m, childDepth, checkFlag, alpha, Infinity, PVNode);
        } else {
            // Proved worse on a null window; searched again only when it fails high.
            score = searchRootMove<Us>(w, m, childDepth, checkFlag, alpha, alpha + 1, CutNode);
            if (!sh.stop && score > alpha) {
                if (driving) {
                    w.rootFailHigh = true;
                    w.easyMove = false;
                }
                announceMove(w, m, depth);
                score = searchRootMove<Us>(w, m, childDepth, checkFlag, alpha, Infinity, PVNode);
            }
        }
        if (sh.stop) return false;
        list.scores[i] = exact ? score : -Infinity;
        if (score > bestScore) {
            bestScore = score;
            if (driving) {
                w.bestScore = score;
                w.bestMove = m;
                w.bestDepth = depth / Ply;
            }
            // A first iteration keeps the full window for every move.
            if (!exact && score > alpha) {
                alpha = score;
                list.scores[i] = score;
                if (driving) {
                    if (w.id == 0 && sh.rootLines <= 1) printPvLine(w, score, m, depth);
                    w.scoreDrop = w.bestScore <= w.lastBestScore - 50;
                    if (w.scoreDrop) w.easyMove = false;
                }
            }
        }
    }
    sortMoves(list.count - first, list.moves + first, list.scores + first);
    return true;
}

namespace {

// The legal root moves, or those of them the request names.
template <Colour Us> int rootMoves(Position& pos, const GoRequest& request, Move* moves) {
    const int n = generateRootMoves<Us>(pos, moves);
    if (request.searchMoveCount == 0) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (inList(request.searchMoveCount, moves[i], request.searchMoves)) moves[kept++] = moves[i];
    return kept > 0 ? kept : n;
}

void keepChoice(Worker& w, int it, const RootMoves& list, int lines) {
    w.choiceCount = std::min(lines, MaxStrengthLines);
    w.choiceDepth = it;
    for (int k = 0; k < w.choiceCount; ++k) {
        w.choiceMoves[k] = list.moves[k];
        w.choiceScores[k] = list.scores[k];
    }
}

// The weakened move: drawn among the lines of the last finished iteration, from the game's
// seed and the position, so that the same game, position and node count give the same move.
void chooseWeakenedMove(Worker& w) {
    if (w.choiceCount == 0) return;
    uint64_t rng = w.shared.gameSeed ^ positionKey(w.pos) ^ (static_cast<uint64_t>(w.pos.turn) << 63);
    const int k = pickLine(w.shared.strength, w.choiceMoves, w.choiceScores, w.choiceCount, w.pos.captureSquare, rng);
    w.bestMove = w.choiceMoves[k];
    w.bestScore = w.choiceScores[k];
    w.bestDepth = w.choiceDepth;
}

// A weakened search that met its budget early under a clock waits for its share of the
// soft time, answering the input meanwhile, so that its answers do not come at once.
void waitForThinkTime(SearchShared& sh) {
    if (!sh.limits.timeLimited || sh.ponder || sh.quit) return;
    const int stopped = sh.stop;
    sh.stop = 0;
    // Counted in sleeps as well, so that a clock that stands still cannot hold the answer.
    for (int slept = 0; slept < sh.limits.minThinkTime && !sh.stop; ++slept) {
        if (sh.clock() - sh.startTime >= sh.limits.minThinkTime) break;
        if (sh.pollInput) sh.pollInput(sh.pollContext);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sh.stop == 0) sh.stop = stopped;
}

// With MultiPV K: one pass of the root search per line over the moves no earlier pass chose;
// pass k leaves its line's move and score at index k. Once every pass is done the lines are
// ordered by their scores and printed, best first, and the best of them is the answer. The
// driver's signals are the first pass's. Returns what the first pass returned.
// A weakened search prints only the lines MultiPV asks for and keeps what it compared.
template <Colour Us> bool searchLines(Worker& w, int it, int depth, RootMoves& list, bool exact) {
    const SearchShared& sh = w.shared;
    const int lines = std::min(sh.rootLines, list.count);
    for (int k = 0; k < lines; ++k)
        if (!searchRoot<Us>(w, depth, list, k, exact)) return k > 0;
    if (lines == 0) return true;
    sortMoves(lines, list.moves, list.scores);
    const int shown = std::min(lines, sh.options.multiPV);
    for (int k = 0; k < shown; ++k)
        printLineOf(w, it, sh.options.multiPV > 1 ? k + 1 : 0, list.scores[k], list.moves[k]);
    if (sh.strength.active) keepChoice(w, it, list, lines);
    w.bestMove = list.moves[0];
    w.bestScore = list.scores[0];
    w.bestDepth = it;
    return true;
}

// Helpers skip iterations in different patterns, so that the threads are spread over
// neighbouring depths instead of all searching the same tree in step.
constexpr int SkipSize[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SkipPhase[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int SkipPatterns = sizeof SkipSize / sizeof SkipSize[0];

bool helperSkips(int id, int it) {
    const int pattern = (id - 1) % SkipPatterns;
    return it > 1 && ((it + SkipPhase[pattern]) / SkipSize[pattern]) % 2 != 0;
}

// The weakened search's limits within the request's: fewer nodes, fewer iterations, more lines.
void limitStrength(SearchShared& sh) {
    const StrengthPlan& p = sh.strength;
    SearchLimits& st = sh.limits;
    st.nodeLimit = std::min(st.nodeLimit, p.nodes);
    if (!st.depthLimited || st.maxDepth > p.maxDepth) {
        st.depthLimited = true;
        st.maxDepth = p.maxDepth;
    }
    sh.rootLines = std::max(sh.options.multiPV, p.lines);
    if (st.timeLimited)
        st.minThinkTime = static_cast<int>(int64_t{std::min(st.targetTime, st.hardTime)} * p.thinkShare / 100);
}

void helperJob(Worker& w) { w.pos.turn == White ? deepen<White>(w) : deepen<Black>(w); }

}  // namespace

template <Colour Us> void deepen(Worker& w) {
    SearchShared& sh = w.shared;
    RootMoves list = sh.root;
    const bool helper = w.id != 0;
    const bool lines = !helper && sh.rootLines > 1;
    int searched = 0;
    for (int it = 1; it <= MaxIteration; ++it) {
        // A helper has no stop rule of its own but the depth limit: thread 0 ends it.
        if (helper) {
            if (sh.stop) break;
            if (sh.limits.depthLimited && it > sh.limits.maxDepth && !sh.ponder) break;
            if (helperSkips(w.id, it)) continue;
        }
        w.iteration = it;
        w.rootFailHigh = false;
        w.scoreDrop = false;
        const bool exact = searched++ == 0;
        const int depth = it * Ply;
        const bool finished =
            lines ? searchLines<Us>(w, it, depth, list, exact) : searchRoot<Us>(w, depth, list, 0, exact);
        if (finished) w.completedDepth = it;
        if (helper)
            w.lastBestScore = w.bestScore;
        else if (endOfIteration(w, it, list.count, list.scores))
            break;
    }
    if (!helper && sh.strength.active) chooseWeakenedMove(w);
    // Stopped before any root move had a score: a legal move is still better than none.
    if (w.bestMove == NoMove && list.count > 0) w.bestMove = list.moves[0];
    w.publishedNodes.store(w.nodes, std::memory_order_relaxed);
    w.publishedTbHits.store(w.tbHits, std::memory_order_relaxed);
}

void beginSearch(ThreadPool& pool, SearchShared& sh, const Position& root, const GoRequest& request, int workers) {
    resetSearch(sh);
    readGoLimits(sh, static_cast<Colour>(root.turn), request);
    Worker& main = mainWorker(pool);
    main.pos = root;
    rebuildPosition(main.pos);
    sh.root.count = main.pos.turn == White ? rootMoves<White>(main.pos, request, sh.root.moves)
                                           : rootMoves<Black>(main.pos, request, sh.root.moves);
    // A root the tables know keeps only the moves that hold their best result (within the
    // moves asked for), so no search can throw it away; Fathom's root ranking is not
    // thread-safe, hence here, before any helper starts.
    if (const TablebaseOptions& tb = sh.options.tb; tb.probeMen > 0 && tablebasePosition(main.pos, tb.probeMen)) {
        int score = 0;
        const int kept = rankRootMoves(main.pos, repeatedSinceZeroing(main.pos) != 0, tb.rule50, sh.root.moves,
                                       sh.root.count, score);
        if (kept > 0) {
            // Play takes the quickest way; an analysis of several lines sees every move that holds.
            sh.root.count = sh.options.multiPV <= 1 ? quickestRootMoves(main.pos, score, sh.root.moves, kept) : kept;
            sh.rootInTables = true;
            sh.rootTbScore = score;
        }
    }
    // One move to play under a clock: a short look at it is enough for its score and ponder
    // move, and the clock is kept for the moves that have a choice. Every other limit is the
    // client's to set and is searched to.
    if (sh.root.count == 1 && clockSearch(request, static_cast<Colour>(root.turn))) {
        sh.limits.depthLimited = true;
        sh.limits.maxDepth = 4;
    }
    sh.strength = strengthPlan(sh.options.strength);
    sh.rootLines = sh.options.multiPV;
    if (sh.strength.active) limitStrength(sh);
    sh.startTime = sh.clock();
    for (int i = 0; i < workers; ++i) {
        Worker& w = *pool.workers[i];
        if (i > 0) w.pos = main.pos;
        resetWorker(w);
        clearHistory(w.history);
    }
    // Helpers left out of this search must not count their last one's nodes in it.
    for (int i = workers; i < threadCount(pool); ++i) resetWorker(*pool.workers[i]);
    nextDate(sh.table);  // before any thread probes the table
}

void runSearch(ThreadPool& pool, SearchShared& sh, const Position& root, const GoRequest& request) {
    // Weakened play is thread 0's alone: helpers would only add strength and chance.
    const int threads = strengthPlan(sh.options.strength).active ? 1 : threadCount(pool);
    beginSearch(pool, sh, root, request, threads);
    Worker& main = mainWorker(pool);
    if (threads > 1) startHelpers(pool, helperJob);
    main.pos.turn == White ? deepen<White>(main) : deepen<Black>(main);
    if (threads > 1) {
        // Thread 0 decides when the search ends; the bestmove waits for every helper.
        const int ponder = sh.ponder;
        const int stopped = sh.stop;
        sh.stop = 1;
        waitForHelpers(pool);
        sh.stop = stopped;
        sh.ponder = ponder;
    }
    if (sh.strength.active) waitForThinkTime(sh);
    printFinalLine(main);
    if (!sh.options.uciMode) {
        const int elapsed = sh.clock() - sh.startTime;
        const uint64_t nodes = totalNodes(pool);
        printLine("info string time %d", elapsed);
        printLine("info string nodes %" PRIu64, nodes);
        printLine("info string knps %" PRIu64, nodes / static_cast<uint64_t>(elapsed + 1));
    }
    if (sh.stop == 0 && sh.ponder == 1) return;
    printBestMove(main);
}

template int rootChildDepth<White>(Position&, int, Move, bool&);
template int rootChildDepth<Black>(Position&, int, Move, bool&);
template bool searchRoot<White>(Worker&, int, RootMoves&, int, bool);
template bool searchRoot<Black>(Worker&, int, RootMoves&, int, bool);
template void deepen<White>(Worker&);
template void deepen<Black>(Worker&);
