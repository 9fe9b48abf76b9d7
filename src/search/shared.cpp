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

void sortRootMoves(RootMove* moves, int n) {
    moves[n].score = NoScore;  // sentinel: no score is lower, so the inner loop needs no bound
    for (int i = n - 2; i >= 0; i--) {
        const RootMove m = moves[i];
        int j = i;
        while (moves[j + 1].score > m.score) {
            moves[j] = moves[j + 1];
            j++;
        }
        moves[j] = m;
    }
}
