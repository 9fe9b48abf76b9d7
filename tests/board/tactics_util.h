// Test helpers for the tactical generators and the picker: move names, lookup of a move by
// its text, the legal and pseudo-legal lists and a walk over every node of a legal tree.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/position.h"
#include "support/test_position.h"

namespace tactics {

inline std::string squareName(int s) {
    std::string t;
    t += static_cast<char>('a' + (s & 15) - 4);
    t += static_cast<char>('1' + (s >> 4) - 4);
    return t;
}

inline std::string moveName(Move m) {
    std::string t = squareName(moveFrom(m)) + squareName(moveTo(m));
    if (movePromotion(m)) t += " pnbrqk"[movePromotion(m)];
    return t;
}

inline std::vector<std::string> moveNames(const Move* list, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) names.push_back(moveName(list[i]));
    return names;
}

// The words of a space-separated list of move texts.
inline std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Runs f.template operator()<Us>() for the side to move.
template <class F> auto forTurn(F&& f) {
    return pos.turn == White ? f.template operator()<White>() : f.template operator()<Black>();
}

inline std::vector<Move> pseudoMoves() {
    Move list[MaxMoves];
    int n = forTurn([&]<Colour Us>() { return generateMoves<Us>(pos, list); });
    return std::vector<Move>(list, list + n);
}

inline std::vector<Move> legalMoves() {
    Move list[MaxMoves];
    int n = forTurn([&]<Colour Us>() { return generateRootMoves<Us>(pos, list); });
    return std::vector<Move>(list, list + n);
}

// The pseudo-legal move with this text ("e7e8q" for a promotion), or 0.
inline Move findMove(const std::string& text) {
    for (Move m : pseudoMoves())
        if (moveName(m) == text) return m;
    return NoMove;
}

inline int sideInCheck() {
    return pos.turn == White ? attackedByBlack(pos, listOf(pos, White).king)
                             : attackedByWhite(pos, listOf(pos, Black).king);
}

// The placement and side to move, for failure messages.
inline std::string positionText() {
    std::string t;
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0; file < 8; file++) {
            int code = pos.board[makeSquare(file, rank)];
            t += code == Empty ? '.' : "?pnbrqk?"[codeType(code)];
            if (code & White) t.back() = static_cast<char>(std::toupper(t.back()));
        }
        t += rank ? '/' : ' ';
    }
    return t + (pos.turn == White ? "w" : "b");
}

// Men of colour by attacking square k, counted by brute force over the board; the king
// is counted only when withKing is set.
inline int countAttackers(int k, Colour by, bool withKing = true) {
    int n = 0;
    for (int s = 0; s < 256; s++) {
        int code = pos.board[s];
        if (!onBoard[s] || s == k || !(code & by) || !pieceReach[code][s - k]) continue;
        int type = codeType(code);
        if (type == King && !withKing) continue;
        if (type == Pawn || type == Knight || type == King) {
            n++;
            continue;
        }
        int step = anyStep[k - s];
        int t = k + step;
        while (pos.board[t] == Empty) t += step;
        if (t == s) n++;
    }
    return n;
}

// Enemy men attacking the king of the side to move.
inline int countCheckers() {
    const Colour us = static_cast<Colour>(pos.turn);
    return countAttackers(listOf(pos, us).king, opposite(us));
}

// Plays m for the side to move and takes it back again.
inline void play(UndoRecord& undo, Move m) {
    if (pos.turn == White)
        makeMove<White>(pos, undo, m);
    else
        makeMove<Black>(pos, undo, m);
}
inline void takeBack(const UndoRecord& undo, Move m) {
    if (pos.turn == Black)
        unmakeMove<White>(pos, undo, m);
    else
        unmakeMove<Black>(pos, undo, m);
}

// After m, is the mover's king attacked (m illegal) / the opponent's king attacked (m checks)?
// (A king standing next to the enemy king "attacks" it but gives no check: checksByMen.)
struct MoveOutcome {
    bool leavesKingAttacked;
    bool givesCheck;
    bool checksByMen;
};
inline MoveOutcome outcomeOf(Move m) {
    const Colour us = static_cast<Colour>(pos.turn);
    UndoRecord undo;
    play(undo, m);
    MoveOutcome o;
    o.leavesKingAttacked =
        us == White ? attackedByBlack(pos, listOf(pos, White).king) : attackedByWhite(pos, listOf(pos, Black).king);
    o.givesCheck = us == White ? attackedByWhite(pos, listOf(pos, Black).king) : attackedByBlack(pos, listOf(pos, White).king);
    o.checksByMen = o.givesCheck && countAttackers(listOf(pos, opposite(us)).king, us, false) > 0;
    takeBack(undo, m);
    return o;
}

// Calls visit() at every node of the legal tree of the given depth below the position
// (the root included), with the position set to that node.
template <class F> void visitTree(int depth, F& visit) {
    visit();
    if (depth <= 0) return;
    for (Move m : legalMoves()) {
        UndoRecord undo;
        play(undo, m);
        visitTree(depth - 1, visit);
        takeBack(undo, m);
    }
}

// Every node within depth plies of every position of a perft file (perft.epd unless told).
template <class F> void visitReferenceTrees(int depth, F visit, const char* file = "perft.epd") {
    for (const PerftCase& c : loadPerftCases(file)) {
        if (!setTestPosition(c.fen.c_str())) continue;
        visitTree(depth, visit);
    }
}

inline bool sameSet(std::vector<Move> a, std::vector<Move> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// "missing: ... extra: ..." of generated against expected, for failure messages.
inline std::string setDifference(const std::vector<Move>& generated, const std::vector<Move>& expected) {
    std::string t = "missing:";
    for (Move m : expected)
        if (std::find(generated.begin(), generated.end(), m) == generated.end()) t += " " + moveName(m);
    t += " extra:";
    for (Move m : generated)
        if (std::find(expected.begin(), expected.end(), m) == expected.end()) t += " " + moveName(m);
    return t;
}

inline bool hasDuplicates(std::vector<Move> a) {
    std::sort(a.begin(), a.end());
    return std::adjacent_find(a.begin(), a.end()) != a.end();
}

// The same position with colours exchanged and ranks mirrored (a1 <-> a8).
inline std::string mirrorFen(const std::string& fen) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= fen.size()) {
        size_t end = fen.find(' ', start);
        if (end == std::string::npos) end = fen.size();
        fields.push_back(fen.substr(start, end - start));
        start = end + 1;
    }
    auto swapCase = [](std::string s) {
        for (char& ch : s)
            ch = std::isupper(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch))
                                                              : static_cast<char>(std::toupper(ch));
        return s;
    };
    std::vector<std::string> ranks;
    start = 0;
    const std::string& placement = fields[0];
    while (start <= placement.size()) {
        size_t end = placement.find('/', start);
        if (end == std::string::npos) end = placement.size();
        ranks.push_back(swapCase(placement.substr(start, end - start)));
        start = end + 1;
    }
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
    out += fields.size() > 1 && fields[1] == "b" ? " w" : " b";
    std::string castling = fields.size() > 2 ? swapCase(fields[2]) : "-";
    std::string ordered;
    for (char ch : std::string("KQkq"))
        if (castling.find(ch) != std::string::npos) ordered += ch;
    out += " " + (ordered.empty() ? std::string("-") : ordered);
    std::string ep = fields.size() > 3 ? fields[3] : "-";
    if (ep.size() == 2) ep[1] = static_cast<char>('1' + '8' - ep[1]);
    out += " " + ep;
    return out;
}

// A move text with ranks mirrored ("e2e4" <-> "e7e5").
inline std::string mirrorMoveText(std::string text) {
    text[1] = static_cast<char>('1' + '8' - text[1]);
    text[3] = static_cast<char>('1' + '8' - text[3]);
    return text;
}

}  // namespace tactics
