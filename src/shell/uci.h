// Command lines: the dispatcher, the engine's name and option defaults, and the "go" and
// "position" commands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "search/limits.h"    // GoRequest
#include "shell/tokenize.h"  // Tokens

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

// Reads one line into e.line and e.tokens and runs its command: from a command file, or else
// from the inbox and then standard input. End of standard input ends the engine as "stop"
// and "quit" do. Returns the token count of the line, -1 at the end of its source.
int dispatch(Engine& e, std::FILE* file);

// The "go" line as a request for the search from the game position (for "searchmoves").
void parseGo(Position& game, int n, const char (*tokens)[TokenSize], GoRequest& request);

// The protocol's handlers of "go" and "position" (the others are the options', the
// diagnostics' and the bench's, in their own headers).
void goCommand(Engine& e, int n, Tokens tokens);
void positionCommand(Engine& e, int n, Tokens tokens, const char* line);
