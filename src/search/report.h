// The lines that report a search: principal variation, current move and bestmove.
#pragma once

#include "board/types.h"

// Room for the PV text: 16 moves of at most five characters, each followed by a space.
constexpr int PvTextSize = 16 * 6 + 1;
// At most 16 moves of the stored line that starts with first, each followed by a space.
void pvText(Move first, char out[PvTextSize]);
// "mate N" or "cp N" for a score in the side to move's view.
constexpr int ScoreTextSize = 24;
void scoreText(int score, char out[ScoreTextSize]);
void printPvLine(int score, Move move, int rootDepth);
void printCurrMove(Move move, int rootDepth);
// The line that closes every search: last completed depth, selective depth, score, counts,
// table use, time and the line to be played.
void printFinalLine();
void printBestMove();
