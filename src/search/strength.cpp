#include "search/strength.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "board/position.h"
#include "search/shared.h"
#include "search/worker.h"

namespace {

// From ChainElo up the node budget grows to about what a 10 s + 0.1 s move searches at full
// strength, its power of t set by the matches at 1400 and 1800 (bench/strength_results.txt);
// the other knobs follow the same share t of that part of the range.
constexpr double BudgetAtMin = 10200;
constexpr double BudgetAtTop = 2000000;

// Below ChainElo the levels are the points of a table, each at the figure that the self-play
// chain from 1400 measured (bench/strength_results.txt), the knobs interpolated between two.
// What weakens here is how far the search sees: a smaller budget, a lower cap on the iterations,
// and more lines, each one more pass of every iteration. The choice widens as the levels fall but
// stays short of a queen, so that a queen the search sees hang is never given. The budget keeps
// what the first iteration of the lines needs in most positions: cut short, that iteration
// leaves the first line's best move, the strongest.
struct ChainLevel {
    int elo;
    double nodes, depth, lines, temperature, maxLoss;
};
constexpr ChainLevel Chain[] = {{ChainElo, BudgetAtMin, 4, 5, 46, 290},
                                {1200, BudgetAtMin, 4, 6, 50, 300},
                                {1000, 5000, 4, 6, 56, 310},
                                {910, 4000, 3, 7, 66, 335},
                                {740, 4000, 2, 8, 90, 420},
                                {MinElo, 4000, 1, 7, 90, 420}};

StrengthPlan chainPlan(int elo) {
    size_t i = 1;
    while (i + 1 < sizeof Chain / sizeof Chain[0] && elo < Chain[i].elo) ++i;
    const ChainLevel& hi = Chain[i - 1];
    const ChainLevel& lo = Chain[i];
    const double f = static_cast<double>(elo - lo.elo) / (hi.elo - lo.elo);
    auto at = [f](double l, double h) { return std::lround(l + (h - l) * f); };
    StrengthPlan p;
    p.active = true;
    p.nodes = static_cast<uint64_t>(at(lo.nodes, hi.nodes));
    p.maxDepth = static_cast<int>(at(lo.depth, hi.depth));
    p.lines = static_cast<int>(at(lo.lines, hi.lines));
    p.temperature = static_cast<int>(at(lo.temperature, hi.temperature));
    p.maxLoss = static_cast<int>(at(lo.maxLoss, hi.maxLoss));
    p.thinkShare = 30;
    return p;
}

}  // namespace

int strengthElo(const StrengthOptions& o) {
    if (o.limit) return std::clamp(o.elo, MinElo, TopElo);
    const int skill = std::clamp(o.skill, 0, FullSkill);
    return MinElo + (TopElo - MinElo) * skill / FullSkill;
}

StrengthPlan strengthPlan(const StrengthOptions& o) {
    StrengthPlan p;
    const int elo = strengthElo(o);
    if (elo >= TopElo) return p;
    if (elo < ChainElo) return chainPlan(elo);
    const double t = static_cast<double>(elo - ChainElo) / (TopElo - ChainElo);
    const double weak = 1 - t;
    p.active = true;
    p.nodes = static_cast<uint64_t>(BudgetAtMin * std::pow(BudgetAtTop / BudgetAtMin, std::pow(t, 2.1)));
    p.maxDepth = 4 + static_cast<int>(t * 20);
    p.lines = 3 + static_cast<int>(std::lround(2 * weak));
    p.temperature = 6 + static_cast<int>(40 * weak * weak);
    // At the bottom a move may lose nearly a minor piece (325), from the middle up less than a pawn.
    p.maxLoss = 40 + static_cast<int>(250 * weak * weak * weak);
    // Weaker players answer sooner, but never at once.
    p.thinkShare = 30 + static_cast<int>(40 * t);
    return p;
}

uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int pickLine(const StrengthPlan& plan, const Move* moves, const int* scores, int count, int lastCapture,
             uint64_t& rng) {
    // Mates and tablebase results are not gambled with: the best line stands. Nor is taking
    // back a man that was just taken, when the search finds nothing better: every player does.
    if (count <= 1 || scores[0] > TbBound || scores[0] < -TbBound) return 0;
    if (lastCapture != 0 && moveTo(moves[0]) == lastCapture && moveCaptured(moves[0]) != 0) return 0;
    double weights[MaxStrengthLines];
    double total = 0;
    int n = std::min(count, MaxStrengthLines);
    for (int i = 0; i < n; ++i) {
        const int loss = scores[0] - scores[i];
        weights[i] = loss > plan.maxLoss ? 0 : std::exp(-static_cast<double>(loss) / std::max(1, plan.temperature));
        total += weights[i];
    }
    const double draw = static_cast<double>(nextRandom(rng) >> 11) / 9007199254740992.0 * total;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += weights[i];
        if (draw < sum) return i;
    }
    return 0;
}

void planStrength(SearchShared& sh) {
    sh.strength = strengthPlan(sh.options.strength);
    const StrengthPlan& p = sh.strength;
    if (!p.active) return;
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

void keepChoice(Worker& w, int it, const RootMoves& list, int lines) {
    w.choiceCount = std::min(lines, MaxStrengthLines);
    w.choiceDepth = it;
    for (int k = 0; k < w.choiceCount; ++k) {
        w.choiceMoves[k] = list.moves[k].move;
        w.choiceScores[k] = list.moves[k].score;
    }
}

void chooseWeakenedMove(Worker& w) {
    if (w.choiceCount == 0) return;
    uint64_t rng = w.shared.gameSeed ^ positionKey(w.pos) ^ (static_cast<uint64_t>(w.pos.turn) << 63);
    const int k = pickLine(w.shared.strength, w.choiceMoves, w.choiceScores, w.choiceCount, w.pos.captureSquare, rng);
    w.bestMove = w.choiceMoves[k];
    w.bestScore = w.choiceScores[k];
    w.bestDepth = w.choiceDepth;
}

void waitForThinkTime(SearchShared& sh) {
    if (!sh.limits.timeLimited || sh.holdBestMove) return;
    // Counted in sleeps as well, so that a clock that stands still cannot hold the answer.
    for (int slept = 0; slept < sh.limits.minThinkTime && !sh.stopAsked; ++slept) {
        if (sh.clock() - sh.startTime >= sh.limits.minThinkTime) break;
        if (sh.pollInput) sh.pollInput(sh.pollContext);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
