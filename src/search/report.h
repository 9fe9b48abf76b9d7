// The lines that report a search: principal variation, current move, info strings and the
// answer. They go to the SearchShared's output (filled in by the engine); the search knows
// nothing of where.
#pragma once

#include "board/position.h"
#include "board/types.h"

struct Worker;
struct TransTable;
struct SearchShared;

// "info string " and the message, through the output.
void reportInfoString(const SearchShared& shared, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Room for the PV text: 16 moves of at most five characters, each followed by a space.
constexpr int PvTextSize = 16 * 6 + 1;
// At most 16 moves of the stored line that starts with first, each followed by a space.
void pvText(const TransTable& table, Position& pos, Move first, char out[PvTextSize]);
// A score in the engine's units as the centipawns the lines print.
constexpr int printedCentipawns(int score) { return score * 130 / 100; }
// "mate N" or "cp N" for a score in the side to move's view.
constexpr int ScoreTextSize = 48;
void scoreText(int score, char out[ScoreTextSize]);
void printPvLine(Worker& w, int score, Move move, int rootDepth);
void printCurrMove(const Worker& w, Move move, int rootDepth);
// The line that closes every search: the depth of the iteration that found the move played,
// selective depth, score, counts, table use, time and the line to be played.
void printFinalLine(Worker& w);
// That line for one move and score at a depth; multipv 0 leaves the field out.
void printLineOf(Worker& w, int depth, int multipv, int score, Move move);
// The answer of the search just ended (the bestmove line, its ponder move from the line),
// said at once, or kept while the hold (holdBestMove) is on.
void answerSearch(Worker& w);
// The hold ends ("stop", "ponderhit", the end of the input, or a command that needs the
// workers): a held answer is said, by the same function as every other.
void endHold(SearchShared& shared);
// "quit" while an answer is held: nobody waits for it any more.
void dropHeldAnswer(SearchShared& shared);
