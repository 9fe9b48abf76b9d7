// Standard input through the engine's own buffer, command files, and the readiness test.
// Nothing else in the engine reads file descriptor 0.
#pragma once

#include <cstdio>

// Longest piece of a line one read hands out; a longer line comes in several pieces.
constexpr int LineChars = 65535;

// Reads the next line of standard input into line (room for LineChars + 1) without its
// newline and without a carriage return ending it. Returns the length, -1 at end of input.
int readInputLine(char* line);
// The same for a command file.
int readFileLine(std::FILE* file, char* line);

// 1 when the next readInputLine will not block: a whole line (or a full piece) is buffered,
// or end of input was met. Never blocks itself. On a Windows console, where only whole
// lines can be read, two or more pending console events count as waiting.
int inputWaiting();

// Forgets buffered input and any end of input seen (for tests that re-point descriptor 0).
void resetInput();
