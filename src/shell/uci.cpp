#include "shell/diagnostics.h"
#include "shell/bench.h"
#include "shell/uci.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "board/make.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/report.h"
#include "search/root.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/engine.h"
#include "shell/io.h"
#include "shell/options.h"

namespace {

using Handler = void (*)(Engine& e, int n, Tokens tokens);

void isReadyCommand(Engine&, int, Tokens) { printLine("readyok"); }

// A new game: nothing learnt in the last one may steer this one's searches.
void newGameCommand(Engine& e, int, Tokens) {
    newGameSeed(e);
    transClear(e.table);
    // Every search clears the move-ordering history itself; the caches it keeps.
    for (Worker* w : e.pool.workers) clearEvalCaches(w->caches);
}

struct Command {
    const char* word;
    int minTokens;
    int maxTokens;
    Handler run;  // null: known, but does nothing
    // Runs the workers, whose last search's answer goes first if it is held: every search
    // says its bestmove once, and a walk or the bench cannot lose it.
    bool needsWorkers;
};

constexpr Command commands[] = {
    {"uci", 1, 1, [](Engine& e, int, Tokens) { uciCommand(e); }, false},
    {"ucinewgame", 1, 1, newGameCommand, false},
    {"isready", 1, 1, isReadyCommand, false},
    {"setoption", 3, MaxTokens, [](Engine& e, int n, Tokens t) { setOptionCommand(e, n, t, e.line); }, false},
    {"position", 2, MaxTokens, [](Engine& e, int n, Tokens t) { positionCommand(e, n, t, e.line); }, false},
    {"go", 1, MaxTokens, goCommand, true},
    {"ponderhit", 1, 1, [](Engine& e, int, Tokens) { ponderHitCommand(e); }, false},
    {"stop", 1, 1, [](Engine& e, int, Tokens) { stopCommand(e); }, false},
    {"quit", 1, 1, [](Engine& e, int, Tokens) { quitCommand(e); }, false},
    {"eval", 2, 2, evalCommand, true},
    {"simple", 2, 2, simpleCommand, true},
    {"complex", 2, 2, complexCommand, true},
    {"board", 1, 1, boardCommand, false},
    {"trans", 1, 1, transCommand, false},
    {"pgo", 2, MaxTokens, [](Engine& e, int n, Tokens t) { pgoCommand(e, n, t, e.line); }, false},
    {"bench", 1, 1, benchCommand, true},
    {"d", 1, 1, displayCommand, false},
    {"perft", 2, 2, perftCommand, true},
    // Protocol words the engine has no use for: known, so not reported as unknown.
    {"debug", 1, MaxTokens, nullptr, false},
    {"register", 1, MaxTokens, nullptr, false},
};

void playMoveTexts(Position& pos, int first, int n, Tokens tokens) {
    for (int i = first; i < n; ++i) {
        Move m = parseMoveText(pos, tokens[i]);
        if (!m) {
            // The rest would be played from the wrong position.
            printLine("info string illegal move: %s", tokens[i]);
            return;
        }
        playGameMove(pos, m);
    }
}

int isGoKeyword(const char* t) {
    for (const char* k : {"infinite", "ponder", "depth", "wtime", "btime", "winc", "binc", "movestogo", "movetime",
                          "nodes", "mate", "searchmoves"})
        if (tokenEquals(t, k)) return 1;
    return 0;
}

}  // namespace

// Every token from slot 1 on is compared with the keywords, values too (a number matches no
// keyword); a later keyword overrides an earlier one. "searchmoves" takes the tokens up to
// the next keyword, and keeps those that are legal moves here.
void parseGo(Position& pos, int n, const char (*tokens)[TokenSize], GoRequest& request) {
    request = GoRequest{};
    for (int i = 1; i < n; ++i) {
        const char* t = tokens[i];
        if (tokenEquals(t, "searchmoves")) {
            request.searchMovesAsked = true;
            request.searchMoveCount = 0;
            for (; i + 1 < n && !isGoKeyword(tokens[i + 1]); ++i) {
                const Move m = parseMoveText(pos, tokens[i + 1]);
                if (m != NoMove && request.searchMoveCount < MaxMoves) request.searchMoves[request.searchMoveCount++] = m;
            }
            continue;
        }
        if (tokenEquals(t, "infinite")) {
            request.infinite = true;
            continue;
        }
        if (tokenEquals(t, "ponder")) {
            request.ponder = true;
            continue;
        }
        // A keyword in the last slot has no value: it is ignored, as if the line ended before it.
        if (i + 1 == n) break;
        const int value = std::max(tokenValue(tokens[i + 1]), NotGiven + 1);
        if (tokenEquals(t, "depth")) request.depth = value;
        else if (tokenEquals(t, "wtime")) request.wtime = value;
        else if (tokenEquals(t, "btime")) request.btime = value;
        else if (tokenEquals(t, "winc")) request.winc = value;
        else if (tokenEquals(t, "binc")) request.binc = value;
        else if (tokenEquals(t, "movestogo")) request.movestogo = value;
        else if (tokenEquals(t, "movetime")) request.movetime = value;
        else if (tokenEquals(t, "nodes")) request.nodes = value;
        else if (tokenEquals(t, "mate")) request.mate = value;
    }
}

void goCommand(Engine& e, int n, Tokens tokens) {
    GoRequest request;
    parseGo(e.game, n, tokens, request);
    request.depthCap = e.limits.goDepth;
    runSearch(e.pool, e.shared, e.game, request);
}

int dispatch(Engine& e, std::FILE* file) {
    const int n = !file && takeFromInbox(e) ? tokenize(e.line, e.tokens) : readLine(file, e.line, e.tokens);
    if (n < 0) {
        if (!file) endOfInput(e);
        return n;
    }
    if (n == 0) return 0;
    for (const Command& c : commands) {
        if (!tokenEquals(e.tokens[0], c.word)) continue;
        if (!c.run || n < c.minTokens || n > c.maxTokens) return n;
        if (c.needsWorkers) endHold(e.shared);
        c.run(e, n, e.tokens);
        return n;
    }
    printLine("info string unknown command: %s", e.tokens[0]);
    return n;
}

void positionCommand(Engine& e, int n, Tokens tokens, const char* line) {
    Position& pos = e.game;
    if (tokenEquals(tokens[1], "startpos")) {
        setStartPosition(pos);
        rebuildPosition(pos);
        if (n >= 4 && tokenEquals(tokens[2], "moves")) playMoveTexts(pos, 3, n, tokens);
    } else if (tokenEquals(tokens[1], "fen")) {
        int movesSlot = 2;
        while (movesSlot < n && !tokenEquals(tokens[movesSlot], "moves")) ++movesSlot;
        // The FEN is the text between "fen" and "moves"; an impossible position is refused whole.
        const std::string_view fen = textAfterToken(line, 1, movesSlot < n ? movesSlot : -1);
        int chess960Rights = 0;
        bool countersUnread = false;
        if (!parseFen(pos, fen, &chess960Rights, &countersUnread)) {
            printLine("info string invalid fen: %.*s", static_cast<int>(fen.size()), fen.data());
            return;
        }
        reportChess960Rights(chess960Rights);
        if (countersUnread)
            printLine("info string move counters that are not counts: read as %d %d", pos.rule50moves, pos.fullMove);
        if (movesSlot < n) playMoveTexts(pos, movesSlot + 1, n, tokens);
    }
}
