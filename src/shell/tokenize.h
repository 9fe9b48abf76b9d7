// The tokenizer and the line reader through which every input line is read.
#pragma once

#include <cstdio>
#include <string_view>

#include "shell/input.h"  // LineChars

// A line yields at most MaxTokens tokens of at most TokenSize - 1 characters: as many as the
// longest line can hold, so a GUI's long move list is read whole.
constexpr int MaxTokens = LineChars / 2 + 1;
constexpr int TokenSize = 64;

// 1 if the two strings are identical (case-sensitive), else 0: all keyword matching.
int tokenEquals(const char* a, const char* b);
// Integer value of a token as the C library reads it, clamped to the int range so that no
// later product of it overflows.
int tokenValue(const char* token);

// Splits text at spaces, "/", tabs and newlines into tokens (longer tokens are cut to 63
// characters, tokens after the MaxTokens-th are dropped); returns their number.
int tokenize(const char* text, char (*tokens)[TokenSize]);

// The text of a line after its token `slot`, up to its token `endSlot` (-1: to the end of the
// line), without the blanks around it: for arguments that are text rather than words (a FEN,
// a file name, an option value), which keep their slashes, inner spaces and length. Empty
// when the line has no token `slot`.
std::string_view textAfterToken(const char* text, int slot, int endSlot = -1);

// Reads one line from a command file, or from standard input when file is null, into line
// (room for LineChars + 1, where it stays for the command's text arguments) and tokenizes it.
// Returns the token count, -1 at end of input (line and slot 0 are then empty).
int readLine(std::FILE* file, char* line, char (*tokens)[TokenSize]);

// A line's tokens as the command handlers are given them.
using Tokens = const char (*)[TokenSize];

