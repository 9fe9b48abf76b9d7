#include "shell/uci.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/report.h"
#include "search/root.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/engine.h"
#include "shell/io.h"

namespace {

using Handler = void (*)(Engine& e, int n, Tokens tokens);

void isReadyCommand(Engine&, int, Tokens) { printLine("readyok"); }

void quitCommand(Engine& e, int, Tokens) {
    e.shared.stop = 1;
    e.shared.quit = 1;
}

// A search that ended by itself under "ponder" or "infinite" held its bestmove line back.
void stopIdle(Engine& e, int, Tokens) {
    if (!e.shared.ponder) return;
    e.shared.stop = 1;
    e.shared.ponder = 0;
    printBestMove(mainWorker(e.pool));
}

void stopSearching(Engine& e, int, Tokens) {
    e.shared.stop = 1;
    e.shared.ponder = 0;
}

void ponderHitIdle(Engine& e, int, Tokens) {
    if (!e.shared.ponder) return;
    e.shared.ponder = 0;
    e.shared.ponderHit = 1;
    printBestMove(mainWorker(e.pool));
}

void ponderHitSearching(Engine& e, int, Tokens) {
    if (!e.shared.ponder) return;
    e.shared.ponder = 0;
    e.shared.ponderHit = 1;
}

// A new game: nothing learnt in the last one may steer this one's searches.
void newGameCommand(Engine& e, int, Tokens) {
    transClear(e.table);
    for (Worker* w : e.pool.workers) {
        clearHistory(w->history);
        clearEvalCaches(w->caches);
    }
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
    {"uci", 1, 1, [](Engine& e, int, Tokens) { uciCommand(e); }, nullptr},
    {"ucinewgame", 1, 1, newGameCommand, nullptr},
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
    {"bench", 1, 1, benchCommand, nullptr},
    {"d", 1, 1, displayCommand, nullptr},
    {"perft", 2, 2, perftCommand, nullptr},
    // Protocol words the engine has no use for: known, so not reported as unknown.
    {"debug", 1, MaxTokens, nullptr, nullptr},
    {"register", 1, MaxTokens, nullptr, nullptr},
};

// One token array per mode: a line read by the poll must not overwrite the "go" line whose
// search it interrupts. Normal-mode lines nest only through "pgo", which is done with its
// own tokens once the file is open.
char tokenArrays[2][MaxTokens][TokenSize];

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

// The FEN text as the GUI sent it, for the refusal message: ranks joined by "/" again.
void reportInvalidFen(int n, Tokens tokens) {
    char text[16 * TokenSize] = "";
    for (int i = 2; i < n && i < 15 && !tokenEquals(tokens[i], "moves"); ++i) {
        if (i > 2) std::strcat(text, i <= 9 ? "/" : " ");
        std::strcat(text, tokens[i]);
    }
    printLine("info string invalid fen: %s", text);
}

int isNumber(const char* token) {
    if (!*token) return 0;
    for (const char* c = token; *c; ++c)
        if (*c < '0' || *c > '9') return 0;
    return 1;
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Option names are matched without regard to case, as the protocol asks.
int namesEqual(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

enum class OptionType { Spin, Check, Button };

struct Option {
    const char* name;
    OptionType type;
    int defaultValue;
    int min;
    int max;
    void (*apply)(Engine& e, int value);
};

void setThreads(Engine& e, int n) {
    const int made = setThreadCount(e.pool, e.shared, n);
    if (made < n) printLine("info string only %d of %d threads could be made", made, n);
}

// Announced by "uci" in this order, with their defaults (the values a GUI resets to).
const Option options[] = {
    {"Hash", OptionType::Spin, DefaultHashMB, MinHashMB, MaxHashMB,
     [](Engine& e, int mb) { resizeTable(e, clamp(mb, MinHashMB, shellLimits.hashMB)); }},
    {"Moves", OptionType::Spin, DefaultMoves, 20, 30, [](Engine& e, int moves) { e.shared.options.moves = moves; }},
    {"Clear Hash", OptionType::Button, 0, 0, 0, [](Engine& e, int) { transClear(e.table); }},
    // Announced so that GUIs let the engine ponder; the search needs nothing of it.
    {"Ponder", OptionType::Check, 0, 0, 1, [](Engine&, int) {}},
    {"Move Overhead", OptionType::Spin, DefaultMoveOverhead, 0, 5000,
     [](Engine& e, int ms) { e.shared.options.moveOverhead = ms; }},
    {"Threads", OptionType::Spin, 1, 1, MaxThreads, setThreads},
    {"MultiPV", OptionType::Spin, 1, 1, MaxMoves, [](Engine& e, int lines) { e.shared.options.multiPV = lines; }},
};

int isGoKeyword(const char* t) {
    for (const char* k : {"infinite", "ponder", "depth", "wtime", "btime", "winc", "binc", "movestogo", "movetime",
                          "nodes", "mate", "searchmoves"})
        if (tokenEquals(t, k)) return 1;
    return 0;
}

int hasSearchMoves(int n, const char (*tokens)[TokenSize]) {
    for (int i = 1; i < n; ++i)
        if (tokenEquals(tokens[i], "searchmoves")) return 1;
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
            request.searchMoveCount = 0;
            for (; i + 1 < n && !isGoKeyword(tokens[i + 1]); ++i) {
                const Move m = parseMoveText(pos, tokens[i + 1]);
                if (m != NoMove && request.searchMoveCount < MaxMoves) request.searchMoves[request.searchMoveCount++] = m;
            }
            continue;
        }
        // A keyword in the last slot has no value: the value counts as absent.
        const int value = i + 1 < n ? tokenValue(tokens[i + 1]) : -1;
        if (tokenEquals(t, "infinite")) request.infinite = true;
        else if (tokenEquals(t, "ponder")) request.ponder = true;
        else if (tokenEquals(t, "depth")) request.depth = value;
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
    if (request.searchMoveCount == 0 && hasSearchMoves(n, tokens))
        printLine("info string no legal move among searchmoves: searching every move");
    // A harness's bound on "go": never deeper than it allows nor than the line asked.
    if (shellLimits.goDepth > 0 && (request.depth < 0 || request.depth > shellLimits.goDepth))
        request.depth = shellLimits.goDepth;
    runSearch(e.pool, e.shared, e.game, request);
}

int dispatch(Engine& e, std::FILE* file, bool duringSearch) {
    char (*tokens)[TokenSize] = tokenArrays[duringSearch ? 1 : 0];
    int n = readLine(file, tokens);
    if (n < 0) {
        // End of standard input: nobody can send "quit" any more.
        if (!file) quitCommand(e, 0, tokens);
        return n;
    }
    if (n == 0) return 0;
    for (const Command& c : commands) {
        if (!tokenEquals(tokens[0], c.word)) continue;
        Handler h = duringSearch ? c.searching : c.normal;
        if (!h || n < c.minTokens || n > c.maxTokens) return n;
        h(e, n, tokens);
        return n;
    }
    printLine("info string unknown command: %s", tokens[0]);
    return n;
}

void uciCommand(Engine& e) {
    e.shared.options.uciMode = true;
    printLine("id name %s", EngineName);
    printLine("id author %s", EngineAuthor);
    for (const Option& o : options) {
        switch (o.type) {
        case OptionType::Spin:
            printLine("option name %s type spin default %d min %d max %d", o.name, o.defaultValue, o.min, o.max);
            break;
        case OptionType::Check:
            printLine("option name %s type check default %s", o.name, o.defaultValue ? "true" : "false");
            break;
        case OptionType::Button: printLine("option name %s type button", o.name); break;
        }
    }
    printLine("uciok");
}

void positionCommand(Engine& e, int n, Tokens tokens) {
    Position& pos = e.game;
    if (tokenEquals(tokens[1], "startpos")) {
        setStartPosition(pos);
        rebuildPosition(pos);
        clearHistory(mainWorker(e.pool).history);
        if (n >= 4 && tokenEquals(tokens[2], "moves")) playMoveTexts(pos, 3, n, tokens);
    } else if (tokenEquals(tokens[1], "fen")) {
        // An impossible position is refused whole.
        if (n < 13 || !parseFen(pos, tokens + 2)) {
            reportInvalidFen(n, tokens);
            return;
        }
        // The half-move clock, when given, decides how near the fifty-move draw is.
        if (n > 13 && isNumber(tokens[13])) pos.rule50moves = clamp(tokenValue(tokens[13]), 0, 100);
        rebuildPosition(pos);
        clearHistory(mainWorker(e.pool).history);
        for (int i = 2; i < n; ++i) {
            if (tokenEquals(tokens[i], "moves")) {
                playMoveTexts(pos, i + 1, n, tokens);
                break;
            }
        }
    }
}

// "setoption name N... [value V]": the name is every token up to "value"; a value is one
// token, and a line with more after it does nothing.
void setOptionCommand(Engine& e, int n, Tokens tokens) {
    if (!tokenEquals(tokens[1], "name")) return;
    int valueSlot = 2;
    while (valueSlot < n && !tokenEquals(tokens[valueSlot], "value")) ++valueSlot;
    if (valueSlot == 2) return;
    char name[256] = "";
    for (int i = 2; i < valueSlot; ++i) {
        if (std::strlen(name) + std::strlen(tokens[i]) + 2 > sizeof name) return;  // no option is this long
        if (i > 2) std::strcat(name, " ");
        std::strcat(name, tokens[i]);
    }
    const int hasValue = valueSlot < n;
    if (hasValue && n != valueSlot + 2) return;
    for (const Option& o : options) {
        if (!namesEqual(name, o.name)) continue;
        switch (o.type) {
        case OptionType::Button: o.apply(e, 0); break;
        case OptionType::Check:
            if (hasValue) o.apply(e, namesEqual(tokens[valueSlot + 1], "true") ? 1 : 0);
            break;
        case OptionType::Spin:
            if (hasValue) o.apply(e, clamp(tokenValue(tokens[valueSlot + 1]), o.min, o.max));
            break;
        }
        return;
    }
}
