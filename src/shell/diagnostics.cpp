// The diagnostic commands: timed tree walks, the position and hash-table displays, and
// command files.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <sys/stat.h>

#include "board/make.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/walks.h"
#include "search/worker.h"
#include "shell/diagnostics.h"
#include "shell/engine.h"
#include "shell/io.h"
#include "shell/platform.h"
#include "shell/uci.h"

namespace {

enum class Walk { Eval, Simple, Complex };

// Deeper walks could never finish, and a deep enough one would run its first line down past
// the key history and the per-ply tables (the search has MaxPly against that). The bound is
// the engine's limits.walkDepth, 64 unless a harness lowers it.
int walkDepth(const Engine& e, const char* token) {
    int depth = tokenValue(token);
    return depth > e.limits.walkDepth ? e.limits.walkDepth : depth;
}

// A walk polls the input as a search does: "isready" is answered, "stop", "quit" or the end
// of the input end it, and the other lines wait for it in the inbox.
bool walkShouldStop(void* context) {
    Engine& e = *static_cast<Engine*>(context);
    pollInput(e);
    return e.shared.stop != 0;
}

// After the counts of a walk that was ended early.
void reportCut(const Engine& e) {
    if (e.shared.stop) printLine("info string stopped: the counts are of the part walked");
}

// On thread 0's worker, over a copy of the game.
void timedWalk(Engine& e, Walk walk, int depth) {
    resetSearch(e.shared);
    e.keepLines = true;
    Worker& w = mainWorker(e.pool);
    resetWorker(w);
    w.pos = e.game;
    rebuildPosition(w.pos);
    clearHistory(w.history);
    int start = clockMs();
    switch (walk) {
    case Walk::Eval: walkEval(w, depth, 0); break;
    case Walk::Simple: {
        WalkControl control{walkShouldStop, &e, PollInterval, PollInterval, false};
        w.nodes = perft(w.pos, depth, control);
        break;
    }
    case Walk::Complex: walkComplex(w, depth, 0); break;
    }
    e.keepLines = false;
    int elapsed = clockMs() - start;
    const uint64_t nodes = w.nodes;
    printLine("time......................... %10d", elapsed);
    printLine("nodes........................ %10" PRIu64, nodes);
    printLine("knps......................... %10" PRIu64, nodes / static_cast<uint64_t>(elapsed + 1));
    if (walk == Walk::Eval)
        printLine("score........................ %10d", static_cast<int32_t>(static_cast<uint32_t>(w.benchScore)));
    reportCut(e);
}

}  // namespace

void evalCommand(Engine& e, int, Tokens tokens) { timedWalk(e, Walk::Eval, walkDepth(e, tokens[1])); }
void simpleCommand(Engine& e, int, Tokens tokens) { timedWalk(e, Walk::Simple, walkDepth(e, tokens[1])); }
void complexCommand(Engine& e, int, Tokens tokens) { timedWalk(e, Walk::Complex, walkDepth(e, tokens[1])); }

void boardCommand(Engine& e, int, Tokens) {
    Position& pos = e.game;
    rebuildPosition(pos);
    char enpassant[3];
    char capture[3];
    squareText(pos.enpassantSquare, enpassant);
    squareText(pos.captureSquare, capture);
    printLine("winner....................... %10d", winner(pos));
    printLine("white O-O.................... %10d", castlingRightExists<White, ShortSide>(pos) ? 1 : 0);
    printLine("white O-O-O.................. %10d", castlingRightExists<White, LongSide>(pos) ? 1 : 0);
    printLine("black O-O.................... %10d", castlingRightExists<Black, ShortSide>(pos) ? 1 : 0);
    printLine("black O-O-O.................. %10d", castlingRightExists<Black, LongSide>(pos) ? 1 : 0);
    printLine("turn......................... %10d", pos.turn == White ? 1 : 0);
    printLine("enpassant square............. %10s", enpassant);
    printLine("capture square............... %10s", capture);
    printLine("rule50moves.................. %10d", pos.rule50moves);
    printLine("keys......................... %10d", pos.keys);
    printLine("static score................. %10d", evaluate(pos, mainWorker(e.pool).caches, -Infinity, Infinity));
}

void displayCommand(Engine& e, int, Tokens tokens) {
    const Position& pos = e.game;
    rebuildPosition(e.game);
    printLine(" +---+---+---+---+---+---+---+---+");
    for (int rank = 7; rank >= 0; --rank) {
        char row[40];
        int n = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = pos.board[makeSquare(file, rank)];
            n += std::snprintf(row + n, sizeof row - n, " | %c", code == Empty ? ' ' : pieceLetter(code));
        }
        printLine("%s | %d", row, rank + 1);
        printLine(" +---+---+---+---+---+---+---+---+");
    }
    printLine("   a   b   c   d   e   f   g   h");
    printLine("%s", "");
    char fen[FenSize];
    writeFen(pos, fen, sizeof fen);
    printLine("Fen: %s", fen);
    printLine("Key: %016" PRIX64, positionKey(pos));
    printLine("Pawn key: %016" PRIX64, pos.pawnKey);
    printLine("Material key: %016" PRIX64, pos.materialKey);
    boardCommand(e, 1, tokens);
}

// Leaves below each legal move, in the layout testers compare with other engines.
void perftCommand(Engine& e, int, Tokens tokens) {
    Position& pos = e.game;
    const int depth = walkDepth(e, tokens[1]);
    rebuildPosition(pos);
    Move moves[MaxMoves];
    const int n = pos.turn == White ? generateRootMoves<White>(pos, moves) : generateRootMoves<Black>(pos, moves);
    resetSearch(e.shared);
    e.keepLines = true;
    WalkControl control{walkShouldStop, &e, PollInterval, PollInterval, false};
    uint64_t total = 0;
    for (int i = 0; i < n && depth >= 1 && !control.stopped; ++i) {
        UndoRecord undo;
        pos.turn == White ? makeMove<White>(pos, undo, moves[i]) : makeMove<Black>(pos, undo, moves[i]);
        const uint64_t count = depth == 1 ? 1 : perft(pos, depth - 1, control);
        pos.turn == White ? unmakeMove<Black>(pos, undo, moves[i]) : unmakeMove<White>(pos, undo, moves[i]);
        total += count;
        char text[6];
        moveText(pos, moves[i], text);
        printLine("%s: %" PRIu64, text, count);
    }
    e.keepLines = false;
    printLine("%s", "");
    printLine("Nodes searched: %" PRIu64, total);
    reportCut(e);
}

void transCommand(Engine& e, int, Tokens) {
    const TransTable& t = e.table;
    printLine("sizeMB....................... %10d", transMegabytes(t));
    printLine("size......................... %10" PRIu64, t.size);
    printLine("mask......................... %10" PRIu64, t.mask);
    printLine("current date................. %10d", t.currentDate);
}

void pgoCommand(Engine& e, int, Tokens, const char* line) {
    if (e.shared.quit || e.fileDepth >= MaxFileDepth) return;
    // The name is the rest of the line, slashes and spaces and all.
    const std::string_view text = textAfterToken(line, 0);
    char name[4096];  // no system opens a longer path
    if (text.size() >= sizeof name) return;
    text.copy(name, text.size());
    name[text.size()] = '\0';
    // Only regular files: a directory reads nothing and a named pipe could block forever.
    struct stat info;
    if (stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return;
    std::FILE* file = std::fopen(name, "r");
    if (!file) return;
    // A file that cannot be told apart from the running ones might be one of them.
    FileKey key;
    int running = !fileKeyOf(file, key);
    for (int i = 0; i < e.fileDepth && !running; ++i)
        running = e.runningFiles[i].volume == key.volume && e.runningFiles[i].index == key.index;
    if (running) {
        std::fclose(file);
        return;
    }
    e.runningFiles[e.fileDepth++] = key;
    // A file without "quit" ends here and standard input takes over again.
    while (!e.shared.quit && dispatch(e, file) >= 0) {
    }
    --e.fileDepth;
    std::fclose(file);
}
