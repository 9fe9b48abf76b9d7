#include "search/state.h"

SearchState searchState;
Position pos;
EvalCaches evalCaches;

void resetSearchState() {
    SearchState& s = searchState;
    s.stop = s.quit = s.ponderHit = s.ponder = 0;
    s.depthLimited = s.maxDepth = s.timeLimited = s.targetTime = s.hardTime = 0;
    s.iteration = s.completedDepth = s.seldepth = 0;
    s.rootMoveIndex = s.bestMove = s.bestScore = s.lastBestScore = 0;
    s.rootFailHigh = s.easyMove = s.scoreDrop = s.lastScoreDrop = 0;
    s.nodes = 0;
    s.nodeLimit = NoNodeLimit;
    s.mateLimit = 0;
    s.pollCountdown = PollInterval;
    s.benchScore = 0;
}
