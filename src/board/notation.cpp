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


// The rights a FEN's castling field grants, found on the board it describes.
struct CastlingGrant {
    Colour colour;
    CastlingSide side;
    Square king;
    Square rook;  // NoSquare: not granted
};
struct CastlingField {
    CastlingGrant grants[4];  // White short, White long, Black short, Black long
    int chess960Only;         // rights dropped because only Chess960 castling can carry them out
};

// "K" and "Q" name the outermost rook on that side of the king (X-FEN), a file letter the
// rook on that file (Shredder-FEN, and X-FEN's inner rooks); the case gives the colour. A
// letter whose king is not on its back rank or whose rook is not there names nothing. Out of
// Chess960 a right needs the king on e1 and the rook in the corner, as in chess.
CastlingField readCastling(const int* board, std::string_view field, bool chess960) {
    CastlingField result{};
    for (int i = 0; i < 4; ++i)
        result.grants[i] = {i < 2 ? White : Black, i % 2 == 0 ? ShortSide : LongSide, NoSquare, NoSquare};
    for (char c : field) {
        const bool upper = c >= 'A' && c <= 'Z';
        const Colour colour = upper ? White : Black;
        const char letter = upper ? static_cast<char>(c - 'A' + 'a') : c;
        if (!(letter == 'k' || letter == 'q' || (letter >= 'a' && letter <= 'h'))) continue;
        const int backRank = colour == White ? A1 : A8;
        const int ownKing = pieceCode(colour, King), ownRook = pieceCode(colour, Rook);
        Square king = NoSquare;
        for (int f = 0; f < 8; ++f)
            if (board[backRank + f] == ownKing) king = backRank + f;
        if (king == NoSquare) continue;
        Square rook = NoSquare;
        if (letter == 'k') {
            for (Square s = backRank + 7; s > king && rook == NoSquare; --s)
                if (board[s] == ownRook) rook = s;
        } else if (letter == 'q') {
            for (Square s = backRank; s < king && rook == NoSquare; ++s)
                if (board[s] == ownRook) rook = s;
        } else {
            const Square s = backRank + (letter - 'a');
            if (s != king && board[s] == ownRook) rook = s;
        }
        if (rook == NoSquare) continue;
        const CastlingSide side = rook > king ? ShortSide : LongSide;
        if (!chess960 && (king != backRank + 4 || rook != (side == ShortSide ? backRank + 7 : backRank))) {
            ++result.chess960Only;
            continue;
        }
        CastlingGrant& g = result.grants[(colour == White ? 0 : 2) + (side == ShortSide ? 0 : 1)];
        g.king = king;
        g.rook = rook;
    }
    return result;
}

template <Colour Us> Move matchMoveText(Position& pos, const char* text) {
    Move list[MaxMoves];
    int n = generateRootMoves<Us>(pos, list);
    // Nothing may follow the move: "e2e4x" names no move.
    const size_t length = std::strlen(text);
    for (int i = 0; i < n; ++i) {
        Move m = list[i];
        if (length != (movePromotion(m) ? 5u : 4u)) continue;
        char own[6];
        moveText(pos, m, own);
        if (std::memcmp(text, own, 4) != 0) continue;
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

void moveText(const Position& pos, Move m, char out[6]) {
    moveText(m, out);
    if (pos.chess960 && moveType(m) == King && moveSpecial(m)) {
        const int colour = squareRank[moveFrom(m)] == squareRank[A1] ? 0 : 1;
        squareText(pos.castling[colour][castlingSide(m)].rook, out + 2);
    }
}

int parseFen(Position& pos, std::string_view text, int* chess960Rights, bool* countersUnread) {
    std::string_view fields[FenFields];
    const int n = splitFen(text, fields);
    if (n < FenFields - 2) return 0;

    // The text is read into a scratch position; pos only changes once it has passed.
    Position scratch;
    int* board = scratch.board;
    for (int s = 0; s < 256; ++s) board[s] = realSquare(s) ? Empty : Guard;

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

    if (fields[8] != "w" && fields[8] != "b") return 0;
    const int turn = fields[8] == "w" ? White : Black;

    const CastlingField castlingField = readCastling(board, fields[9], pos.chess960);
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
    clearCastlingRights(pos);
    for (const CastlingGrant& g : castlingField.grants)
        if (g.rook != NoSquare) grantCastlingRight(pos, g.colour, g.side, g.king, g.rook);
    if (chess960Rights) *chess960Rights = castlingField.chess960Only;
    if (countersUnread) *countersUnread = (n > 11 && halfMoves < 0) || (n > 12 && fullMove < 0);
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
    // Chess960 names each right's rook by its file (Shredder-FEN), chess by its side.
    auto right = [&](bool exists, int colour, CastlingSide side, char letter) {
        if (!exists) return;
        if (pos.chess960) letter = static_cast<char>(fileLetter(pos.castling[colour][side].rook) + (colour == 0 ? 'A' - 'a' : 0));
        put(letter);
    };
    right(castlingRightExists<White, ShortSide>(pos), 0, ShortSide, 'K');
    right(castlingRightExists<White, LongSide>(pos), 0, LongSide, 'Q');
    right(castlingRightExists<Black, ShortSide>(pos), 1, ShortSide, 'k');
    right(castlingRightExists<Black, LongSide>(pos), 1, LongSide, 'q');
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
