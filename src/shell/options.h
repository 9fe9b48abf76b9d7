// The options: the registry that "uci" announces and "setoption" sets.
#pragma once

#include <string_view>

#include "shell/uci.h"  // TokenSize

struct Engine;

// What a "setoption" line asks: the option's name, its words joined by single spaces, and
// the value, the text after "value" to the end of the line.
struct OptionSetting {
    char name[256];
    int hasValue;             // the line has the word "value"
    int valueTokens;          // the tokens after "value": a number or word is one token
    std::string_view value;   // into the line
};
// 0 when the line names no option: no "name" in slot 1, no word before "value", or a name
// longer than any option's.
int readOptionSetting(int n, const char (*tokens)[TokenSize], const char* line, OptionSetting& setting);

// "uci": the engine's name and every option with its default, then "uciok".
void uciCommand(Engine& e);
// "setoption name N... [value V]".
void setOptionCommand(Engine& e, int n, const char (*tokens)[TokenSize], const char* line);
// The seed of a game's weakened choices, for a new game or a new "Strength Seed".
void newGameSeed(Engine& e);
// An info string for the castling rights a FEN or the switch from Chess960 dropped.
void reportChess960Rights(int dropped);
