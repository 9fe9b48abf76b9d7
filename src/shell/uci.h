// Command lines: tokenizer, line reader, dispatcher and the command handlers.
#pragma once

#include <cstdio>

constexpr const char* EngineName = "Kestrin 10.32f";
constexpr const char* EngineAuthor = "Ostrel";

// A line yields at most MaxTokens tokens of at most TokenSize - 1 characters.
constexpr int MaxTokens = 1024;
constexpr int TokenSize = 64;

// 1 if the two strings are identical (case-sensitive), else 0: all keyword matching.
int tokenEquals(const char* a, const char* b);
// Integer value of a token as the C library reads it, clamped to the int range so that no
// later product of it overflows.
int tokenValue(const char* token);

// Splits text at spaces, "/", tabs and newlines into tokens (longer tokens are cut to 63
// characters, tokens after the 1024th are dropped); returns their number.
int tokenize(const char* text, char (*tokens)[TokenSize]);

// Reads one line from a command file, or from standard input when file is null, and
// tokenizes it. Returns the token count, -1 at end of input (slot 0 is then empty).
int readLine(std::FILE* file, char (*tokens)[TokenSize]);

// Reads one line and runs its command: the normal mode while idle, the search mode
// (duringSearch = 1) from the input poll. End of standard input ends the engine as "quit"
// does. Returns the token count of the line, -1 at the end of its source.
int dispatch(std::FILE* file, int duringSearch);

// The parameters of a "go" line, and the same turned into the search limits (no search is run).
struct GoRequest;
GoRequest readGoRequest(int n, const char (*tokens)[TokenSize]);
void readGoLimits(int n, const char (*tokens)[TokenSize]);

// Command handlers, called with the line's token count and tokens.
void uciCommand();
void positionCommand(int n, const char (*tokens)[TokenSize]);
// "go": limits, search, statistics and the bestmove line.
void goCommand(int n, const char (*tokens)[TokenSize]);
void setOptionCommand(int n, const char (*tokens)[TokenSize]);
void evalCommand(int n, const char (*tokens)[TokenSize]);
void simpleCommand(int n, const char (*tokens)[TokenSize]);
void complexCommand(int n, const char (*tokens)[TokenSize]);
void boardCommand(int n, const char (*tokens)[TokenSize]);
void transCommand(int n, const char (*tokens)[TokenSize]);
void pgoCommand(int n, const char (*tokens)[TokenSize]);
