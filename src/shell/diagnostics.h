// The diagnostic commands: the timed tree walks, perft, the displays and command files.
#pragma once

#include "shell/tokenize.h"  // Tokens

struct Engine;

void evalCommand(Engine& e, int n, Tokens tokens);
void simpleCommand(Engine& e, int n, Tokens tokens);
void complexCommand(Engine& e, int n, Tokens tokens);
void boardCommand(Engine& e, int n, Tokens tokens);
void transCommand(Engine& e, int n, Tokens tokens);
// "pgo FILE": the commands of a file, FILE the rest of the line.
void pgoCommand(Engine& e, int n, Tokens tokens, const char* line);
void displayCommand(Engine& e, int n, Tokens tokens);
void perftCommand(Engine& e, int n, Tokens tokens);
