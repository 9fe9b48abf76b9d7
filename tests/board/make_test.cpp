// Make and unmake: the stated cases, and exact incremental state over whole perft trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/attacks.h"
#include "board/chess960_util.h"
#include "board/make.h"
#include "board/movegen.h"
#include "board/tactics_util.h"
#include "support/test_position.h"

namespace {

// Copies only the first count entries and keeps list order, which the tests below compare
// directly.
std::vector<int> squaresOf(const Position& p, Colour c, int type) {
    const SquareList& l = p.lists[colourIndex(c)].list[type];
    return std::vector<int>(l.square, l.square + l.count);
}
std::vector<int> squaresOf(Colour c, int type) { return squaresOf(pos, c, type); }

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Snapshots are large; tests keep them in static storage.
Position& snapshot(int i) {
    // walk() takes two entries per ply, 2 * ply and 2 * ply + 1, so eight entries allow depth 4 at
    // most. References to the same index share storage, and the next user overwrites the contents.
    static Position store[8];
    return store[i];
}

// Derived state of `made` against the rebuild of the same board; the en-passant keys that
// make added on this line (epKeys) are the only allowed difference in pieceKey.
void expectConsistent(const Position& made, const Position& rebuilt, HashKey epKeys) {
    ASSERT_EQ(made.pawnKey, rebuilt.pawnKey);
    ASSERT_EQ(made.materialKey, rebuilt.materialKey);
    // XOR undoes itself, so applying the line's en-passant keys to the rebuilt key must give the
    // incremental one. A rebuild takes no en-passant key into pieceKey.
    ASSERT_EQ(made.pieceKey, rebuilt.pieceKey ^ epKeys);
    ASSERT_EQ(made.occupied, rebuilt.occupied);
    for (Colour c : {White, Black}) {
        const PieceList& a = made.lists[colourIndex(c)];
        const PieceList& b = rebuilt.lists[colourIndex(c)];
        ASSERT_EQ(a.pieceCount, b.pieceCount);
        ASSERT_EQ(a.king, b.king);
        for (int t = Pawn; t <= Queen; t++) {
            // Only the made side is sorted: the rebuild is expected to list squares in ascending
            // order, while makes and unmakes shuffle the places.
            ASSERT_EQ(sorted(squaresOf(made, c, t)), squaresOf(rebuilt, c, t)) << "colour " << c << " type " << t;
            const SquareList& l = a.list[t];
            // slot is the inverse of the list: for each listed square it holds that square's
            // index. A stale slot would pass the sorted comparison above, so it is checked
            // separately.
            for (int i = 0; i < l.count; i++) ASSERT_EQ(a.slot[l.square[i]], i);
        }
        ASSERT_EQ(std::memcmp(a.pawnFiles, b.pawnFiles, sizeof a.pawnFiles), 0);
        ASSERT_EQ(std::memcmp(a.pawnAttacks, b.pawnAttacks, sizeof a.pawnAttacks), 0);
    }
}

// The Position after unmake against the one before make: every field equal, the lists
// equal as sets, and exactly equal when no other move was made in between.
void expectRestored(const Position& before, bool exactOrder, Move m) {
    ASSERT_EQ(std::memcmp(before.board, pos.board, sizeof pos.board), 0) << std::hex << m;
    ASSERT_EQ(std::memcmp(before.moved, pos.moved, sizeof pos.moved), 0) << std::hex << m;
    ASSERT_EQ(before.turn, pos.turn);
    ASSERT_EQ(before.enpassantSquare, pos.enpassantSquare);
    ASSERT_EQ(before.rule50moves, pos.rule50moves);
    ASSERT_EQ(before.captureSquare, pos.captureSquare);
    ASSERT_EQ(before.keys, pos.keys);
    // Only the first keys entries belong to the current line. Entries past them may still hold
    // keys written by moves since taken back, so they are not compared.
    ASSERT_EQ(std::memcmp(before.keyHistory, pos.keyHistory, sizeof(HashKey) * pos.keys), 0);
    ASSERT_EQ(before.pawnKey, pos.pawnKey);
    ASSERT_EQ(before.pieceKey, pos.pieceKey);
    ASSERT_EQ(before.materialKey, pos.materialKey);
    ASSERT_EQ(before.occupied, pos.occupied);
    for (Colour c : {White, Black}) {
        const PieceList& a = before.lists[colourIndex(c)];
        const PieceList& b = pos.lists[colourIndex(c)];
        ASSERT_EQ(a.pieceCount, b.pieceCount);
        ASSERT_EQ(a.king, b.king);
        ASSERT_EQ(std::memcmp(a.pawnFiles, b.pawnFiles, sizeof a.pawnFiles), 0);
        ASSERT_EQ(std::memcmp(a.pawnAttacks, b.pawnAttacks, sizeof a.pawnAttacks), 0);
        for (int t = Pawn; t <= Queen; t++) {
            std::vector<int> expected = squaresOf(before, c, t);
            // The man taken off the list by make (captured, en-passant victim or promoted
            // pawn) comes back at its end: its place and the last place swap.
            const int gone = c == pos.turn ? (t == Pawn && movePromotion(m) ? moveFrom(m) : 0)
                             : moveSpecial(m) && moveType(m) == Pawn ? (t == Pawn ? moveTo(m) + (c == Black ? -16 : 16) : 0)
                             : codeType(moveCaptured(m)) == t ? moveTo(m) : 0;
            if (gone) {
                auto it = std::find(expected.begin(), expected.end(), gone);
                ASSERT_NE(it, expected.end());
                // Removal fills the gap with the last entry, and the return appends. With [A, B,
                // C], taking A leaves [C, B] and putting it back gives [C, B, A], which is the
                // first and last places swapped.
                std::iter_swap(it, expected.end() - 1);
            }
            // Moves made deeper in the tree reorder the lists by the same swapping, so after a
            // subtree only the set of squares can be compared.
            if (exactOrder) ASSERT_EQ(squaresOf(c, t), expected) << "colour " << c << " type " << t << std::hex << " move " << m;
            else ASSERT_EQ(sorted(squaresOf(c, t)), sorted(expected));
            const SquareList& l = b.list[t];
            for (int i = 0; i < l.count; i++) ASSERT_EQ(b.slot[l.square[i]], i);
        }
    }
}

// Moves made by a walk, and among them the castlings where the king or rook stays put or one
// lands where the other starts.
struct WalkCount {
    // Counts every move made, including pseudo-legal ones that leave the own king attacked.
    uint64_t nodes = 0;
    uint64_t overlappingCastlings = 0;
};

// Makes each pseudo-legal move, compares the incremental state with a rebuild, descends only if
// the move was legal, then unmakes it and compares with the snapshot. epKeys holds the XOR of the
// en-passant keys that earlier moves of this line left in pieceKey. After a fatal failure it
// returns without unmaking, so pos is then left in the middle of a line.
template <Colour Us> void walk(int depth, int ply, HashKey epKeys, WalkCount& count) {
    constexpr Colour Them = opposite(Us);
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    for (int i = 0; i < n; i++) {
        const Move m = list[i];
        // Deeper plies use higher indices, so both snapshots of this ply survive the recursion and
        // before can still be compared after the unmake.
        Position& before = snapshot(2 * ply);
        Position& made = snapshot(2 * ply + 1);
        std::memcpy(&before, &pos, sizeof pos);
        UndoRecord undo;
        makeMove<Us>(pos, undo, m);
        count.nodes++;
        // The early key is exact for all but castling, promotions and a recorded en-passant square.
        const bool castling = moveType(m) == King && moveSpecial(m);
        if (castling) {
            // The rook's starting square is read from the snapshot taken before the move, and its
            // destination is f1 or d1 seen from the moving side.
            const int rookFrom = before.castling[colourIndex(Us)][castlingSide(m)].rook;
            const int rookTo = relative<Us>(castlingSide(m) == ShortSide ? F1 : D1);
            // In these cases a make or unmake that clears a starting square after placing a man
            // would wipe that man off. With the king on f1 and the rook on g1, short castling
            // swaps the two; it meets two of the conditions but counts once.
            if (moveFrom(m) == moveTo(m) || rookFrom == rookTo || moveTo(m) == rookFrom || rookTo == moveFrom(m))
                count.overlappingCastlings++;
        }
        if (!castling && movePromotion(m) == 0 && pos.enpassantSquare == 0) {
            ASSERT_EQ(keyAfter(before, m), positionKey(pos)) << std::hex << m;
        }
        // The test for zero matters because enpassantKeys[0] is the side key. A recorded square
        // adds its key to the line for good, as later moves do not take it out again.
        const HashKey lineKeys = pos.enpassantSquare ? epKeys ^ enpassantKeys[pos.enpassantSquare] : epKeys;
        // The rebuild works on pos itself and would leave its lists in rebuilt order. The made
        // state is therefore saved first and copied back, so that the recursion and unmakeMove
        // work on what makeMove really produced.
        std::memcpy(&made, &pos, sizeof pos);
        rebuildPosition(pos);
        expectConsistent(made, pos, lineKeys);
        std::memcpy(&pos, &made, sizeof pos);
        // The generator's moves are only pseudo-legal, so legality is settled here, after the
        // move, by asking whether the mover's king can be taken.
        const bool legal = !attackedBy<Them>(pos, listOf(pos, Us).king);
        if (legal && depth > 1) walk<Them>(depth - 1, ply + 1, lineKeys, count);
        // A failed ASSERT returns only from the function it stands in, so each level has to look
        // for the failure and unwind by itself.
        if (testing::Test::HasFatalFailure()) return;
        unmakeMove<Us>(pos, undo, m);
        // If no subtree was walked, nothing has reordered the lists since the make, and the exact
        // order can be demanded.
        expectRestored(before, depth <= 1 || !legal, m);
        if (testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "after " << std::hex << m;
            return;
        }
    }
}

// Depth 3 where a position's tree is at most maxThirdPly leaves, 2 elsewhere.
WalkCount walkCases(const char* file, uint64_t maxThirdPly) {
    WalkCount count;
    for (const PerftCase& c : loadPerftCases(file)) {
        if (!setTestPosition(c.fen.c_str())) {
            ADD_FAILURE() << c.fen;
            break;
        }
        SCOPED_TRACE(c.fen);
        // counts[2] is the leaf count at depth 3, and the size is tested first because a case may
        // list fewer depths. With a limit of 12000, a third count of 8902 gives depth 3 and one of
        // 97862 gives depth 2.
        const int depth = c.counts.size() >= 3 && c.counts[2] <= maxThirdPly ? 3 : 2;
        // The walk starts with no en-passant keys on the line, so a square given by the FEN is
        // expected to have added none to pieceKey.
        if (pos.turn == White) walk<White>(depth, 0, 0, count);
        else walk<Black>(depth, 0, 0, count);
        // The walk may have stopped between make and unmake, so the remaining cases are skipped.
        if (testing::Test::HasFatalFailure()) break;
    }
    return count;
}

TEST(Make, IncrementalStateMatchesRebuildOverPerftTrees) {
    // Every kind of move is reached within these depths.
    EXPECT_GT(walkCases("perft.epd", 12000).nodes, 100000u);
}

TEST(Make, IncrementalStateMatchesRebuildOverChess960Trees) {
    // Must be in force before the first FEN is read and stay so for the whole walk; the old
    // notation returns when the test ends.
    Chess960Mode on;
    const WalkCount count = walkCases(Perft960File, 30000);
    EXPECT_GT(count.nodes, 500000u);
    // Without this floor the test could pass with the overlapping castlings never reached.
    EXPECT_GT(count.overlappingCastlings, 1000u);
}

// Castling played: the board, lists and keys of the position the table gives, and unmake
// gives back the position exactly.
TEST(Make, Chess960CastlingsLandWhereTheRulesSayAndUnmakeRestores) {
    Chess960Mode on;
    for (const CastlingCase& c : castlingCases) {
        // A case without a resulting position is an illegal castling, so there is nothing to play.
        if (!c.after) continue;
        for (Colour us : {White, Black}) {
            const std::string fen = us == White ? std::string(c.fen) : tactics::mirrorFen(c.fen);
            const std::string after = us == White ? std::string(c.after) : tactics::mirrorFen(c.after);
            SCOPED_TRACE(std::string(c.name) + ": " + fen);
            Position& expected = snapshot(0);
            Position& before = snapshot(1);
            Position& made = snapshot(2);
            // Every FEN is read into the one shared pos, so each position is copied out before the
            // next is read. The starting position comes last because the move is made from it.
            ASSERT_TRUE(setTestPosition(after.c_str()));
            std::memcpy(&expected, &pos, sizeof pos);
            ASSERT_TRUE(setTestPosition(fen.c_str()));
            std::memcpy(&before, &pos, sizeof pos);
            const Move m = castlingMoveOf(pos, us, c.side);
            UndoRecord undo;
            if (us == White) makeMove<White>(pos, undo, m);
            else makeMove<Black>(pos, undo, m);
            std::memcpy(&made, &pos, sizeof pos);
            EXPECT_EQ(std::memcmp(made.board, expected.board, sizeof made.board), 0) << tactics::positionText();
            EXPECT_EQ(made.turn, expected.turn);
            // No en-passant keys are expected, as castling records no square. The clocks, the
            // capture square and the key history are left out of the comparison: the table's FEN
            // is a fresh position, while the made one has a move behind it.
            expectConsistent(made, expected, 0);
            if (HasFatalFailure()) return;
            EXPECT_FALSE(castlingRightOf(pos, us, ShortSide));
            EXPECT_FALSE(castlingRightOf(pos, us, LongSide));
            if (us == White) unmakeMove<White>(pos, undo, m);
            else unmakeMove<Black>(pos, undo, m);
            expectRestored(before, true, m);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(Make, DoubleStepBesideAnEnemyPawnSetsTheSquareAndItsKey) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1"));
    const HashKey before = pos.pieceKey;
    UndoRecord undo;
    makeMove<White>(pos, undo, makeMoveWord(E4, E2, Pawn));
    EXPECT_EQ(pos.enpassantSquare, E3);
    // A pawn step changes pawnKey and not pieceKey, so only the side key and the key of the passed
    // square appear here.
    EXPECT_EQ(pos.pieceKey, before ^ sideKey ^ enpassantKeys[E3]);
    // The next move clears the square but not its key.
    UndoRecord undo2;
    makeMove<Black>(pos, undo2, makeMoveWord(E7, E8, King));
    EXPECT_EQ(pos.enpassantSquare, 0);
    const HashKey made = pos.pieceKey;
    rebuildPosition(pos);
    // pos now holds the rebuilt key, which knows nothing of the earlier double step; the saved key
    // differs from it by exactly the e3 key.
    EXPECT_EQ(made, pos.pieceKey ^ enpassantKeys[E3]);
}

TEST(Make, DoubleStepWithoutAnEnemyPawnSetsNothing) {
    // The Black pawn on g4 is two files from e4 and could not take en passant.
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/6p1/8/4P3/4K3 w - - 0 1"));
    const HashKey before = pos.pieceKey;
    UndoRecord undo;
    makeMove<White>(pos, undo, makeMoveWord(E4, E2, Pawn));
    EXPECT_EQ(pos.enpassantSquare, 0);
    EXPECT_EQ(pos.pieceKey, before ^ sideKey);
}

TEST(Make, BlackDoubleStepMirrors) {
    ASSERT_TRUE(setTestPosition("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1"));
    UndoRecord undo;
    makeMove<Black>(pos, undo, makeMoveWord(D5, D7, Pawn));
    EXPECT_EQ(pos.enpassantSquare, D6);
    EXPECT_EQ(pos.turn, White);
    Move list[MaxMoves];
    const int n = generateMoves<White>(pos, list);
    // The en-passant capture comes last in the generated list. The word carries 17, the Black
    // pawn, as its captured man although the destination d6 is empty, and the final 1 marks the
    // move as special.
    EXPECT_EQ(list[n - 1], makeMoveWord(D6, E5, Pawn, 17, 0, 1));
    UndoRecord undo2;
    makeMove<White>(pos, undo2, list[n - 1]);
    EXPECT_EQ(pos.board[D5], 0);
    EXPECT_EQ(pos.board[D6], 9);
    // The capture square is where the capturing pawn lands, not d5, where the victim stood.
    EXPECT_EQ(pos.captureSquare, D6);
    EXPECT_EQ(listOf(pos, Black).list[Pawn].count, 0);
    EXPECT_EQ(listOf(pos, Black).pawnFiles[squareFile[D5]], 0);
    unmakeMove<White>(pos, undo2, list[n - 1]);
    EXPECT_EQ(pos.board[D5], 17);
    // The pawn back on d5 attacks e4 again, so unmake must restore the attack counts along with
    // the board.
    EXPECT_EQ(listOf(pos, Black).pawnAttacks[E4], 1);
}

TEST(Make, CapturedManComesBackAtTheEndOfItsList) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/2n5/8/1N2K1N1 b - - 0 1"));
    ASSERT_EQ(squaresOf(White, Knight), (std::vector<int>{B1, G1}));
    UndoRecord undo;
    const Move capture = makeMoveWord(B1, C3, Knight, 10);
    makeMove<Black>(pos, undo, capture);
    EXPECT_EQ(squaresOf(White, Knight), (std::vector<int>{G1}));
    // The king is not part of pieceCount: two knights less one leaves 1.
    EXPECT_EQ(listOf(pos, White).pieceCount, 1);
    EXPECT_EQ(pos.captureSquare, B1);
    EXPECT_EQ(pos.rule50moves, 0);
    unmakeMove<Black>(pos, undo, capture);
    EXPECT_EQ(squaresOf(White, Knight), (std::vector<int>{G1, B1}));
    EXPECT_EQ(pos.board[B1], 10);
    EXPECT_EQ(pos.board[C3], 18);
}

TEST(Make, CastlingMovesTheRookInItsListPlace) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/8/8/R3K2R w KQ - 5 1"));
    ASSERT_EQ(squaresOf(White, Rook), (std::vector<int>{A1, H1}));
    const HashKey before = pos.pieceKey;
    UndoRecord undo;
    makeMove<White>(pos, undo, WhiteShortCastle);
    // The rook's entry is rewritten in place, not removed and appended, so unmake gets the old
    // order back.
    EXPECT_EQ(squaresOf(White, Rook), (std::vector<int>{A1, F1}));
    EXPECT_EQ(pos.board[G1], 14);
    EXPECT_EQ(pos.board[F1], 12);
    EXPECT_EQ(pos.board[H1], 0);
    EXPECT_EQ(pos.board[E1], 0);
    EXPECT_EQ(listOf(pos, White).king, G1);
    // Castling is counted on the king's starting square alone; the rook's corner keeps its zero.
    EXPECT_EQ(pos.moved[E1], 1);
    EXPECT_EQ(pos.moved[H1], 0);
    EXPECT_EQ(pos.rule50moves, 6);  // castling is no pawn move and no capture
    // Codes 14 and 12 are the White king and rook; each contributes the key of the square it left
    // and of the one it reached.
    EXPECT_EQ(pos.pieceKey, before ^ sideKey ^ squareKeys[14][E1] ^ squareKeys[14][G1] ^ squareKeys[12][H1] ^ squareKeys[12][F1]);
    unmakeMove<White>(pos, undo, WhiteShortCastle);
    EXPECT_EQ(squaresOf(White, Rook), (std::vector<int>{A1, H1}));
    EXPECT_EQ(pos.moved[E1], 0);
    makeMove<White>(pos, undo, WhiteLongCastle);
    EXPECT_EQ(squaresOf(White, Rook), (std::vector<int>{D1, H1}));
    EXPECT_EQ(pos.board[C1], 14);
    EXPECT_EQ(pos.board[A1], 0);
    unmakeMove<White>(pos, undo, WhiteLongCastle);
    EXPECT_EQ(pos.board[A1], 12);
}

TEST(Make, BlackCastlingMirrors) {
    ASSERT_TRUE(setTestPosition("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1"));
    UndoRecord undo;
    makeMove<Black>(pos, undo, BlackShortCastle);
    // Black's codes are White's plus 8: the king goes from 14 to 22 and the rook from 12 to 20.
    EXPECT_EQ(pos.board[G8], 22);
    EXPECT_EQ(pos.board[F8], 20);
    EXPECT_EQ(squaresOf(Black, Rook), (std::vector<int>{A8, F8}));
    EXPECT_EQ(pos.moved[E8], 1);
    unmakeMove<Black>(pos, undo, BlackShortCastle);
    makeMove<Black>(pos, undo, BlackLongCastle);
    EXPECT_EQ(pos.board[C8], 22);
    EXPECT_EQ(pos.board[D8], 20);
    EXPECT_EQ(pos.board[A8], 0);
    EXPECT_EQ(pos.turn, White);
}

TEST(Make, RookMovesAndCapturesWithdrawCastling) {
    ASSERT_TRUE(setTestPosition("r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1"));
    UndoRecord u[4];
    // Read beforehand so that the check below tests the increase and does not assume a starting
    // value for h2.
    const int h2 = pos.moved[H2];
    makeMove<White>(pos, u[0], makeMoveWord(H2, H1, Rook));
    makeMove<Black>(pos, u[1], makeMoveWord(D8, E8, King));
    makeMove<White>(pos, u[2], makeMoveWord(H1, H2, Rook));
    // A quiet move counts on the square it leaves, not on the one it reaches. The rook left h1
    // once and h2 once, and coming back to h1 added nothing.
    EXPECT_EQ(pos.moved[H1], 1);
    EXPECT_EQ(pos.moved[H2], h2 + 1);
    makeMove<Black>(pos, u[3], makeMoveWord(E8, D8, King));
    Move list[MaxMoves];
    const int n = generateMoves<White>(pos, list);
    // King and rook stand on their home squares again with a clear path between them, so only the
    // count on h1 keeps castling out of the list.
    EXPECT_EQ(std::count(list, list + n, WhiteShortCastle), 0);

    // Taking the rook on a8 counts on a8 even after the next rook arrives there.
    ASSERT_TRUE(setTestPosition("r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1"));
    UndoRecord v;
    makeMove<White>(pos, v, makeMoveWord(A8, A1, Rook, 20));
    // A capture counts on its destination as well as its origin, so a8 and a1 both go to 1 and the
    // single move touches the rights of both sides.
    EXPECT_EQ(pos.moved[A8], 1);
    EXPECT_EQ(pos.moved[A1], 1);
    EXPECT_EQ(listOf(pos, Black).list[Rook].count, 0);
    EXPECT_EQ(listOf(pos, Black).pieceCount, 0);
    unmakeMove<White>(pos, v, makeMoveWord(A8, A1, Rook, 20));
    EXPECT_EQ(pos.moved[A8], 0);
    EXPECT_EQ(pos.moved[A1], 0);
}

TEST(Make, PromotionsSetTheCaptureSquare) {
    ASSERT_TRUE(setTestPosition("1r2k3/P7/8/8/8/8/8/4K3 w - - 9 1"));
    const HashKey material = pos.materialKey;
    UndoRecord undo;
    const Move capture = makeMoveWord(B8, A7, Pawn, 20, Queen);
    makeMove<White>(pos, undo, capture);
    EXPECT_EQ(pos.captureSquare, B8);
    EXPECT_EQ(pos.rule50moves, 0);
    EXPECT_EQ(pos.board[B8], 13);
    EXPECT_EQ(squaresOf(White, Queen), (std::vector<int>{B8}));
    EXPECT_EQ(listOf(pos, White).list[Pawn].count, 0);
    EXPECT_EQ(listOf(pos, White).pieceCount, 1);
    EXPECT_EQ(listOf(pos, Black).pieceCount, 0);
    // The pawn on a7 attacked b8; once it has promoted, that attack must be gone.
    EXPECT_EQ(listOf(pos, White).pawnAttacks[B8], 0);
    // The pawn, the new queen and the captured rook are each the only man of their kind, so all
    // three terms use index 0.
    EXPECT_EQ(pos.materialKey, material ^ materialKeys[9][0] ^ materialKeys[13][0] ^ materialKeys[20][0]);
    unmakeMove<White>(pos, undo, capture);
    EXPECT_EQ(pos.materialKey, material);
    EXPECT_EQ(pos.board[A7], 9);
    EXPECT_EQ(pos.board[B8], 20);
    EXPECT_EQ(pos.rule50moves, 9);

    const Move quiet = makeMoveWord(A8, A7, Pawn, 0, Knight);
    makeMove<White>(pos, undo, quiet);
    // A promotion without a capture sets the capture square too.
    EXPECT_EQ(pos.captureSquare, A8);
    EXPECT_EQ(pos.board[A8], 10);
    EXPECT_EQ(squaresOf(White, Knight), (std::vector<int>{A8}));
    unmakeMove<White>(pos, undo, quiet);
    EXPECT_EQ(listOf(pos, White).list[Knight].count, 0);
}

TEST(Make, PromotedPawnReturnsToTheEndOfItsList) {
    ASSERT_TRUE(setTestPosition("4k3/P7/8/8/8/8/1P6/4K3 w - - 0 1"));
    ASSERT_EQ(squaresOf(White, Pawn), (std::vector<int>{B2, A7}));
    UndoRecord undo;
    const Move m = makeMoveWord(A8, A7, Pawn, 0, Queen);
    makeMove<White>(pos, undo, m);
    unmakeMove<White>(pos, undo, m);
    // a7 was already the last entry, so removing and appending it changes nothing.
    EXPECT_EQ(squaresOf(White, Pawn), (std::vector<int>{B2, A7}));
    ASSERT_TRUE(setTestPosition("4k3/P6P/8/8/8/8/8/4K3 w - - 0 1"));
    makeMove<White>(pos, undo, m);
    EXPECT_EQ(squaresOf(White, Pawn), (std::vector<int>{H7}));
    unmakeMove<White>(pos, undo, m);
    // Here a7 was first in the list: removal moved h7 into its place, and the pawn came back
    // behind it.
    EXPECT_EQ(squaresOf(White, Pawn), (std::vector<int>{H7, A7}));
}

TEST(Make, KeyHistoryAndSideKeyToggle) {
    setTestStart();
    const HashKey start = positionKey(pos);
    const Move moves[4] = {makeMoveWord(F3, G1, Knight), makeMoveWord(F6, G8, Knight), makeMoveWord(G1, F3, Knight),
                           makeMoveWord(G8, F6, Knight)};
    UndoRecord u[4];
    makeMove<White>(pos, u[0], moves[0]);
    makeMove<Black>(pos, u[1], moves[1]);
    makeMove<White>(pos, u[2], moves[2]);
    makeMove<Black>(pos, u[3], moves[3]);
    EXPECT_EQ(pos.keys, 4);
    EXPECT_EQ(pos.keyHistory[0], start);
    EXPECT_EQ(positionKey(pos), start);  // back where it started: the side key toggled four times
    EXPECT_NE(pos.keyHistory[1], start);
    EXPECT_EQ(pos.rule50moves, 4);
    unmakeMove<Black>(pos, u[3], moves[3]);
    unmakeMove<White>(pos, u[2], moves[2]);
    EXPECT_EQ(pos.keys, 2);
    // Unmake lowers keys but does not erase the entries above it. Entry 2 was written when the
    // third move was made and holds the key of the position before that move, which is the current
    // one again.
    EXPECT_EQ(positionKey(pos), pos.keyHistory[2]);
}

}  // namespace
