#include "search/report.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/make.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/wdl.h"
#include "search/worker.h"

namespace {

// The longest line the walk gives: 33 moves and the closing 0.
constexpr int PvLength = 34;

// The stored line from move, as the table's walk reads it, with every move of it made and
// unmade: the makes leave the piece lists in an order on which later move orders, and so the
// node counts, depend. The line shown ends after the first move that reaches a draw by rule
// (the game would end there), but the walk goes on past it.
struct LineWalk {
    Move* line;
    bool cut = false;
};

template <Colour Us> void walkLine(const TransTable& t, Position& pos, int i, Move move, LineWalk& walk) {
    constexpr Colour Them = opposite(Us);
    if (!walk.cut) {
        walk.line[i] = move;
        walk.line[i + 1] = NoMove;
    }
    UndoRecord undo;
    makeMove<Us>(pos, undo, move);
    if (!walk.cut) walk.cut = isDraw(pos) != 0;
    const Move next = transMove(t, positionKey(pos));
    if (next != NoMove && i < 32 && isValidMove<Them>(pos, next)) walkLine<Them>(t, pos, i + 1, next, walk);
    unmakeMove<Us>(pos, undo, move);
}

// line: room for PvLength moves.
void principalLine(const TransTable& t, Position& pos, Move first, Move* line) {
    LineWalk walk{line};
    pos.turn == White ? walkLine<White>(t, pos, 0, first, walk) : walkLine<Black>(t, pos, 0, first, walk);
}

// Room for any line of the search: the longest, a PV line, takes less than half of it.
constexpr int LineSize = 512;

void say(const SearchShared& sh, void (*to)(void*, const char*), const char* format, va_list args) {
    char text[LineSize];
    std::vsnprintf(text, sizeof text, format, args);
    if (to) to(sh.output.context, text);
}

void sayLine(const SearchShared& sh, const char* format, ...) __attribute__((format(printf, 2, 3)));
void sayLine(const SearchShared& sh, const char* format, ...) {
    if (sh.limits.bench) return;
    va_list args;
    va_start(args, format);
    say(sh, sh.output.line, format, args);
    va_end(args);
}

int elapsedMs(const SearchShared& sh) { return sh.clock() - sh.startTime; }

// " tbhits N" while tables are loaded, else nothing: the lines stay as they were without them.
constexpr int TbHitsTextSize = 32;
void tbHitsText(const SearchShared& sh, char out[TbHitsTextSize]) {
    out[0] = '\0';
    // Eight characters of label, at most 20 digits and the terminator make 29, within
    // TbHitsTextSize.
    if (sh.options.tb.largest > 0) std::snprintf(out, TbHitsTextSize, " tbhits %" PRIu64, totalTbHits(sh.pool));
}

// A root the tables ranked shows their result, unless the search has proved a mate.
int shownScore(const SearchShared& sh, int score) {
    // A score equal to MateBound is no mate here, just as in scoreText, so the table score
    // replaces it.
    return sh.rootInTables && score <= MateBound && score >= -MateBound ? sh.rootTbScore : score;
}

// A root that can only end drawn, whatever the score: the tables' draw, material neither side
// can win with (the endgame rules'), or the fifty-move rule already reached.
bool knownDraw(const Worker& w) {
    if (w.shared.rootInTables) return w.shared.rootTbScore == 0;
    return winner(w.pos) == 0 || w.pos.rule50moves >= 100;
}

// The score's words, with " wdl W D L" after them when UCI_ShowWDL asks.
void scoreWithWdl(const Worker& w, int score, char out[ScoreTextSize]) {
    scoreText(score, out);
    if (!w.shared.options.showWdl) return;
    const Wdl c = !isDecided(score) && knownDraw(w) ? Wdl{0, 1000, 0} : wdlOf(score, wdlMaterial(w.pos));
    const size_t used = std::strlen(out);
    std::snprintf(out + used, ScoreTextSize - used, " wdl %d %d %d", c.win, c.draw, c.loss);
}

}  // namespace

void reportInfoString(const SearchShared& sh, const char* format, ...) {
    if (sh.limits.bench) return;
    va_list args;
    va_start(args, format);
    say(sh, sh.output.infoString, format, args);
    va_end(args);
}

void scoreText(int score, char out[ScoreTextSize]) {
    if (score > MateBound || score < -MateBound)
        std::snprintf(out, ScoreTextSize, "mate %d", mateInMoves(score));
    else
        std::snprintf(out, ScoreTextSize, "cp %d", printedCentipawns(score));
}

void pvText(const TransTable& table, Position& pos, Move first, char out[PvTextSize]) {
    Move line[PvLength];
    principalLine(table, pos, first, line);
    int length = 0;
    for (int i = 0; i < 16 && line[i] != NoMove; ++i) {
        char text[6];
        moveText(pos, line[i], text);
        const int n = static_cast<int>(std::strlen(text));
        std::memcpy(out + length, text, n);
        length += n;
        out[length++] = ' ';
    }
    out[length] = '\0';
}

void printPvLine(Worker& w, int score, Move move, int rootDepth) {
    if (rootDepth < 5 * Ply) return;  // from iteration 5
    const int elapsed = elapsedMs(w.shared);
    char pv[PvTextSize];
    pvText(w.shared.table, w.pos, move, pv);
    char scoreWords[ScoreTextSize];
    scoreWithWdl(w, shownScore(w.shared, score), scoreWords);
    char hits[TbHitsTextSize];
    tbHitsText(w.shared, hits);
    sayLine(w.shared, "info depth %d score %s time %d nodes %" PRIu64 "%s pv %s", rootDepth / Ply, scoreWords, elapsed,
              totalNodes(w.shared.pool), hits, pv);
}

void printCurrMove(const Worker& w, Move move, int rootDepth) {
    if (!w.shared.options.uciMode) return;
    const int elapsed = elapsedMs(w.shared);
    if (elapsed <= 1000) return;
    const uint64_t nodes = totalNodes(w.shared.pool);
    const uint64_t nps = nodes * 1000 / static_cast<uint64_t>(elapsed);
    char text[6];
    moveText(w.pos, move, text);
    char hits[TbHitsTextSize];
    tbHitsText(w.shared, hits);
    sayLine(w.shared, "info depth %d nodes %" PRIu64 "%s nps %" PRIu64 " currmove %s currmovenumber %d", rootDepth / Ply, nodes,
              hits, nps, text, w.rootMoveIndex + 1);
}

void printLineOf(Worker& w, int depth, int multipv, int score, Move move) {
    const Position& pos = w.pos;
    const int elapsed = elapsedMs(w.shared);
    const uint64_t nodes = totalNodes(w.shared.pool);
    const uint64_t nps = nodes * 1000 / static_cast<uint64_t>(elapsed > 1 ? elapsed : 1);
    char scoreWords[ScoreTextSize];
    char pv[PvTextSize] = "";
    if (move != NoMove) {
        scoreWithWdl(w, shownScore(w.shared, score), scoreWords);
        pvText(w.shared.table, w.pos, move, pv);
    } else {
        // No legal move: mated, or stalemate.
        const bool inCheck = pos.turn == White ? attackedBy<Black>(pos, listOf(pos, White).king)
                                              : attackedBy<White>(pos, listOf(pos, Black).king);
        std::snprintf(scoreWords, sizeof scoreWords, "%s%s", inCheck ? "mate 0" : "cp 0",
                      !w.shared.options.showWdl ? "" : inCheck ? " wdl 0 0 1000" : " wdl 0 1000 0");
    }
    char line[32] = "";
    if (multipv > 0) std::snprintf(line, sizeof line, " multipv %d", multipv);
    char hits[TbHitsTextSize];
    tbHitsText(w.shared, hits);
    sayLine(w.shared, "info depth %d seldepth %d%s score %s nodes %" PRIu64 "%s nps %" PRIu64 " hashfull %d time %d%s%s", depth,
              w.seldepth, line, scoreWords, nodes, hits, nps, transHashfull(w.shared.table), elapsed, pv[0] ? " pv " : "",
              pv);
}

void printFinalLine(Worker& w) {
    // bestDepth can belong to an iteration that was cut short. If it is 0, the last completed
    // iteration is reported, and 1 if none was completed.
    const int depth = w.bestDepth > 0 ? w.bestDepth : w.completedDepth > 0 ? w.completedDepth : 1;
    printLineOf(w, depth, w.shared.options.multiPV > 1 ? 1 : 0, w.bestScore, w.bestMove);
}

namespace {

// The answer's text: the move and, when the line goes on, the move to ponder on.
void answerText(Worker& w, char out[AnswerSize]) {
    const Move best = w.bestMove;
    if (best == NoMove) {
        std::snprintf(out, AnswerSize, "bestmove 0000");  // the protocol's null move: no legal move
        return;
    }
    char first[6];
    moveText(w.pos, best, first);
    // The PV is read only from a move of the position searched.
    Position& pos = w.pos;
    Move line[PvLength] = {best, NoMove};
    if ((pos.turn == White ? isValidMove<White>(pos, best) : isValidMove<Black>(pos, best)))
        principalLine(w.shared.table, pos, best, line);
    if (line[1] == NoMove) {
        std::snprintf(out, AnswerSize, "bestmove %s", first);
        return;
    }
    char second[6];
    moveText(w.pos, line[1], second);
    std::snprintf(out, AnswerSize, "bestmove %s ponder %s", first, second);
}

// Every bestmove line is said here.
void sayAnswer(SearchShared& sh) {
    sh.answerHeld = false;
    if (!sh.limits.bench && sh.output.bestMove) sh.output.bestMove(sh.output.context, sh.answer);
}

}  // namespace

void answerSearch(Worker& w) {
    SearchShared& sh = w.shared;
    answerText(w, sh.answer);
    sh.answerHeld = true;
    if (!sh.holdBestMove) sayAnswer(sh);
}

void endHold(SearchShared& sh) {
    sh.holdBestMove = 0;
    if (sh.answerHeld) sayAnswer(sh);
}

void dropHeldAnswer(SearchShared& sh) {
    sh.holdBestMove = 0;
    sh.answerHeld = false;
}
