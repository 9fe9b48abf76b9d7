#include "search/limits.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "search/report.h"
#include "search/strength.h"
#include "search/worker.h"

namespace {

int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

}  // namespace

void readGoLimits(SearchShared& shared, Colour turn, const GoRequest& request) {
    SearchLimits& st = shared.limits;
    const int depth = request.depth, movestogo = request.movestogo;
    const int movetime = given(request.movetime) ? std::max(0, request.movetime) : NotGiven;
    const int ownTime = turn == White ? request.wtime : request.btime;
    const int time = given(ownTime) ? std::max(0, ownTime) : NotGiven;
    const int ownInc = turn == White ? request.winc : request.binc;
    const int inc = given(ownInc) ? std::max(0, ownInc) : 0;
    if (given(depth) && depth >= 0) {
        st.depthLimited = true;
        st.maxDepth = depth;
    }
    if (given(request.nodes) && request.nodes >= 0) st.nodeLimit = static_cast<uint64_t>(request.nodes);
    if (request.mate > 0) st.mateLimit = request.mate;
    int mtg = movestogo >= 1 && movestogo <= 25 ? movestogo : shared.options.moves;
    if (mtg < 1) mtg = 1;  // the option is clamped to 20..30; this only guards the division
    // 64-bit products: long clocks must not wrap into a negative budget.
    // The overhead is what the transport between GUI and engine costs: it is never searched.
    const int64_t overhead = shared.options.moveOverhead;
    if (given(movetime)) {
        st.timeLimited = true;
        const int64_t hard = std::max<int64_t>(1, movetime - overhead);
        st.hardTime = clampToInt(hard);
        st.targetTime = clampToInt(hard * 5);
    } else if (given(time)) {
        st.timeLimited = true;
        const int64_t own = std::max<int64_t>(0, time - overhead);
        // A second is kept back, or a quarter of a low clock, so that short games are still
        // played with thought and long ones keep a clock to the end.
        const int64_t reserve = std::min<int64_t>(1000, own / 4);
        int64_t base = own * 95 / 100 - reserve;
        if (base < 0) base = 0;
        // Every move to come pays the transport out of its increment; what is left of the
        // increment is what the later moves bring.
        const int64_t usableInc = std::max<int64_t>(0, inc - overhead);
        // Without an increment or a control the clock must last the whole game, which runs
        // far beyond the moves to go that a control would count.
        if (usableInc == 0 && !given(movestogo)) mtg *= SuddenDeathFactor;
        const int64_t budget = base + usableInc * (mtg - 1);
        int64_t target = budget / mtg * 100 / 100;
        if (target > base) target = base;
        int64_t hard = budget * 50 / 100;
        if (hard < target) hard = target;
        if (hard > base) hard = base;
        // With the last move of a control to play the clock is all this move's. Otherwise a low
        // clock is let grow back from the increments instead of living on them: no soft time
        // above a fifth of it.
        if (movestogo != 1) {
            target = std::min(target, own / 5);
            hard = std::min(hard, hardTimeCap(own, inc, target));
            target = std::min(target, hard);
        }
        st.targetTime = clampToInt(target);
        st.hardTime = clampToInt(hard);
    }
    // "mate" alone searches until it proves the mate, or else until "stop", as "infinite" does.
    st.mateOnly = request.mate > 0 && !request.infinite && !request.ponder && !st.timeLimited && !st.depthLimited &&
                  st.nodeLimit == NoNodeLimit;
    if (request.infinite || request.ponder || st.mateOnly) shared.holdBestMove = 1;
}

namespace {

// Values no search can keep as they stand, read the way clients mean them; each said once.
void repairGo(const SearchShared& sh, GoRequest& r) {
    if (given(r.depth) && r.depth < 1) {
        reportInfoString(sh, "depth %d is below 1: searching depth 1", r.depth);
        r.depth = 1;
    }
    if (given(r.nodes) && r.nodes < 1) {
        reportInfoString(sh, "nodes %d is below 1: searching 1 node", r.nodes);
        r.nodes = 1;
    }
    if (given(r.mate) && r.mate < 1) {
        reportInfoString(sh, "mate %d is below 1: ignored", r.mate);
        r.mate = NotGiven;
    }
    // Without any limit the search runs until "stop", as every client expects of a bare "go".
    const bool limited = given(r.depth) || given(r.nodes) || given(r.mate) || given(r.wtime) || given(r.btime) ||
                         given(r.movetime) || r.ponder;
    if (!limited) r.infinite = true;
    if (r.searchMoveCount == 0 && r.searchMovesAsked)
        reportInfoString(sh, "no legal move among searchmoves: searching every move");
    // A harness's bound: never deeper than it allows nor than the line asked.
    if (r.depthCap > 0 && (!given(r.depth) || r.depth > r.depthCap)) r.depth = r.depthCap;
}

}  // namespace

void settleLimits(SearchShared& sh, Colour turn, GoRequest request) {
    repairGo(sh, request);
    readGoLimits(sh, turn, request);
    sh.limits.bench = request.bench;
    // One move to play under a clock: a short look at it is enough for its score and ponder
    // move, and the clock is kept for the moves that have a choice. Every other limit is the
    // client's to set and is searched to.
    if (sh.root.count == 1 && clockSearch(request, turn)) {
        sh.limits.depthLimited = true;
        sh.limits.maxDepth = 4;
    }
    sh.rootLines = sh.options.multiPV;
    planStrength(sh);
}

bool endOfIteration(Worker& w, int it, int n, const RootMove* moves) {
    SearchShared& sh = w.shared;
    const SearchLimits& st = sh.limits;
    const int elapsed = sh.clock() - sh.startTime;
    w.lastBestScore = w.bestScore;
    if (it == 1) {
        if (n >= 2 && moves[0].score >= moves[1].score + 150) w.easyMove = true;
    } else {
        w.lastScoreDrop = w.scoreDrop;
        w.scoreDrop = false;
    }
    if (st.depthLimited && it >= st.maxDepth && !sh.holdBestMove) sh.stop = 1;
    // A mate in the asked number of moves or fewer, proved by a whole iteration: under
    // "infinite" or "ponder" the answer still waits.
    if (st.mateLimit > 0 && w.bestScore > MateBound && mateInMoves(w.bestScore) <= st.mateLimit) {
        sh.stop = 1;
        if (st.mateOnly) sh.holdBestMove = 0;
    }
    if (st.timeLimited) {
        const int64_t target = st.targetTime;
        if (elapsed >= target * 20 / 100 && w.easyMove && !sh.holdBestMove) sh.stop = 1;
        if (elapsed >= target * 60 / 100 && !w.lastScoreDrop && !w.rootFailHigh && !sh.holdBestMove) sh.stop = 1;
        if (elapsed >= target * 100 / 100 && !w.lastScoreDrop && !sh.holdBestMove) {
            sh.stop = 1;
            return true;
        }
    }
    return sh.stop != 0;
}

void applyPollStopRules(Worker& w, int elapsed) {
    SearchShared& sh = w.shared;
    const SearchLimits& st = sh.limits;
    if (st.nodeLimit != NoNodeLimit && totalNodes(sh.pool) >= st.nodeLimit) sh.stop = 1;
    if (st.depthLimited && w.iteration > st.maxDepth && !sh.holdBestMove) sh.stop = 1;
    if (st.timeLimited) {
        if (elapsed >= st.hardTime && !sh.holdBestMove) sh.stop = 1;
        // The soft time ends an iteration in its middle only after a ponderhit, on the first move.
        if (elapsed >= st.targetTime && !w.scoreDrop && !w.lastScoreDrop && w.rootMoveIndex == 0 && !sh.holdBestMove &&
            sh.ponderHit)
            sh.stop = 1;
    }
}

void pollAndCheckLimits(Worker& w) {
    SearchShared& sh = w.shared;
    const int elapsed = sh.clock() - sh.startTime;
    if (sh.pollInput) sh.pollInput(sh.pollContext);
    applyPollStopRules(w, elapsed);
}
