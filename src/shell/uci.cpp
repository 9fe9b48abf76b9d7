#include "shell/uci.h"

#include <cstdio>

#include "board/notation.h"
#include "board/position.h"
#include "search/history.h"
#include "search/report.h"
#include "search/root.h"
#include "search/state.h"
#include "search/trans.h"
#include "shell/engine.h"
#include "shell/io.h"

namespace {

using Tokens = const char (*)[TokenSize];
using Handler = void (*)(int n, Tokens tokens);

void isReadyCommand(int, Tokens) { printLine("readyok"); }

void quitCommand(int, Tokens) {
    searchState.stop = 1;
    searchState.quit = 1;
}

// A search that ended by itself under "ponder" or "infinite" held its bestmove line back.
void stopIdle(int, Tokens) {
    if (!searchState.ponder) return;
    searchState.stop = 1;
    searchState.ponder = 0;
    printBestMove();
}

void stopSearching(int, Tokens) {
    searchState.stop = 1;
    searchState.ponder = 0;
}

void ponderHitIdle(int, Tokens) {
    if (!searchState.ponder) return;
    searchState.ponder = 0;
    searchState.ponderHit = 1;
    printBestMove();
}

void ponderHitSearching(int, Tokens) {
    if (!searchState.ponder) return;
    searchState.ponder = 0;
    searchState.ponderHit = 1;
}

struct Command {
    const char* word;
    int minTokens;
    int maxTokens;
    Handler normal;     // null: ignored while idle
    Handler searching;  // null: ignored during a search
};

// "isready" is answered during a search too: a GUI that waits for readyok must not hang.
constexpr Command commands[] = {
    {"uci", 1, 1, [](int, Tokens) { uciCommand(); }, nullptr},
    {"isready", 1, 1, isReadyCommand, isReadyCommand},
    {"setoption", 3, MaxTokens, setOptionCommand, nullptr},
    {"position", 2, MaxTokens, positionCommand, nullptr},
    {"go", 2, MaxTokens, goCommand, nullptr},
    {"ponderhit", 1, 1, ponderHitIdle, ponderHitSearching},
    {"stop", 1, 1, stopIdle, stopSearching},
    {"quit", 1, 1, quitCommand, quitCommand},
    {"eval", 2, 2, evalCommand, nullptr},
    {"simple", 2, 2, simpleCommand, nullptr},
    {"complex", 2, 2, complexCommand, nullptr},
    {"board", 1, 1, boardCommand, nullptr},
    {"trans", 1, 1, transCommand, nullptr},
    {"pgo", 2, 2, pgoCommand, nullptr},
};

// One token array per mode: a line read by the poll must not overwrite the "go" line whose
// search it interrupts. Normal-mode lines nest only through "pgo", which is done with its
// own tokens once the file is open.
char tokenArrays[2][MaxTokens][TokenSize];

void playMoveTexts(int first, int n, Tokens tokens) {
    for (int i = first; i < n; ++i) {
        Move m = parseMoveText(pos, tokens[i]);
        if (!m) return;  // the rest would be played from the wrong position
        playGameMove(pos, m);
    }
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A harness's bound on "go": one more "depth" behind the line's own, which overrides them
// as any later keyword does, and never asks for more than the line did. A full line keeps
// its own depth.
int boundGoDepth(int n, char (*tokens)[TokenSize]) {
    if (shellLimits.goDepth <= 0 || n + 2 > MaxTokens) return n;
    int depth = -1;
    for (int i = 1; i + 1 < n; ++i)
        if (tokenEquals(tokens[i], "depth")) depth = tokenValue(tokens[i + 1]);
    if (depth < 0 || depth > shellLimits.goDepth) depth = shellLimits.goDepth;
    std::snprintf(tokens[n], TokenSize, "depth");
    std::snprintf(tokens[n + 1], TokenSize, "%d", depth);
    return n + 2;
}

}  // namespace

int dispatch(std::FILE* file, int duringSearch) {
    char (*tokens)[TokenSize] = tokenArrays[duringSearch ? 1 : 0];
    int n = readLine(file, tokens);
    if (n < 0) {
        // End of standard input: nobody can send "quit" any more.
        if (!file) quitCommand(0, tokens);
        return n;
    }
    if (n == 0) return 0;
    for (const Command& c : commands) {
        if (!tokenEquals(tokens[0], c.word)) continue;
        Handler h = duringSearch ? c.searching : c.normal;
        if (!h || n < c.minTokens || n > c.maxTokens) break;
        h(h == goCommand ? boundGoDepth(n, tokens) : n, tokens);
        break;
    }
    return n;
}

void uciCommand() {
    searchState.uciMode = 1;
    printLine("id name %s", EngineName);
    printLine("id author %s", EngineAuthor);
    printLine("option name Hash type spin default %d min %d max %d", trans.sizeMB, 16, 1024);
    printLine("option name Moves type spin default %d min %d max %d", searchState.movesOption, 20, 30);
    printLine("uciok");
}

void positionCommand(int n, const char (*tokens)[TokenSize]) {
    if (tokenEquals(tokens[1], "startpos")) {
        setStartPosition(pos);
        rebuildPosition(pos);
        clearHistory();
        if (n >= 4 && tokenEquals(tokens[2], "moves")) playMoveTexts(3, n, tokens);
    } else if (tokenEquals(tokens[1], "fen")) {
        if (n < 13) return;
        if (!parseFen(pos, tokens + 2)) return;  // an impossible position is refused whole
        rebuildPosition(pos);
        clearHistory();
        for (int i = 2; i < n; ++i) {
            if (tokenEquals(tokens[i], "moves")) {
                playMoveTexts(i + 1, n, tokens);
                break;
            }
        }
    }
}

void setOptionCommand(int n, const char (*tokens)[TokenSize]) {
    if (!tokenEquals(tokens[1], "name")) return;
    const char* option = tokens[2];
    if (tokenEquals(option, "Hash")) {
        if (n == 5 && tokenEquals(tokens[3], "value"))
            transResize(clamp(tokenValue(tokens[4]), 16, shellLimits.hashMB));
    } else if (tokenEquals(option, "Clear")) {
        if (n >= 4 && tokenEquals(tokens[3], "Hash")) transClear();
    } else if (tokenEquals(option, "Moves")) {
        if (n == 5 && tokenEquals(tokens[3], "value"))
            searchState.movesOption = clamp(tokenValue(tokens[4]), 20, 30);
    }
}
