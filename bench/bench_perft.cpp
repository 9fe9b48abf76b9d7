// Leaf-counting speed: every leaf is made, tested for legality and unmade (no bulk counting).
// Counts the start position to depth 6 and the first six positions of perft.epd at their
// deepest listed depth, checks every count, and prints the median rate of several passes
// (5 by default, or the number given as the first argument).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"

namespace {

struct Case {
    std::string fen;
    int depth;
    uint64_t expected;
};

// Just enough FEN for the reference positions: placement, side, castling, en passant.
bool setFen(const std::string& fen) {
    for (int s = 0; s < 256; s++) {
        pos.board[s] = onBoard[s] ? Empty : Guard;
        pos.moved[s] = 1;
    }
    std::stringstream in(fen);
    std::string placement, side, castling, enpassant;
    in >> placement >> side >> castling >> enpassant;
    int rank = 7, file = 0;
    for (char ch : placement) {
        const char* letters = "PNBRQKpnbrqk";
        if (ch == '/') {
            rank--;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else if (const char* p = std::strchr(letters, ch)) {
            if (rank < 0 || file > 7) return false;
            int i = static_cast<int>(p - letters);
            pos.board[makeSquare(file++, rank)] = pieceCode(i < 6 ? White : Black, i % 6 + 1);
        } else {
            return false;
        }
    }
    pos.turn = side == "b" ? Black : White;
    for (char ch : castling) {
        if (ch == 'K') pos.moved[E1] = pos.moved[H1] = 0;
        if (ch == 'Q') pos.moved[E1] = pos.moved[A1] = 0;
        if (ch == 'k') pos.moved[E8] = pos.moved[H8] = 0;
        if (ch == 'q') pos.moved[E8] = pos.moved[A8] = 0;
    }
    pos.enpassantSquare = 0;
    if (enpassant.size() == 2 && enpassant[0] >= 'a' && enpassant[0] <= 'h') {
        const int e = makeSquare(enpassant[0] - 'a', enpassant[1] - '1');
        const int up = pos.turn == White ? 16 : -16;
        if (onBoard[e] && pos.board[e - up] == pieceCode(pos.turn == White ? Black : White, Pawn)) pos.enpassantSquare = e;
    }
    pos.rule50moves = pos.captureSquare = pos.keys = 0;
    rebuildPosition();
    return true;
}

std::vector<Case> loadCases() {
    std::vector<Case> cases;
    cases.push_back({"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324});
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/perft.epd");
    std::string line;
    while (cases.size() < 7 && std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        Case c{};
        std::getline(fields, c.fen, ';');
        std::string entry;
        while (std::getline(fields, entry, ';')) {
            std::stringstream words(entry);
            std::string name;
            uint64_t count = 0;
            if (words >> name >> count) {
                c.depth = std::atoi(name.c_str() + 1);
                c.expected = count;
            }
        }
        if (c.depth > 0) cases.push_back(c);
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    initTables();
    const std::vector<Case> cases = loadCases();
    if (cases.size() < 7) {
        std::printf("perft.epd not found or short\n");
        return 1;
    }
    std::vector<double> rates;
    for (int pass = 0; pass < passes; pass++) {
        uint64_t leaves = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Case& c : cases) {
            if (!setFen(c.fen)) return 1;
            const uint64_t n = perft(c.depth);
            if (n != c.expected) {
                std::printf("wrong count %llu (expected %llu) for %s depth %d\n", static_cast<unsigned long long>(n),
                            static_cast<unsigned long long>(c.expected), c.fen.c_str(), c.depth);
                return 1;
            }
            leaves += n;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(leaves / seconds);
        std::printf("pass %d: %llu leaves in %.3f s\n", pass + 1, static_cast<unsigned long long>(leaves), seconds);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("perft: %.0f leaves/s\n", rates[rates.size() / 2]);
    return 0;
}
