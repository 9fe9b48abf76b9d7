#include "search/report.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/root.h"
#include "search/state.h"
#include "search/trans.h"
#include "shell/io.h"

namespace {

// The longest line readPrincipalVariation gives: 33 moves and the closing 0.
constexpr int PvLength = 34;

int elapsedMs() { return searchClock() - searchState.startTime; }

}  // namespace

void scoreText(int score, char out[ScoreTextSize]) {
    if (score > MateBound)
        std::snprintf(out, ScoreTextSize, "mate %d", (30001 - score) / 2);
    else if (score < -MateBound)
        std::snprintf(out, ScoreTextSize, "mate %d", -((score + 30000) / 2));
    else
        std::snprintf(out, ScoreTextSize, "cp %d", score * 130 / 100);
}

void pvText(Move first, char out[PvTextSize]) {
    Move line[PvLength];
    readPrincipalVariation(0, first, line);
    int length = 0;
    for (int i = 0; i < 16 && line[i] != NoMove; ++i) {
        char text[6];
        moveText(line[i], text);
        const int n = static_cast<int>(std::strlen(text));
        std::memcpy(out + length, text, n);
        length += n;
        out[length++] = ' ';
    }
    out[length] = '\0';
}

void printPvLine(int score, Move move, int rootDepth) {
    if (rootDepth < 20) return;
    const int elapsed = elapsedMs();
    char pv[PvTextSize];
    pvText(move, pv);
    char scoreWords[ScoreTextSize];
    scoreText(score, scoreWords);
    printLine("info depth %d score %s time %d nodes %u pv %s", rootDepth / 4, scoreWords, elapsed,
              searchState.nodes, pv);
}

void printCurrMove(Move move, int rootDepth) {
    if (searchState.uciMode != 1) return;
    const int elapsed = elapsedMs();
    if (elapsed <= 1000) return;
    const auto nps = static_cast<uint32_t>(static_cast<uint64_t>(searchState.nodes) * 1000 / elapsed);
    char text[6];
    moveText(move, text);
    printLine("info depth %d nodes %u nps %u currmove %s currmovenumber %d", rootDepth / 4, searchState.nodes, nps,
              text, searchState.rootMoveIndex + 1);
}

void printBestMove() {
    const Move best = searchState.bestMove;
    char first[6];
    moveText(best, first);
    // The PV is read only while the position is still the one searched: a held-back bestmove
    // may be asked for after the position has changed.
    Move line[PvLength] = {best, NoMove};
    if (best != NoMove && (pos.turn == White ? isValidMove<White>(pos, best) : isValidMove<Black>(pos, best)))
        readPrincipalVariation(0, best, line);
    if (line[1] == NoMove) {
        printLine("bestmove %s", first);
        return;
    }
    char second[6];
    moveText(line[1], second);
    printLine("bestmove %s ponder %s", first, second);
}
