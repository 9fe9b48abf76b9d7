// The attack test: the stated cases and agreement with a scan of the board over perft trees.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/make.h"
#include "board/movegen.h"
#include "support/test_position.h"

namespace {

int attacked(Colour by, Square s) { return by == White ? attackedByWhite(pos, s) : attackedByBlack(pos, s); }

// Independent of the piece lists and pawn counters: looks outward from s on the board.
int scanAttack(Colour by, Square s) {
    const int* b = pos.board;
    const int pawnFrom[2] = {by == White ? s - 15 : s + 15, by == White ? s - 17 : s + 17};
    for (int f : pawnFrom)
        if (b[f] == pieceCode(by, Pawn)) return 1;
    for (int j : knightJumps)
        if (b[s + j] == pieceCode(by, Knight)) return 1;
    for (int d : kingDirections)
        if (b[s + d] == pieceCode(by, King)) return 1;
    for (int d : queenDirections) {
        int t = s + d;
        while (b[t] == Empty) t += d;
        const bool diagonal = d == -17 || d == -15 || d == 15 || d == 17;
        if (b[t] == pieceCode(by, Queen) || b[t] == pieceCode(by, diagonal ? Bishop : Rook)) return 1;
    }
    return 0;
}

struct AttackCase {
    const char* fen;
    Colour by;
    Square square;
    int expected;
};

TEST(Attacks, StatedCases) {
    const AttackCase cases[] = {
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", White, C3, 1},   // a pinned knight still attacks
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", White, G1, 1},
        {"6k1/8/8/8/4Q3/8/4R3/K7 w - - 0 1", White, E6, 1},    // the queen in front attacks
        {"6k1/8/8/8/4N3/8/4R3/K7 w - - 0 1", White, E6, 0},    // the rook does not see through
        {"6k1/8/8/8/4N3/8/4R3/K7 w - - 0 1", White, E3, 1},
        {"6k1/8/8/8/4n3/8/4R3/K7 w - - 0 1", White, E6, 0},    // nor through an enemy man
        {"6k1/8/8/8/4n3/8/4R3/K7 w - - 0 1", White, E4, 1},    // the blocker itself is attacked
        {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", White, E2, 1},       // the king counts
        {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", White, D2, 1},
        {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", White, E3, 0},       // two squares away
        {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", White, C1, 0},
        {"6k1/8/8/3pP3/8/8/8/4K3 w - d6 0 1", White, D5, 0},   // en passant plays no part
        {"6k1/8/8/3pP3/8/8/8/4K3 w - d6 0 1", White, D6, 1},
        {"6k1/8/8/3pP3/8/8/8/4K3 w - d6 0 1", Black, E4, 1},   // Black pawns take downward
        {"6k1/8/8/3pP3/8/8/8/4K3 w - d6 0 1", Black, D4, 0},
        {"6k1/8/8/3pP3/8/8/8/4K3 w - d6 0 1", Black, C6, 0},
        {"6k1/8/8/8/8/2b5/8/4K3 w - - 0 1", Black, E1, 1},     // a bishop along the diagonal
        {"6k1/8/8/8/8/2b5/3P4/4K3 w - - 0 1", Black, E1, 0},
        {"6k1/8/8/8/8/2b5/3P4/4K3 w - - 0 1", Black, D2, 1},
        {"6k1/8/8/8/8/2b5/8/4K3 w - - 0 1", Black, C2, 0},     // a bishop does not move straight
        {"6k1/8/8/8/8/8/8/q3K3 w - - 0 1", Black, D1, 1},
        {"6k1/8/8/8/8/8/8/q3K3 w - - 0 1", Black, F1, 0},      // the king on e1 blocks the rank
        {"6k1/8/8/8/8/8/8/q3K3 w - - 0 1", Black, H8, 1},
        {"6k1/8/8/8/8/8/8/q3K3 w - - 0 1", Black, B3, 0},
    };
    for (const AttackCase& c : cases) {
        ASSERT_TRUE(setTestPosition(c.fen)) << c.fen;
        EXPECT_EQ(attacked(c.by, c.square), c.expected) << c.fen << " square " << c.square;
        EXPECT_EQ(scanAttack(c.by, c.square), c.expected) << "(the test's scan) " << c.fen;
    }
}

// Us's men pinned against Us's king, walking each line from the king square by square.
template <Colour Us> uint64_t scanPins() {
    const int k = listOf(pos, Us).king;
    uint64_t pinned = 0;
    for (int d : queenDirections) {
        int s = k + d;
        while (pos.board[s] == Empty) s += d;
        if (!(pos.board[s] & Us)) continue;
        int t = s + d;
        while (pos.board[t] == Empty) t += d;
        const int code = pos.board[t], type = codeType(code);
        const bool diagonal = d == -17 || d == -15 || d == 15 || d == 17;
        if ((code & opposite(Us)) && (type == Queen || type == (diagonal ? Bishop : Rook))) pinned |= squareBit(s);
    }
    return pinned;
}

template <Colour Us> void compareTree(int depth, uint64_t& checks) {
    constexpr Colour Them = opposite(Us);
    const KingLines lines = kingLines<Us>(pos);
    ASSERT_EQ(lines.check, attackedBy<Them>(pos, listOf(pos, Us).king) != 0);
    ASSERT_EQ(lines.pinned, scanPins<Us>());
    for (int s = 0; s < 256; s++) {
        if (!onBoard[s]) continue;
        for (Colour by : {White, Black}) {
            ASSERT_EQ(attacked(by, s), scanAttack(by, s)) << "square " << s << " by " << by;
            checks++;
        }
    }
    if (depth == 0) return;
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    for (int i = 0; i < n; i++) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        if (!attackedBy<Them>(pos, listOf(pos, Us).king)) compareTree<Them>(depth - 1, checks);
        unmakeMove<Us>(pos, undo, list[i]);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Every attack, the check and the pinned men agree with scans of the board.
TEST(Attacks, AgreeWithABoardScanOverPerftTrees) {
    uint64_t checks = 0;
    for (const PerftCase& c : loadPerftCases()) {
        ASSERT_TRUE(setTestPosition(c.fen.c_str()));
        SCOPED_TRACE(c.fen);
        if (pos.turn == White) compareTree<White>(2, checks);
        else compareTree<Black>(2, checks);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(checks, 3000000u);
}

}  // namespace
