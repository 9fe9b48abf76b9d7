// Square and move text, the FEN reader and writer and the moves of a "position" command.
#include "board/notation.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/make.h"
#include "board/movegen.h"

namespace {

constexpr int WhitePawn = pieceCode(White, Pawn);
constexpr int BlackPawn = pieceCode(Black, Pawn);
constexpr int WhiteRook = pieceCode(White, Rook);
constexpr int BlackRook = pieceCode(Black, Rook);
constexpr int WhiteKing = pieceCode(White, King);
constexpr int BlackKing = pieceCode(Black, King);
// No game gives one side more men or more pawns.
constexpr int MaxMen = 16;
constexpr int MaxPawns = 8;

// Column and row each read "x" on their own when they lie off the board.
constexpr char fileLetter(int s) {
    int column = s & 15;
    return s >= 0 && s < 256 && column >= 4 && column <= 11 ? static_cast<char>('a' + column - 4) : 'x';
}
constexpr char rankDigit(int s) {
    int row = s >> 4;
    return s >= 0 && s < 256 && row >= 4 && row <= 11 ? static_cast<char>('1' + row - 4) : 'x';
}

int pieceFromLetter(char c) {
    switch (c) {
    case 'P': return WhitePawn;
    case 'N': return pieceCode(White, Knight);
    case 'B': return pieceCode(White, Bishop);
    case 'R': return WhiteRook;
    case 'Q': return pieceCode(White, Queen);
    case 'K': return WhiteKing;
    case 'p': return BlackPawn;
    case 'n': return pieceCode(Black, Knight);
    case 'b': return pieceCode(Black, Bishop);
    case 'r': return BlackRook;
    case 'q': return pieceCode(Black, Queen);
    case 'k': return BlackKing;
    default: return Empty;
    }
}

int promotionFromLetter(char c) {
    switch (c) {
    case 'q': case 'Q': return Queen;
    case 'r': case 'R': return Rook;
    case 'b': case 'B': return Bishop;
    case 'n': case 'N': return Knight;
    default: return NoType;
    }
}

// Men of one colour that no game can exceed, and the rule that the side which just moved
// cannot have left its king in check. The board must be free of impossible men (plausible
// counts them first) before the piece lists are built from it.
bool plausible(Position& scratch) {
    const int* board = scratch.board;
    int kings[2] = {0, 0}, pawns[2] = {0, 0}, men[2] = {0, 0};
    for (int s = 0; s < 256; ++s) {
        int code = board[s];
        if (code == Empty || code == Guard) continue;
        int side = code & White ? 0 : 1;
        ++men[side];
        if (codeType(code) == King) {
            ++kings[side];
        } else if (codeType(code) == Pawn) {
            ++pawns[side];
            if (squareRank[s] == squareRank[A1] || squareRank[s] == squareRank[A8]) return false;
        }
    }
    for (int side = 0; side < 2; ++side)
        if (kings[side] != 1 || pawns[side] > MaxPawns || men[side] > MaxMen) return false;
    rebuildPosition(scratch);
    return scratch.turn == White ? !attackedBy<White>(scratch, listOf(scratch, Black).king)
                                 : !attackedBy<Black>(scratch, listOf(scratch, White).king);
}

// The square a double step of the side that just moved skipped: that pawn stands in front
// of it, the square itself and the pawn's start square are empty, and the position before the
// step was legal (the side to move was not in check then). Without the last condition an
// en-passant capture out of check could uncover a second attack on the king and let the
// search capture a king. scratch holds the plausible position and is turned into the one
// before the step.
int checkedEnpassant(Position& scratch, int e) {
    int* board = scratch.board;
    const int turn = scratch.turn;
    int pawn, start;
    if (turn == White) {
        if (e < A6 || e > H6) return 0;
        pawn = e - 16, start = e + 16;
        if (board[pawn] != BlackPawn) return 0;
    } else {
        if (e < A3 || e > H3) return 0;
        pawn = e + 16, start = e - 16;
        if (board[pawn] != WhitePawn) return 0;
    }
    if (board[e] != Empty || board[start] != Empty) return 0;
    board[start] = board[pawn];
    board[pawn] = Empty;
    rebuildPosition(scratch);
    const bool wasInCheck = turn == White ? attackedBy<Black>(scratch, listOf(scratch, White).king)
                                          : attackedBy<White>(scratch, listOf(scratch, Black).king);
    return wasInCheck ? 0 : e;
}

// A FEN's fields: the eight ranks, side, castling, en passant, half-move clock, move number.
constexpr int FenFields = 13;

// Spaces, tabs, newlines and slashes all part fields, and a run of them parts once: the ranks
// need not be joined by slashes nor the other fields by spaces. Returns the number of
// fields found (at most FenFields).
int splitFen(std::string_view text, std::string_view (&fields)[FenFields]) {
    auto separator = [](char c) { return c == ' ' || c == '/' || c == '\t' || c == '\n'; };
    int n = 0;
    size_t i = 0;
    while (n < FenFields) {
        while (i < text.size() && separator(text[i])) ++i;
        if (i == text.size()) break;
        const size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        fields[n++] = text.substr(start, i - start);
    }
    return n;
}

// A field of digits only, read up to the int range; -1 for any other field.
int fieldNumber(std::string_view field) {
    if (field.empty()) return -1;
    long long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(value);
}

template <Colour Us> Move matchMoveText(Position& pos, const char* text) {
    Move list[MaxMoves];
    int n = generateRootMoves<Us>(pos, list);
    // Nothing may follow the move: "e2e4x" names no move.
    const size_t length = std::strlen(text);
    for (int i = 0; i < n; ++i) {
        Move m = list[i];
        if (length != (movePromotion(m) ? 5u : 4u)) continue;
        int from = moveFrom(m), to = moveTo(m);
        if (text[0] != fileLetter(from) || text[1] != rankDigit(from) || text[2] != fileLetter(to) ||
            text[3] != rankDigit(to))
            continue;
        if (movePromotion(m) && promotionFromLetter(text[4]) != movePromotion(m)) continue;
        return m;
    }
    return NoMove;
}

}  // namespace

void squareText(Square s, char out[3]) {
    out[0] = fileLetter(s);
    out[1] = rankDigit(s);
    out[2] = '\0';
}

void moveText(Move m, char out[6]) {
    squareText(moveFrom(m), out);
    squareText(moveTo(m), out + 2);
    constexpr char letters[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};
    out[4] = letters[movePromotion(m)];
    out[5] = '\0';
}

int parseFen(Position& pos, std::string_view text) {
    std::string_view fields[FenFields];
    const int n = splitFen(text, fields);
    if (n < FenFields - 2) return 0;

    // The text is read into a scratch position; pos only changes once it has passed.
    Position scratch;
    int* board = scratch.board;
    int moved[256];
    for (int s = 0; s < 256; ++s) {
        moved[s] = 1;
        board[s] = realSquare(s) ? Empty : Guard;
    }

    int cursor = A8;
    for (int rank = 0; rank < 8; ++rank) {
        int squares = 0;
        for (char c : fields[rank]) {
            if (int code = pieceFromLetter(c)) {
                if (squares == 8) return 0;
                board[cursor++] = code;
                ++squares;
            } else if (c >= '1' && c <= '8') {
                squares += c - '0';
                if (squares > 8) return 0;
                cursor += c - '0';
            }
        }
        if (squares != 8) return 0;
        cursor -= 24;
    }

    int turn = pos.turn;
    for (char c : fields[8]) {
        if (c == 'w') turn = White;
        if (c == 'b') turn = Black;
    }

    for (char c : fields[9]) {
        switch (c) {
        case 'K': moved[E1] = moved[H1] = 0; break;
        case 'Q': moved[E1] = moved[A1] = 0; break;
        case 'k': moved[E8] = moved[H8] = 0; break;
        case 'q': moved[E8] = moved[A8] = 0; break;
        default: break;
        }
    }
    // A right whose king or rook is not at home could never be carried out.
    if (board[E1] != WhiteKing) moved[E1] = 1;
    if (board[A1] != WhiteRook) moved[A1] = 1;
    if (board[H1] != WhiteRook) moved[H1] = 1;
    if (board[E8] != BlackKing) moved[E8] = 1;
    if (board[A8] != BlackRook) moved[A8] = 1;
    if (board[H8] != BlackRook) moved[H8] = 1;

    int enpassant = pos.enpassantSquare;
    for (char c : fields[10]) {
        if (c == '-') enpassant = 0;
        else if (c >= 'a' && c <= 'h') enpassant = A3 + (c - 'a');
        else if (c == '6') enpassant += A6 - A3;
    }

    const int halfMoves = n > 11 ? fieldNumber(fields[11]) : -1;
    const int fullMove = n > 12 ? fieldNumber(fields[12]) : -1;

    scratch.turn = turn;
    if (!plausible(scratch)) return 0;

    std::memcpy(pos.board, board, sizeof pos.board);
    std::memcpy(pos.moved, moved, sizeof moved);
    pos.turn = turn;
    pos.enpassantSquare = checkedEnpassant(scratch, enpassant);
    // The fifty-move rule never looks beyond 100 plies.
    pos.rule50moves = halfMoves < 0 ? 0 : halfMoves > 100 ? 100 : halfMoves;
    pos.fullMove = fullMove < 1 ? 1 : fullMove;
    pos.captureSquare = 0;
    pos.keys = 0;
    rebuildPosition(pos);
    return 1;
}

void writeFen(const Position& pos, char* out, int size) {
    int n = 0;
    auto put = [&](char c) {
        if (n < size - 1) out[n++] = c;
    };
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = pos.board[makeSquare(file, rank)];
            if (code == Empty) {
                ++empty;
                continue;
            }
            if (empty) put(static_cast<char>('0' + empty));
            empty = 0;
            put(pieceLetter(code));
        }
        if (empty) put(static_cast<char>('0' + empty));
        if (rank > 0) put('/');
    }
    put(' ');
    put(pos.turn == White ? 'w' : 'b');
    put(' ');
    const int rights = n;
    auto right = [&](Square king, Square rook) { return pos.moved[king] == 0 && pos.moved[rook] == 0; };
    if (right(E1, H1)) put('K');
    if (right(E1, A1)) put('Q');
    if (right(E8, H8)) put('k');
    if (right(E8, A8)) put('q');
    if (n == rights) put('-');
    put(' ');
    if (pos.enpassantSquare) {
        char ep[3];
        squareText(pos.enpassantSquare, ep);
        put(ep[0]);
        put(ep[1]);
    } else {
        put('-');
    }
    out[n] = '\0';
    std::snprintf(out + n, static_cast<size_t>(size - n), " %d %d", pos.rule50moves, pos.fullMove);
}

char pieceLetter(int code) {
    constexpr char letters[] = " PNBRQK";
    const char c = letters[code & 7];
    return (code & Black) ? static_cast<char>(c - 'A' + 'a') : c;
}

Move parseMoveText(Position& pos, const char* text) {
    rebuildPosition(pos);
    return pos.turn == White ? matchMoveText<White>(pos, text) : matchMoveText<Black>(pos, text);
}

void playGameMove(Position& pos, Move m) {
    if (pos.turn == Black && pos.fullMove < INT_MAX) ++pos.fullMove;
    if (pos.keys >= KeyHistoryGame) {
        // The repetition test never looks further back than rule50moves plies, and not at all
        // from 100 on, so the last 100 keys are all it can still reach.
        constexpr int Reachable = 100;
        std::memmove(pos.keyHistory, pos.keyHistory + pos.keys - Reachable, Reachable * sizeof(HashKey));
        pos.keys = Reachable;
    }
    UndoRecord undo;
    if (pos.turn == White) makeMove<White>(pos, undo, m);
    else makeMove<Black>(pos, undo, m);
}
