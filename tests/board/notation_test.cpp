#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/chess960_util.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/tactics_util.h"
#include "support/test_position.h"

namespace {

std::string squareString(Square s) {
    char out[3];
    squareText(s, out);
    return out;
}

std::string moveString(Move m) {
    char out[6];
    moveText(m, out);
    return out;
}

std::string gameMoveString(Move m) {
    char out[6];
    moveText(pos, m, out);
    return out;
}

int readFen(const std::string& fen) {
    ensureTables();
    return parseFen(pos, fen);
}

void setFen(const std::string& fen) { ASSERT_EQ(readFen(fen), 1) << fen; }

void playText(const char* text) {
    Move m = parseMoveText(pos, text);
    ASSERT_NE(m, NoMove) << text;
    playGameMove(pos, m);
}

int pieceAt(const char* square) { return pos.board[makeSquare(square[0] - 'a', square[1] - '1')]; }

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(SquareText, RealSquaresAndTheRest) {
    struct Case {
        Square s;
        const char* text;
    } cases[] = {
        {A1, "a1"}, {H8, "h8"}, {E1, "e1"}, {D6, "d6"}, {A8, "a8"}, {H1, "h1"},
        {0, "xx"}, {67, "x1"}, {76, "x1"}, {52, "ax"}, {196, "ax"}, {255, "xx"}, {-1, "xx"}, {256, "xx"},
    };
    for (const Case& c : cases) EXPECT_EQ(squareString(c.s), c.text) << c.s;
}

TEST(MoveText, FieldsBeyondTheSquaresPlayNoPartExceptPromotion) {
    struct Case {
        Move m;
        const char* text;
    } cases[] = {
        {makeMoveWord(E4, E2, Pawn), "e2e4"},
        {makeMoveWord(F3, G1, Knight), "g1f3"},
        {makeMoveWord(D5, E4, Pawn, pieceCode(Black, Pawn)), "e4d5"},
        {makeMoveWord(D6, E5, Pawn, pieceCode(Black, Pawn), 0, 1), "e5d6"},
        {makeMoveWord(E8, E7, Pawn, 0, Queen), "e7e8q"},
        {makeMoveWord(E8, E7, Pawn, 0, Rook), "e7e8r"},
        {makeMoveWord(E8, E7, Pawn, 0, Bishop), "e7e8b"},
        {makeMoveWord(E8, E7, Pawn, 0, Knight), "e7e8n"},
        {makeMoveWord(B1, A2, Pawn, pieceCode(White, Rook), Knight), "a2b1n"},
        {WhiteShortCastle, "e1g1"},
        {WhiteLongCastle, "e1c1"},
        {BlackShortCastle, "e8g8"},
        {BlackLongCastle, "e8c8"},
        {NoMove, "xxxx"},
        {makeMoveWord(3, 255, King), "xxxx"},
        {makeMoveWord(E2, 67, Rook), "x1e2"},
    };
    for (const Case& c : cases) EXPECT_EQ(moveString(c.m), c.text) << std::hex << c.m;
}

TEST(ParseFen, StartPositionMatchesTheBuiltInOne) {
    ensureTables();
    setStartPosition(pos);
    int board[256], moved[256];
    std::memcpy(board, pos.board, sizeof board);
    std::memcpy(moved, pos.moved, sizeof moved);
    pos.turn = Black;
    pos.keys = 7;
    pos.rule50moves = 9;
    pos.captureSquare = E4;
    setFen(StartFen);
    EXPECT_EQ(std::memcmp(board, pos.board, sizeof board), 0);
    for (Square s : {int(E1), int(A1), int(H1), int(E8), int(A8), int(H8)}) EXPECT_EQ(pos.moved[s], 0) << s;
    for (Square s : {int(D1), int(B1), int(G1), int(F8), 0, 255, int(E2)}) EXPECT_EQ(pos.moved[s], 1) << s;
    EXPECT_EQ(pos.turn, White);
    EXPECT_EQ(pos.enpassantSquare, 0);
    EXPECT_EQ(pos.keys, 0);
    EXPECT_EQ(pos.rule50moves, 0);
    EXPECT_EQ(pos.captureSquare, 0);
    EXPECT_EQ(moved[E1], 0);
}

int rights() {
    auto right = [](Square k, Square r) { return pos.moved[k] == 0 && pos.moved[r] == 0; };
    return right(E1, H1) * 8 + right(E1, A1) * 4 + right(E8, H8) * 2 + right(E8, A8);
}

TEST(ParseFen, CastlingFieldGrantsExactlyItsRightsWhenKingAndRookAreHome) {
    struct Case {
        const char* fen;
        int rights;  // 8 K, 4 Q, 2 k, 1 q
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 9},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K2R w xKy - 0 1", 8},
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", 11},   // no a1 rook: no O-O-O
        {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", 7},  // rook on g1: no O-O
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 3},   // king off e1
        {"r4k1r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 12},
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 14},
        {"r3k2r/8/8/8/8/8/8/R3K2r w KQkq - 0 1", 0 + 4 + 2 + 1},  // a black rook on h1 is no white rook
    };
    for (const Case& c : cases) {
        setFen(c.fen);
        EXPECT_EQ(rights(), c.rights) << c.fen;
    }
}

// Per right (White short, White long, Black short, Black long): the rook's square while the
// right lives, else NoSquare.
using CastlingRooks = std::array<Square, 4>;
CastlingRooks castlingRooks() {
    CastlingRooks rooks;
    for (int i = 0; i < 4; i++) {
        const Colour c = i < 2 ? White : Black;
        const CastlingSide side = i % 2 == 0 ? ShortSide : LongSide;
        rooks[i] = castlingRightOf(pos, c, side) ? pos.castling[colourIndex(c)][side].rook : NoSquare;
    }
    return rooks;
}

TEST(ParseFen, CastlingLettersNameTheirRooksInEitherMode) {
    constexpr Square No = NoSquare;
    struct Case {
        const char* fen;
        bool chess960;
        CastlingRooks rooks;
        int chess960Only;  // rights dropped out of Chess960 for their squares alone
    } cases[] = {
        {StartFen, false, {H1, A1, H8, A8}, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false, {H1, A1, H8, A8}, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true, {H1, A1, H8, A8}, 0},
        {StartFen, true, {H1, A1, H8, A8}, 0},
        // K is the outermost rook (X-FEN); an inner rook goes by its file.
        {"4k3/8/8/8/8/8/8/4KR1R w K - 0 1", true, {H1, No, No, No}, 0},
        {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", true, {F1, No, No, No}, 0},
        {"4k3/8/8/8/8/8/8/4KR1R w K - 0 1", false, {H1, No, No, No}, 0},
        {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", false, {No, No, No, No}, 1},
        {"4k3/8/8/8/8/8/8/R1R1K3 w Q - 0 1", true, {No, A1, No, No}, 0},
        {"4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1", true, {No, C1, No, No}, 0},
        {"r1r1k2r/8/8/8/8/8/8/4K3 w kq - 0 1", false, {No, No, H8, A8}, 0},
        {"nbnrkrbq/pppppppp/8/8/8/8/PPPPPPPP/NBNRKRBQ w KQkq - 0 1", true, {F1, D1, F8, D8}, 0},
        {"nbnrkrbq/pppppppp/8/8/8/8/PPPPPPPP/NBNRKRBQ w KQkq - 0 1", false, {No, No, No, No}, 4},
        {"rk5r/8/8/8/8/8/8/4K3 w kq - 0 1", true, {No, No, H8, A8}, 0},
        {"rk5r/8/8/8/8/8/8/4K3 w ha - 0 1", true, {No, No, H8, A8}, 0},
        {"rk5r/8/8/8/8/8/8/4K3 w ha - 0 1", false, {No, No, No, No}, 2},
        // Letters that name no rook of theirs, or a king off its back rank, are dropped.
        {"4k3/8/8/8/8/8/8/1K5R w G - 0 1", true, {No, No, No, No}, 0},
        {"4k3/8/8/8/8/8/8/4K2R w E - 0 1", true, {No, No, No, No}, 0},
        {"4k3/8/8/8/8/8/8/4K2R w h - 0 1", true, {No, No, No, No}, 0},
        {"4k3/8/8/8/8/8/1K6/7R w H - 0 1", true, {No, No, No, No}, 0},
    };
    for (const Case& c : cases) {
        Chess960Mode mode(c.chess960);
        SCOPED_TRACE(std::string(c.fen) + (c.chess960 ? " in Chess960" : " in chess"));
        int chess960Only = -1;
        ASSERT_EQ(parseFen(pos, c.fen, &chess960Only), 1);
        EXPECT_EQ(pos.chess960, c.chess960);
        EXPECT_EQ(castlingRooks(), c.rooks);
        EXPECT_EQ(chess960Only, c.chess960Only);
        for (Colour colour : {White, Black}) {
            const bool any = castlingRightOf(pos, colour, ShortSide) || castlingRightOf(pos, colour, LongSide);
            EXPECT_EQ(pos.castlingKing[colourIndex(colour)], any ? listOf(pos, colour).king : NoSquare);
        }
    }
}

// Out of Chess960 a Chess960 FEN keeps the rights chess has (king on e1, rook in the corner)
// and counts the rest.
TEST(ParseFen, OutOfChess960OnlyTheRightsOfChessAreKept) {
    Chess960Mode off(false);
    int kept = 0, dropped = 0;
    for (const PerftCase& c : loadPerftCases(Perft960File)) {
        SCOPED_TRACE(c.fen);
        CastlingRooks all;
        {
            Chess960Mode on;
            setFen(c.fen);
            all = castlingRooks();
        }
        int chess960Only = -1;
        ASSERT_EQ(parseFen(pos, c.fen, &chess960Only), 1);
        CastlingRooks expected = all;
        int others = 0;
        for (int i = 0; i < 4; i++) {
            if (all[i] == NoSquare) continue;
            const Square king = i < 2 ? E1 : E8;
            const Square corner = (i < 2 ? A1 : A8) + (i % 2 == 0 ? 7 : 0);
            if (pos.board[king] == pieceCode(i < 2 ? White : Black, King) && all[i] == corner) continue;
            expected[i] = NoSquare;
            others++;
        }
        EXPECT_EQ(castlingRooks(), expected);
        EXPECT_EQ(chess960Only, others);
        kept += 4 - static_cast<int>(std::count(expected.begin(), expected.end(), NoSquare));
        dropped += others;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(dropped, 0);
}

TEST(ParseFen, SideToMoveIsWOrB) {
    for (const char* side : {"b", "w"}) {
        EXPECT_EQ(readFen(std::string("4k3/8/8/8/8/8/8/4K3 ") + side + " - - 0 1"), 1) << side;
        EXPECT_EQ(pos.turn, side[0] == 'w' ? White : Black);
    }
    // Anything else names no side: the text is no FEN, and pos stays as it was.
    for (const char* side : {"x", "-", "bw", "W", "B", "white", "ww"}) {
        EXPECT_EQ(readFen(std::string("4k3/8/8/8/8/8/8/4K3 ") + side + " - - 0 1"), 0) << side;
        EXPECT_EQ(pos.turn, White) << side;
    }
}

TEST(ParseFen, EnpassantSquareOnlyBehindAPawnThatJustMadeItsDoubleStep) {
    struct Case {
        const char* fen;
        Square expected;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", D6},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", E3},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", D6},    // kept without a capturer
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1", 0},    // no pawn in front of e6
        {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", 0},    // White is the side that must have moved
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", 0},    // Black to move needed for rank 3
        {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", 0},  // the pawn's start square is occupied
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 0},  // the square itself is occupied
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", 0},    // a pawn of the wrong colour
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e 0 1", E3},    // a file letter alone means rank 3
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d66 0 1", 0},   // off rank 6
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6-d6 0 1", D6},
        // Before d7d5 the bishop on b7 would have given check with Black to move; taking
        // en passant would then uncover it and let Black capture the king.
        {"k7/1b6/8/3pP3/4K3/8/8/8 w - d6 0 1", 0},
        {"8/8/8/4K3/3Pp3/8/1B6/k7 b - d3 0 1", 0},
    };
    for (const Case& c : cases) {
        setFen(c.fen);
        EXPECT_EQ(pos.enpassantSquare, c.expected) << c.fen;
    }
}

TEST(ParseFen, UnknownCharactersAreSkipped) {
    setFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    int board[256];
    std::memcpy(board, pos.board, sizeof board);
    setFen("rnbqkbnrx/pp.pppppp/8/9x8/8/0008/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(std::memcmp(board, pos.board, sizeof board), 0);
}

TEST(ParseFen, RefusesPositionsNoGameReaches) {
    const char* refused[] = {
        "8/8/8/8/8/8/8/4K3 w - - 0 1",                                  // no black king
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                                  // no white king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                               // two white kings
        "3kk3/8/8/8/8/8/8/4K3 b - - 0 1",                               // two black kings
        "4k3/8/8/8/8/8/P7/PPPPPPPK w - - 0 1",                          // pawns on rank 1
        "4k3/PPPPPPPP/P7/8/8/8/8/4K3 w - - 0 1",                        // nine white pawns
        "4k3/pppppppp/8/8/8/p7/8/4K3 w - - 0 1",                        // nine black pawns
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                               // pawn on rank 8
        "4k3/8/8/8/8/8/8/4K2p b - - 0 1",                               // black pawn on rank 1
        "4k3/8/8/8/8/QQQQQQQQ/QQQQQQQQ/K7 w - - 0 1",                   // seventeen white men
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",                                // rank of seven squares
        "4k3/8/8/8/8/8/8/4K4 w - - 0 1",                                // rank of nine squares
        "4k3/8/8/8/8/8/8/K7R w - - 0 1",                                // nine by a piece too many
        "4k3/8/8/8/8/8/8/88 w - - 0 1",                                 // sixteen squares
        "4k3/8/8/8/8/8/8 w - - 0 1",                                    // seven ranks
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                              // Black, not to move, in check
        "4k3/8/8/8/8/8/8/4r1K1 b - - 0 1",                              // White, not to move, in check
        "4k3/3P4/8/8/8/8/8/6K1 w - - 0 1",                              // by a pawn
        "4k3/8/5N2/8/8/8/8/6K1 w - - 0 1",                              // by a knight
        "4k3/8/8/8/B7/8/8/6K1 w - - 0 1",                               // by a bishop from afar
        "8/8/8/8/8/8/8/3Kk3 w - - 0 1",                                 // by the king
        "4k3/8/8/8/8/8/6p1/7K b - - 0 1",                               // white king attacked by a pawn
        "4k3/8/8/8/8/8/8/4K3 w -",                                      // no en-passant field
        "4k3/8/8/8/8/8/8/4K3",
        "",
        " / \t ",
    };
    ensureTables();
    setStartPosition(pos);
    rebuildPosition(pos);
    playText("e2e4");
    static Position before;
    before = pos;
    for (const char* fen : refused) {
        EXPECT_EQ(readFen(fen), 0) << fen;
        EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0) << fen;
        pos = before;
    }
}

TEST(ParseFen, AcceptsWhatAGameCanReach) {
    const char* accepted[] = {
        "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1",     // the side to move may be in check
        "4k3/4p3/8/8/8/8/8/4R1K1 w - - 0 1",   // the rook's file is blocked
        "k7/8/8/8/8/8/8/1QQQQQQK w - - 0 1",   // six queens
        "4k3/8/4K3/8/8/8/8/8 w - - 0 1",
        "k7/pppppppp/8/8/8/8/PPPPPPPP/QQQQQQQK w - - 0 1",  // sixteen white men
    };
    for (const char* fen : accepted) EXPECT_EQ(readFen(fen), 1) << fen;
}

TEST(ParseFen, ClocksAndSpacing) {
    struct Case {
        const char* fen;
        int turn, rule50, fullMove;
        bool unread = false;  // a counter that is not a count was there
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 b - - 12 40", Black, 12, 40},
        {"4k3/8/8/8/8/8/8/4K3 w - -", White, 0, 1},                  // no clocks
        {"4k3/8/8/8/8/8/8/4K3 w - - 7", White, 7, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 150 3", White, 100, 3},          // the fifty-move rule's reach
        {"4k3/8/8/8/8/8/8/4K3 w - - x7 3", White, 0, 3, true},             // not numbers: not read
        {"4k3/8/8/8/8/8/8/4K3 w - - 7 4O", White, 7, 1, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 -3", White, 0, 1, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - +5 +3", White, 0, 1, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", White, 0, 1},              // move numbers start at 1
        {"4k3/8/8/8/8/8/8/4K3 w - - 5 99999999999", White, 5, INT_MAX},
        {"4k3/8/8/8/8/8/8/4K3 w - - 5 40 9 9 junk", White, 5, 40},   // nothing after the move number
        {"  4k3/8/8/8/8/8/8/4K3 \t b  -   -  9\t 22  \n", Black, 9, 22},
        {"4k3 8 8 8 8 8 8 4K3 b - - 9 22", Black, 9, 22},           // spaces and slashes alike
        {"/4k3//8/8/8/8/8/8/4K3/b/-/-/9/22/", Black, 9, 22},
    };
    setFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    int board[256];
    std::memcpy(board, pos.board, sizeof board);
    for (const Case& c : cases) {
        pos.rule50moves = pos.fullMove = 77;
        bool unread = !c.unread;
        EXPECT_EQ(parseFen(pos, c.fen, nullptr, &unread), 1) << c.fen;
        EXPECT_EQ(unread, c.unread) << c.fen;
        EXPECT_EQ(std::memcmp(board, pos.board, sizeof board), 0) << c.fen;
        EXPECT_EQ(pos.turn, c.turn) << c.fen;
        EXPECT_EQ(pos.rule50moves, c.rule50) << c.fen;
        EXPECT_EQ(pos.fullMove, c.fullMove) << c.fen;
    }
}

TEST(ParseFen, ReadsNoFurtherThanTheTextItIsGiven) {
    const std::string text = "4k3/8/8/8/8/8/8/4K3 b - - 7 40 moves e8d8";
    const std::string_view view(text);
    setFen(std::string(view.substr(0, text.find(" moves"))));
    EXPECT_EQ(pos.fullMove, 40);
    ASSERT_EQ(parseFen(pos, view.substr(0, text.find(" moves") - 1)), 1);
    EXPECT_EQ(pos.fullMove, 4);
    EXPECT_EQ(parseFen(pos, view.substr(0, text.find(" - 7"))), 0);  // the en-passant field cut off
}

TEST(WriteFen, ReferencePositionsReadBackTheSame) {
    const std::vector<PerftCase> cases = loadPerftCases();
    ASSERT_GT(cases.size(), 40u);
    static Position first;
    for (const PerftCase& c : cases) {
        setFen(c.fen);
        first = pos;
        char text[FenSize];
        writeFen(pos, text, sizeof text);
        // The file's FENs are written as the writer writes them, but for one en-passant square
        // that no double step left (no pawn stands on g4), which the reader drops.
        std::string expected = c.fen;
        if (expected == "rnbqkbnr/pppp1ppp/8/8/4Pp2/8/PPPP2PP/RNBQKBNR b KQkq g3 0 3") expected.replace(expected.find(" g3 "), 4, " - ");
        EXPECT_EQ(text, expected);
        pos.turn = pos.turn == White ? Black : White;
        pos.enpassantSquare = pos.rule50moves = pos.fullMove = 0;
        setFen(text);
        EXPECT_EQ(std::memcmp(first.board, pos.board, sizeof pos.board), 0) << c.fen;
        EXPECT_EQ(std::memcmp(first.moved, pos.moved, sizeof pos.moved), 0) << c.fen;
        EXPECT_EQ(first.turn, pos.turn) << c.fen;
        EXPECT_EQ(first.enpassantSquare, pos.enpassantSquare) << c.fen;
        EXPECT_EQ(first.rule50moves, pos.rule50moves) << c.fen;
        EXPECT_EQ(first.fullMove, pos.fullMove) << c.fen;
        EXPECT_EQ(positionKey(first), positionKey(pos)) << c.fen;
    }
}

std::string castlingField(const std::string& fen) {
    const size_t side = fen.find(' ');
    const size_t start = fen.find(' ', side + 1) + 1;
    return fen.substr(start, fen.find(' ', start) - start);
}

// Read in X-FEN or Shredder-FEN, written in Shredder-FEN; out of Chess960 the same rights
// are written as KQkq.
TEST(WriteFen, Chess960PositionsReadBackTheSameInShredderNotation) {
    Chess960Mode on;
    static Position first;
    int shredderIn = 0, xfenIn = 0;
    for (const PerftCase& c : loadPerftCases(Perft960File)) {
        SCOPED_TRACE(c.fen);
        setFen(c.fen);
        first = pos;
        char text[FenSize];
        writeFen(pos, text, sizeof text);
        const std::string field = castlingField(c.fen), written = castlingField(text);
        EXPECT_EQ(written.size(), field.size());
        if (field != "-") {
            for (char letter : written) EXPECT_TRUE((letter >= 'A' && letter <= 'H') || (letter >= 'a' && letter <= 'h')) << text;
        }
        // The file's Shredder fields are in the writer's order; X-FEN letters turn into files.
        if (field.find_first_of("KQkq") == std::string::npos) {
            EXPECT_EQ(text, c.fen);
            shredderIn++;
        } else {
            EXPECT_NE(written, field);
            xfenIn++;
        }
        setFen(text);
        EXPECT_EQ(std::memcmp(first.board, pos.board, sizeof pos.board), 0);
        EXPECT_EQ(std::memcmp(first.moved, pos.moved, sizeof pos.moved), 0);
        for (int colour = 0; colour < 2; colour++) {
            EXPECT_EQ(first.castlingKing[colour], pos.castlingKing[colour]);
            for (int side = 0; side < 2; side++) {
                EXPECT_EQ(first.castling[colour][side].rook, pos.castling[colour][side].rook);
                EXPECT_EQ(first.castling[colour][side].between, pos.castling[colour][side].between);
            }
        }
        const CastlingRooks rooks = castlingRooks();
        char again[FenSize];
        writeFen(pos, again, sizeof again);
        EXPECT_STREQ(again, text);

        Chess960Mode off(false);
        writeFen(pos, text, sizeof text);
        std::string chess;
        for (int i = 0; i < 4; i++)
            if (rooks[i] != NoSquare) chess += "KQkq"[i];
        EXPECT_EQ(castlingField(text), chess.empty() ? "-" : chess);
    }
    EXPECT_GT(shredderIn, 0);
    EXPECT_GT(xfenIn, 0);
}

TEST(WriteFen, CastlingFieldInEachNotation) {
    struct Case {
        const char* fen;  // read in Chess960
        const char* shredder;
        const char* chess;
    } cases[] = {
        {StartFen, "HAha", "KQkq"},
        {"nbnrkrbq/pppppppp/8/8/8/8/PPPPPPPP/NBNRKRBQ w KQkq - 0 1", "FDfd", "KQkq"},
        {"4k3/8/8/8/8/8/8/4KR1R w K - 0 1", "H", "K"},
        {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", "F", "K"},
        {"r1nk1qrb/p1p2p2/1p4pp/1n1ppb2/2P1P3/PP1P2NP/1B2NQP1/R2B1KR1 w aG - 0 16", "Ga", "Kq"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "-", "-"},
    };
    for (const Case& c : cases) {
        Chess960Mode on;
        setFen(c.fen);
        char text[FenSize];
        writeFen(pos, text, sizeof text);
        EXPECT_EQ(castlingField(text), c.shredder) << c.fen;
        Chess960Mode off(false);
        writeFen(pos, text, sizeof text);
        EXPECT_EQ(castlingField(text), c.chess) << c.fen;
    }
}

TEST(WriteFen, CutsTheTextToTheRoomGiven) {
    setFen(StartFen);
    char text[10];
    writeFen(pos, text, sizeof text);
    EXPECT_STREQ(text, "rnbqkbnr/");
    writeFen(pos, text, 1);
    EXPECT_STREQ(text, "");
}

TEST(ParseMoveText, MatchesLegalMovesByTheirSquares) {
    setFen(StartFen);
    Move m = parseMoveText(pos, "e2e4");
    EXPECT_EQ(m, makeMoveWord(E4, E2, Pawn));
    EXPECT_EQ(parseMoveText(pos, "g1f3"), makeMoveWord(F3, G1, Knight));
    // Text after the move makes it no move.
    for (const char* bad : {"e2e5", "e7e5", "", "e2", "e2e", "E2E4", "g1g3", "xxxx", "e1g1", "g1f3x", "e2e4q", "e2e4 "})
        EXPECT_EQ(parseMoveText(pos, bad), NoMove) << bad;
}

TEST(ParseMoveText, PromotionNeedsItsLetterInEitherCase) {
    setFen("3n3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    struct Case {
        const char* text;
        Move expected;
    } cases[] = {
        {"e7e8q", makeMoveWord(E8, E7, Pawn, 0, Queen)},
        {"e7e8Q", makeMoveWord(E8, E7, Pawn, 0, Queen)},
        {"e7e8n", makeMoveWord(E8, E7, Pawn, 0, Knight)},
        {"e7e8N", makeMoveWord(E8, E7, Pawn, 0, Knight)},
        {"e7e8r", makeMoveWord(E8, E7, Pawn, 0, Rook)},
        {"e7e8B", makeMoveWord(E8, E7, Pawn, 0, Bishop)},
        {"e7d8q", makeMoveWord(D8, E7, Pawn, pieceCode(Black, Knight), Queen)},
        {"e7d8r", makeMoveWord(D8, E7, Pawn, pieceCode(Black, Knight), Rook)},
        {"e7e8", NoMove},
        {"e7e8k", NoMove},
        {"e7e8p", NoMove},
        {"e7e8x", NoMove},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMoveText(pos, c.text), c.expected) << c.text;
}

TEST(ParseMoveText, CastlingIsTheKingsMove) {
    setFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(parseMoveText(pos, "e1g1"), WhiteShortCastle);
    EXPECT_EQ(parseMoveText(pos, "e1c1"), WhiteLongCastle);
    EXPECT_EQ(gameMoveString(WhiteShortCastle), "e1g1");
    // The Chess960 form is no move of chess.
    EXPECT_EQ(parseMoveText(pos, "e1h1"), NoMove);
    EXPECT_EQ(parseMoveText(pos, "e1a1"), NoMove);
    playText("e1g1");
    EXPECT_EQ(pieceAt("g1"), pieceCode(White, King));
    EXPECT_EQ(pieceAt("f1"), pieceCode(White, Rook));
    EXPECT_EQ(parseMoveText(pos, "e8c8"), BlackLongCastle);
    // Without the right the same text is no move.
    setFen("r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1");
    EXPECT_EQ(parseMoveText(pos, "e1g1"), NoMove);
}

TEST(ParseMoveText, Chess960CastlingIsTheKingTakingItsRook) {
    struct Case {
        const char* fen;
        CastlingSide side;
        const char* text;
        const char* kingMove;  // the text of chess, to the king's destination
        Move kingMoveReads;    // what that text is in Chess960
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1", ShortSide, "e1h1", "e1g1", NoMove},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", LongSide, "b1a1", "b1c1", makeMoveWord(C1, B1, King)},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", ShortSide, "g1h1", "g1g1", NoMove},
        {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", ShortSide, "f1h1", "f1g1", makeMoveWord(G1, F1, King)},
        {"rnbqk2r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", ShortSide, "e8h8", "e8g8", NoMove},
        {"rk6/8/8/8/8/8/8/4K3 b a - 0 1", LongSide, "b8a8", "b8c8", makeMoveWord(C8, B8, King)},
    };
    Chess960Mode on;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        setFen(c.fen);
        const Move m = castlingMoveOf(pos, static_cast<Colour>(pos.turn), c.side);
        const std::vector<Move> legal = tactics::legalMoves();
        ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end());
        EXPECT_EQ(gameMoveString(m), c.text);
        EXPECT_EQ(moveString(m), c.kingMove);
        EXPECT_EQ(parseMoveText(pos, c.text), m);
        EXPECT_EQ(parseMoveText(pos, c.kingMove), c.kingMoveReads);
        playText(c.text);
        EXPECT_EQ(pos.board[moveTo(m)], pieceCode(pos.turn == White ? Black : White, King));
    }
}

// Every legal move's game text names it and no other, castling among them.
TEST(ParseMoveText, EveryMoveOfTheChess960TreesReadsBackFromItsText) {
    Chess960Mode on;
    long moves = 0, castlings = 0;
    auto visit = [&]() {
        for (Move m : tactics::legalMoves()) {
            const std::string text = gameMoveString(m);
            ASSERT_EQ(parseMoveText(pos, text.c_str()), m) << tactics::positionText() << " " << text;
            moves++;
            if (moveType(m) == King && moveSpecial(m)) castlings++;
        }
    };
    tactics::visitReferenceTrees(2, visit, Perft960File);
    EXPECT_GT(moves, 1000000);
    EXPECT_GT(castlings, 100);
}

TEST(ParseMoveText, EnpassantFromTheFen) {
    setFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    Move m = parseMoveText(pos, "e5d6");
    EXPECT_TRUE(moveSpecial(m));
    playGameMove(pos, m);
    EXPECT_EQ(pieceAt("d5"), Empty);
    EXPECT_EQ(pieceAt("d6"), pieceCode(White, Pawn));
}

TEST(PlayGameMove, MakesTheMoveOfTheSideToMoveAndRecordsTheKey) {
    setFen(StartFen);
    HashKey start = positionKey(pos);
    playText("e2e4");
    EXPECT_EQ(pos.turn, Black);
    EXPECT_EQ(pos.keys, 1);
    EXPECT_EQ(pos.keyHistory[0], start);
    playText("e7e5");
    EXPECT_EQ(pos.turn, White);
    EXPECT_EQ(pos.keys, 2);
    EXPECT_EQ(pieceAt("e5"), pieceCode(Black, Pawn));
}

std::string fenAfter(const char* fen, std::vector<const char*> moves) {
    setFen(fen);
    for (const char* m : moves) playText(m);
    char text[FenSize];
    writeFen(pos, text, sizeof text);
    return text;
}

TEST(PlayGameMove, CountsTheMoveNumberOnAfterBlacksMoves) {
    EXPECT_EQ(fenAfter(StartFen, {"e2e4"}), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(fenAfter(StartFen, {"e2e4", "e7e5", "g1f3"}),
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    EXPECT_EQ(fenAfter("4k3/8/8/8/8/8/8/4K3 b - - 0 40", {"e8d8"}), "3k4/8/8/8/8/8/8/4K3 w - - 1 41");
    EXPECT_EQ(fenAfter("4k3/8/8/8/8/8/8/4K3 w - - 0 40", {"e1d1"}), "4k3/8/8/8/8/8/8/3K4 b - - 1 40");
    EXPECT_EQ(fenAfter("4k3/8/8/8/8/8/8/4K3 b - - 0 2147483647", {"e8d8", "e1d1", "d8e8"}),
              "4k3/8/8/8/8/8/8/3K4 w - - 3 2147483647");
}

TEST(PlayGameMove, LongGamesKeepTheReachableKeys) {
    setFen(StartFen);
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<HashKey> played;  // key before each move, as the history should hold it
    bool compacted = false;
    for (int i = 0; i < 5000; ++i) {
        Move m = parseMoveText(pos, shuffle[i % 4]);
        ASSERT_NE(m, NoMove) << i;
        played.push_back(positionKey(pos));
        int keysBefore = pos.keys;
        playGameMove(pos, m);
        ASSERT_LE(pos.keys, KeyHistoryGame);
        if (pos.keys < keysBefore) compacted = true;
        int reach = pos.keys < 100 ? pos.keys : 100;
        for (int back = 1; back <= reach; ++back)
            ASSERT_EQ(pos.keyHistory[pos.keys - back], played[played.size() - back]) << i << " " << back;
    }
    EXPECT_TRUE(compacted);
    EXPECT_GT(pos.keys, 100);
    EXPECT_EQ(pos.rule50moves, 5000);
    EXPECT_EQ(pos.fullMove, 2501);
    EXPECT_EQ(pos.turn, White);
    EXPECT_EQ(pieceAt("g1"), pieceCode(White, Knight));
    EXPECT_EQ(pieceAt("g8"), pieceCode(Black, Knight));
    EXPECT_EQ(positionKey(pos), played[0]);
}

}  // namespace
