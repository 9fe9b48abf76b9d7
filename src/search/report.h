// The lines that report a search: principal variation, current move and bestmove.
#pragma once

#include "board/position.h"
#include "board/types.h"

struct Worker;
struct TransTable;

// Room for the PV text: 16 moves of at most five characters, each followed by a space.
constexpr int PvTextSize = 16 * 6 + 1;
// At most 16 moves of the stored line that starts with first, each followed by a space.
void pvText(const TransTable& table, Position& pos, Move first, char out[PvTextSize]);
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
void printBestMove(Worker& w);
