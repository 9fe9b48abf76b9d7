#include "search/shared.h"

void resetSearch(SearchShared& s) {
    s.stop = 0;
    s.quit = 0;
    s.ponderHit = 0;
    s.stopAsked = 0;
    s.holdBestMove = 0;
    s.limits = SearchLimits{};
    s.rootInTables = false;
    s.rootTbScore = 0;
}
