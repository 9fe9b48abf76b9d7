// Command lines: tokenizer, line reader, dispatcher and the command handlers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "search/limits.h"  // GoRequest
#include "shell/input.h"     // LineChars

struct Engine;
struct Position;

constexpr const char* EngineName = "Kestrin 10.32f";
constexpr const char* EngineAuthor = "Ostrel";

// Option values at start-up. A browser tab gives a wasm engine far less than a machine gives a
// process; its fixed memory (KESTRIN_WASM_MEMORY_MB) holds half of itself as the largest table.
#ifdef __EMSCRIPTEN__
constexpr int DefaultHashMB = 32;
constexpr int HashLimitMB = KESTRIN_WASM_MEMORY_MB / 2;
#else
constexpr int DefaultHashMB = 128;
constexpr int HashLimitMB = 65536;
#endif
constexpr int DefaultMoves = 25;
constexpr int DefaultMoveOverhead = 10;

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

// Reads one line into e.line and e.tokens and runs its command: from a command file, or else
// from the inbox and then standard input. End of standard input ends the engine as "stop"
// and "quit" do. Returns the token count of the line, -1 at the end of its source.
int dispatch(Engine& e, std::FILE* file);

// The bench: positions searched to a fixed depth, one after the other, each from a new game.
struct BenchCase {
    const char* fen;
    int depth;
};
constexpr int BenchHashMB = 16;
int benchCaseCount();
const BenchCase& benchCase(int i);
// One position's search; its node count (the Position is the case's afterwards).
uint64_t benchSearch(Engine& e, const BenchCase& c);

// The "go" line as a request for the search from the game position (for "searchmoves").
void parseGo(Position& game, int n, const char (*tokens)[TokenSize], GoRequest& request);

// Command handlers, called with the engine and the line's token count and tokens, and those
// whose arguments are text with the line itself.
using Tokens = const char (*)[TokenSize];
void goCommand(Engine& e, int n, Tokens tokens);
void positionCommand(Engine& e, int n, Tokens tokens, const char* line);
void evalCommand(Engine& e, int n, Tokens tokens);
void simpleCommand(Engine& e, int n, Tokens tokens);
void complexCommand(Engine& e, int n, Tokens tokens);
void boardCommand(Engine& e, int n, Tokens tokens);
void transCommand(Engine& e, int n, Tokens tokens);
void pgoCommand(Engine& e, int n, Tokens tokens, const char* line);
void benchCommand(Engine& e, int n, Tokens tokens);
void displayCommand(Engine& e, int n, Tokens tokens);
void perftCommand(Engine& e, int n, Tokens tokens);
