// Square and move text, the FEN reader and the moves of a "position" command.
#include "board/notation.h"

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

template <Colour Us> Move matchMoveText(Position& pos, const char* text) {
    Move list[MaxMoves];
    int n = generateRootMoves<Us>(pos, list);
    for (int i = 0; i < n; ++i) {
        Move m = list[i];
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

int parseFen(Position& pos, const char (*fields)[64]) {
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
        for (const char* c = fields[rank]; *c; ++c) {
            if (int code = pieceFromLetter(*c)) {
                if (squares == 8) return 0;
                board[cursor++] = code;
                ++squares;
            } else if (*c >= '1' && *c <= '8') {
                squares += *c - '0';
                if (squares > 8) return 0;
                cursor += *c - '0';
            }
        }
        if (squares != 8) return 0;
        cursor -= 24;
    }

    int turn = pos.turn;
    for (const char* c = fields[8]; *c; ++c) {
        if (*c == 'w') turn = White;
        if (*c == 'b') turn = Black;
    }

    for (const char* c = fields[9]; *c; ++c) {
        switch (*c) {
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
    for (const char* c = fields[10]; *c; ++c) {
        if (*c == '-') enpassant = 0;
        else if (*c >= 'a' && *c <= 'h') enpassant = A3 + (*c - 'a');
        else if (*c == '6') enpassant += A6 - A3;
    }

    scratch.turn = turn;
    if (!plausible(scratch)) return 0;

    std::memcpy(pos.board, board, sizeof pos.board);
    std::memcpy(pos.moved, moved, sizeof moved);
    pos.turn = turn;
    pos.enpassantSquare = checkedEnpassant(scratch, enpassant);
    pos.rule50moves = 0;
    pos.captureSquare = 0;
    pos.keys = 0;
    return 1;
}

Move parseMoveText(Position& pos, const char* text) {
    rebuildPosition(pos);
    return pos.turn == White ? matchMoveText<White>(pos, text) : matchMoveText<Black>(pos, text);
}

void playGameMove(Position& pos, Move m) {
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
