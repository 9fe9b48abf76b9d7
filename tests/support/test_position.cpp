#include "test_position.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"

namespace {

int codeOf(char ch) {
    const char* letters = "PNBRQKpnbrqk";
    const char* p = std::strchr(letters, ch);
    if (!p || !ch) return 0;
    int i = static_cast<int>(p - letters);
    return (i < 6 ? White : Black) + i % 6 + 1;
}

}  // namespace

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
    for (int s = 0; s < 256; s++) {
        pos.board[s] = onBoard[s] ? Empty : Guard;
        pos.moved[s] = 1;
    }
    const char* p = fen;
    int rank = 7, file = 0;
    for (; *p && *p != ' '; p++) {
        if (*p == '/') {
            if (file != 8 || rank == 0) return false;
            rank--;
            file = 0;
        } else if (*p >= '1' && *p <= '8') {
            file += *p - '0';
        } else if (int code = codeOf(*p)) {
            if (file > 7) return false;
            pos.board[makeSquare(file, rank)] = code;
            file++;
        } else {
            return false;
        }
        if (file > 8) return false;
    }
    if (rank != 0 || file != 8) return false;
    while (*p == ' ') p++;
    pos.turn = *p == 'b' ? Black : White;
    if (*p) p++;
    while (*p == ' ') p++;
    for (; *p && *p != ' '; p++) {
        switch (*p) {
        case 'K': pos.moved[E1] = pos.moved[H1] = 0; break;
        case 'Q': pos.moved[E1] = pos.moved[A1] = 0; break;
        case 'k': pos.moved[E8] = pos.moved[H8] = 0; break;
        case 'q': pos.moved[E8] = pos.moved[A8] = 0; break;
        default: break;
        }
    }
    while (*p == ' ') p++;
    pos.enpassantSquare = 0;
    if (*p >= 'a' && *p <= 'h' && (p[1] == '3' || p[1] == '6')) {
        // Only a square that a double step can just have skipped: the enemy pawn stands
        // beyond it, the square and the pawn's start square are empty.
        const int e = makeSquare(*p - 'a', p[1] - '1');
        const int up = pos.turn == White ? 16 : -16;
        const int enemyPawn = pieceCode(pos.turn == White ? Black : White, Pawn);
        if (p[1] == (pos.turn == White ? '6' : '3') && pos.board[e - up] == enemyPawn && pos.board[e] == Empty &&
            pos.board[e + up] == Empty)
            pos.enpassantSquare = e;
    }
    while (*p && *p != ' ') p++;
    while (*p == ' ') p++;
    pos.rule50moves = *p ? std::atoi(p) : 0;
    pos.captureSquare = 0;
    pos.keys = 0;
    rebuildPosition(pos);
    return true;
}

std::vector<PerftCase> loadPerftCases() {
    std::vector<PerftCase> cases;
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/perft.epd");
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
