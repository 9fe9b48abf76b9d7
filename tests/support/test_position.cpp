#include "test_position.h"

#include <fstream>
#include <sstream>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"

void ensureTables() {
    static bool done = false;
    if (!done) initTables();
    done = true;
}

void setTestStart() {
    ensureTables();
    setStartPosition(pos);
    rebuildPosition(pos);
}

bool setTestPosition(const char* fen) {
    ensureTables();
    return parseFen(pos, fen) == 1;
}

std::set<std::string> legalTexts(const char* fen) {
    if (fen)
        setTestPosition(fen);
    else
        setTestStart();
    Move list[MaxMoves];
    const int n = pos.turn == White ? generateRootMoves<White>(pos, list) : generateRootMoves<Black>(pos, list);
    std::set<std::string> texts;
    for (int i = 0; i < n; ++i) {
        char t[6];
        moveText(list[i], t);
        texts.insert(t);
    }
    return texts;
}
