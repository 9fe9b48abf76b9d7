#include "search/history.h"

#include "board/position.h"
#include "board/tables.h"
#include "search/shared.h"

namespace {

// Tries near the counter limit: halve both so the ratio survives and the counts stay bounded.
inline void countTry(History& h, const Position& pos, Move m, int cutoff) {
    int& tries = historySlot(pos, h.tries, m);
    int& cutoffs = historySlot(pos, h.cutoffs, m);
    cutoffs += cutoff;
    tries += 1;
    if (tries > 16383) {
        cutoffs = (cutoffs + 1) / 2;
        tries = (tries + 1) / 2;
    }
}

}  // namespace

void clearHistory(History& h) {
    for (int p = 0; p < MaxKillerPly; ++p) h.killer1[p] = h.killer2[p] = NoMove;
    for (int i = 0; i < 12; ++i) {
        for (int s = 0; s < 64; ++s) {
            h.score[i][s] = 0;
            h.tries[i][s] = 1;
            h.cutoffs[i][s] = 1;
        }
    }
}

void updateKillersAndHistory(History& h, const Position& pos, int depth, Move m, int ply) {
    // The killer tables end at MaxKillerPly; deeper nodes keep no killers.
    if (ply >= 0 && ply < MaxKillerPly && m != h.killer1[ply]) {
        h.killer2[ply] = h.killer1[ply];
        h.killer1[ply] = m;
    }
    int& score = historySlot(pos, h.score, m);
    score += depth * depth / (Ply * Ply);
    if (score >= 16384) {
        for (int i = 0; i < 12; ++i)
            for (int s = 0; s < 64; ++s) h.score[i][s] = (h.score[i][s] + 1) / 2;
    }
}

void countQuietCutoff(History& h, const Position& pos, int n, const Move* list) {
    if (n < 1) return;
    for (int i = 0; i < n - 1; ++i)
        if (moveIsQuiet(list[i])) countTry(h, pos, list[i], 0);
    countTry(h, pos, list[n - 1], 1);
}

int isDraw(const Position& pos) {
    if (pos.rule50moves >= 100) return 1;
    if (pos.rule50moves < 4) return 0;
    const HashKey key = positionKey(pos);
    // Never look before the first recorded position, whatever the clock says.
    const int limit = pos.rule50moves < pos.keys ? pos.rule50moves : pos.keys;
    for (int i = 4; i <= limit; i += 2)
        if (pos.keyHistory[pos.keys - i] == key) return 1;
    return 0;
}

int repeatedSinceZeroing(const Position& pos) {
    const int limit = pos.rule50moves < pos.keys ? pos.rule50moves : pos.keys;
    // Position j plies back: j = 0 is the current one, j = i is keyHistory[keys - i].
    const auto back = [&pos](int j) { return j == 0 ? positionKey(pos) : pos.keyHistory[pos.keys - j]; };
    for (int j = 0; j + 4 <= limit; ++j)
        for (int i = j + 4; i <= limit; i += 2)
            if (back(i) == back(j)) return 1;
    return 0;
}
