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

std::vector<PerftCase> loadPerftCases(const char* file) {
    std::vector<PerftCase> cases;
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        PerftCase c;
        std::getline(fields, c.fen, ';');
        while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
        std::string depth;
        while (std::getline(fields, depth, ';')) {
            std::stringstream words(depth);
            std::string name;
            uint64_t count = 0;
            if (words >> name >> count) c.counts.push_back(count);
        }
        cases.push_back(c);
    }
    return cases;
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
