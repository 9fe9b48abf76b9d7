/*
 * Defines the one searchState and sets its signals and limits back to none.
 */
#include "search/state.h"

SearchState searchState;

void resetSearchState() {
    SearchState& s = searchState;
    s.stop = 0;
    s.quit = 0;
    s.ponderHit = 0;
    s.ponder = 0;
    s.depthLimited = s.maxDepth = s.timeLimited = s.targetTime = s.hardTime = 0;
    s.nodeLimit = NoNodeLimit;
    s.mateLimit = 0;
}
