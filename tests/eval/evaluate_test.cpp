// The evaluation: hand-worked scores of small positions, the lazy exit, and colour symmetry
// over perft trees and game positions.
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/make.h"
#include "board/movegen.h"
#include "eval/material.h"
#include "eval_util.h"

namespace {

TEST(Evaluate, StartPositionLeavesOnlyTheSideToMove) {
    ASSERT_TRUE(setEvalPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_EQ(fullEval(), 20);
    ASSERT_TRUE(setEvalPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
    EXPECT_EQ(fullEval(), -20);
}

struct EvalCase {
    const char* name;
    const char* fen;
    int score;  // full window, White's view
};

// Worked by hand from the rules; the sums are noted where they are short.
TEST(Evaluate, HandWorkedPositions) {
    const EvalCase cases[] = {
        // Scale factors and flags.
        {"KNK: White's scale 0", "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},
        {"KNK, Black to move", "4k3/8/8/8/8/8/8/4KN2 b - - 0 1", 0},
        // mg 417, eg 411, phase 224: 411, times 8/16.
        {"KBBKN: White's scale 8", "1n2k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 205},
        // mg 121, eg 113, phase 213: 114; the king in front makes it 114/16.
        {"KRPKR, defending king in front", "7r/8/4k3/8/4P3/4K3/8/R7 w - - 0 1", 7},
        {"KRPKR, defending king beside", "7r/8/3k4/8/4P3/4K3/8/R7 w - - 0 1", 114},
        // Pawns 3 against 2: flags 7; mg 75, eg 100, phase 235: 97, halved by the bishop check.
        {"opposite bishops", "4k3/pp6/3b4/8/8/3B4/PP5P/4K3 w - - 0 1", 48},
        {"bishops of one colour", "4k3/pp6/2b5/8/8/3B4/PP5P/4K3 w - - 0 1", 115},
        {"KRKR", "r3k3/8/8/8/8/8/8/4K2R w - - 0 1", 0},
        {"KQKQ", "3qk3/8/8/8/8/8/8/3QK3 b - - 0 1", 0},
        // Rook files: own pawn (nothing), enemy pawn only (+10), no pawn (+20).
        {"rook, own pawn on the file", "4k3/8/8/8/8/8/3P4/3RK3 w - - 0 1", 574},
        {"rook, enemy pawn on the file", "4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", 429},
        {"rook, no pawn on the file", "4k3/p7/8/8/8/8/8/3RK3 w - - 0 1", 445},
        // With a queen the rook on the king's file gets +20 (e6 blocks its attack); Black's
        // shelter is 94 in both, plus a storm of 10 from e4 in the second.
        {"attacking rook on the king's file", "4k3/8/4p3/8/8/7K/4R3/Q7 w - - 0 1", 1456},
        {"attacking rook behind its own pawn", "4k3/8/4p3/8/4P3/7K/4R3/Q7 w - - 0 1", 1524},
        // Queen (via e7) and rook (via d7) attack: 20 * 6 * 128 / 256 = 60; bare-king shelter 144.
        {"two attackers", "4k3/8/8/8/8/Q6K/3R4/8 w - - 0 1", 1595},
        // Passed pawns in pawn endings (phase 256, the score is the endgame sum).
        {"passer on the 2nd rank adds nothing", "8/4k3/8/8/8/8/P7/7K w - - 0 1", 28},
        {"passer on the 3rd rank adds nothing", "8/4k3/8/8/8/P7/8/7K w - - 0 1", 28},
        {"rule of the square, White to move: base 920", "8/4k3/8/P7/8/8/8/7K w - - 0 1", 318},
        {"rule of the square, Black's tempo: base 180", "8/4k3/8/P7/8/8/8/7K b - - 0 1", 76},
        {"own king ahead on the file: no square rule, base 180", "K7/8/P7/8/8/8/8/7k w - - 0 1", 289},
        {"king beside the file: the square rule holds", "1K6/8/P7/8/8/8/8/7k w - - 0 1", 759},
        {"rook pawn, king on the queening square: base 120", "K7/P7/2k5/8/8/8/8/8 b - - 0 1", 168},
        {"rook pawn, king beside the queening square: escorted", "1K6/P7/2k5/8/8/8/8/8 b - - 0 1", 987},
        // The push is met by the king: see < 0, base 120 (inside the KRPKR cases above); a
        // pattern: bishop a7 shut in by b6, -100 in both sums.
        {"bishop trapped on a7", "4k3/B7/1p6/8/8/8/6PP/4K3 w - - 0 1", 332},
        // KRK, phase 235. Rook a7 (14 squares, m 7): mg 20 - 6 + 14 - 10 + 20, eg 10 + 28 - 10 + 20,
        // plus 20 and 40 on the 7th with the king on the 8th: (235 * 588 + 21 * 558) / 256.
        {"rook on the 7th, king on the 8th", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 585},
        {"rook on the 6th", "4k3/8/R7/8/8/8/8/4K3 w - - 0 1", 547},
        // Rook h1 (m 0): mg 520 - 16 + 20, kings 50 - 10, -50 for the rook shut in by the king;
        // eg 510 - 10 + 20 - 48 + 24: (235 * 496 + 21 * 514) / 256.
        {"king on g1 shuts in the rook on h1", "4k3/8/8/8/8/8/8/6KR w - - 0 1", 497},
    };
    for (const EvalCase& c : cases) {
        ASSERT_TRUE(setEvalPosition(c.fen)) << c.name;
        EXPECT_EQ(fullEval(), c.score) << c.name;
        EXPECT_EQ(fullEval(), c.score) << c.name << ", again from the score cache";
    }
}

TEST(Evaluate, LazyExitReturnsTheBlendedMaterial) {
    // A queen up, phase 43: (43 * 1010 + 213 * 1020) / 256 with White to move.
    ASSERT_TRUE(setEvalPosition("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_EQ(evaluate(pos, mainWorker().caches, -Infinity, 0), 1018);
    const int full = fullEval();
    EXPECT_NE(full, 1018);
    EXPECT_EQ(evaluate(pos, mainWorker().caches, full - 300, full + 300), full);  // inside 400 of the material: no exit
    ASSERT_TRUE(setEvalPosition("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
    EXPECT_EQ(evaluate(pos, mainWorker().caches, -Infinity, 0), 981);

    // Opposite bishops: the lazy value is the unscaled 100; one short of the margin the
    // full, halved score comes back.
    ASSERT_TRUE(setEvalPosition("4k3/pp6/3b4/8/8/3B4/PP5P/4K3 w - - 0 1"));
    ASSERT_EQ(probeMaterial(pos, mainWorker().caches).flags, EVAL_LAZY + EVAL_SCALED + EVAL_BISHOP_ENDING);
    EXPECT_EQ(evaluate(pos, mainWorker().caches, -Infinity, -300), 100);
    EXPECT_EQ(evaluate(pos, mainWorker().caches, -Infinity, -299), 48);
    EXPECT_EQ(evaluate(pos, mainWorker().caches, 500, Infinity), 100);
    EXPECT_EQ(evaluate(pos, mainWorker().caches, 499, Infinity), 48);

    // Without the flag (scaled material) there is no lazy exit at all.
    ASSERT_TRUE(setEvalPosition("1n2k3/8/8/8/8/8/8/2B1KB2 w - - 0 1"));
    EXPECT_EQ(evaluate(pos, mainWorker().caches, -Infinity, -5000), 205);
}

// The shelter term takes the mean of the king's own shelter and the best castling square
// still allowed. Without d- and e-pawns the king on e1 has N = 108, g1 and b1 have 11:
// with a castling right the penalty is (108 + 11) / 2 = 59, without one 108.
TEST(Evaluate, CastlingRightsLowerTheShelterPenalty) {
    const std::string board = "rnbqkbnr/pppppppp/8/8/8/8/PPP2PPP/RNBQKBNR w ";
    auto scoreWith = [&](const char* rights) {
        EXPECT_TRUE(setEvalPosition((board + rights + " - 0 1").c_str()));
        return fullEval();
    };
    const int both = scoreWith("KQkq");
    EXPECT_EQ(scoreWith("Kkq"), both);
    EXPECT_EQ(scoreWith("Qkq"), both);
    EXPECT_EQ(both - scoreWith("kq"), 49);
    const std::string blackBoard = "rnbqkbnr/ppp2ppp/8/8/8/8/PPPPPPPP/RNBQKBNR b ";
    EXPECT_TRUE(setEvalPosition((blackBoard + "KQkq - 0 1").c_str()));
    const int blackBoth = fullEval();
    EXPECT_TRUE(setEvalPosition((blackBoard + "KQ - 0 1").c_str()));
    EXPECT_EQ(fullEval() - blackBoth, 49);
}

TEST(Evaluate, LeavesThePositionUnchanged) {
    ASSERT_TRUE(setEvalPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    BoardSnapshot before;
    takeSnapshot(before);
    const HashKey key = positionKey(pos);
    fullEval();
    BoardSnapshot after;
    takeSnapshot(after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(positionKey(pos), key);
}

// ---- Colour symmetry ----

// White's one-pawn rule lowers Black's counts before Black's rules run; the mirrored
// position does not get that treatment, so its scale factors differ.
bool whiteOnePawnRuleApplies(const PieceList& white, const PieceList& black) {
    return white.list[Pawn].count == 1 &&
           (black.list[Knight].count + black.list[Bishop].count > 0 || black.list[Rook].count > 0);
}

struct SymmetryTally {
    long positions = 0;
    long exceptions = 0;
};

void checkMirror(SymmetryTally& tally) {
    BoardSnapshot snap;
    takeSnapshot(snap);
    const int score = fullEval();
    const MaterialEntry original = probeMaterial(pos, mainWorker().caches);
    const bool lowered = whiteOnePawnRuleApplies(listOf(pos, White), listOf(pos, Black)) ||
                         whiteOnePawnRuleApplies(listOf(pos, Black), listOf(pos, White));
    setMirrored(snap);
    const int mirrored = fullEval();
    ++tally.positions;
    if (mirrored != -score) {
        ++tally.exceptions;
        // The scores below are computed afresh with changed scale factors: nothing cached may answer.
        clearEvalCaches(mainWorker().caches);
        probeMaterial(pos, mainWorker().caches);
        MaterialEntry& slot = mainWorker().caches.material[keyLow(pos.materialKey) & MaterialCacheMask];
        EXPECT_TRUE(lowered) << "score " << score << " mirrored " << mirrored;
        EXPECT_FALSE(slot.whiteScale == original.blackScale && slot.blackScale == original.whiteScale)
            << "symmetric scales, score " << score << " mirrored " << mirrored;
        // Given the scale factors of the original, the mirror scores exactly the negation.
        slot.whiteScale = original.blackScale;
        slot.blackScale = original.whiteScale;
        slot.flags = original.flags;
        EXPECT_EQ(fullEval(), -score);
        clearEvalCaches(mainWorker().caches);
    }
    restoreSnapshot(snap);
}

template <Colour Us>
void walkMirrors(int depth, SymmetryTally& tally) {
    constexpr Colour Them = opposite(Us);
    checkMirror(tally);
    if (depth == 0 || ::testing::Test::HasFailure()) return;
    Move list[MaxMoves];
    const int n = generateMoves<Us>(pos, list);
    for (int i = 0; i < n; ++i) {
        UndoRecord undo;
        makeMove<Us>(pos, undo, list[i]);
        if (!attackedBy<Them>(pos, listOf(pos, Us).king)) walkMirrors<Them>(depth - 1, tally);
        unmakeMove<Us>(pos, undo, list[i]);
    }
}

void walkFrom(const std::string& fen, int depth, SymmetryTally& tally) {
    ASSERT_TRUE(setEvalPosition(fen.c_str())) << fen;
    // A position whose side not to move stands in check is not one a game can reach.
    const Colour mover = pos.turn == White ? White : Black;
    const Colour other = opposite(mover);
    ASSERT_EQ(mover == White ? attackedBy<White>(pos, listOf(pos, other).king)
                             : attackedBy<Black>(pos, listOf(pos, other).king),
              0)
        << fen;
    if (mover == White)
        walkMirrors<White>(depth, tally);
    else
        walkMirrors<Black>(depth, tally);
}

TEST(Evaluate, MirroredPerftPositionsScoreTheNegation) {
    ensureEval();
    SymmetryTally tally;
    for (const PerftCase& c : loadPerftCases()) {
        walkFrom(c.fen, 3, tally);
        if (HasFailure()) FAIL() << c.fen;
    }
    EXPECT_GT(tally.positions, 1000000);
}

// Positions from games, several of them endings of one pawn against a minor or a rook.
const char* const gamePositions[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 4 5",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1P3PPP/R2Q1RK1 w - - 1 13",
    "r4rk1/1b2qppp/p2ppn2/1p6/3BP3/2NB4/PPP2PPP/R2Q1RK1 w - - 0 14",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 12",
    "3rr1k1/pp3pp1/1qn2n1p/8/3p4/PP1Q1N1P/1B3PP1/R3R1K1 w - - 0 21",
    "r3k2r/ppp2ppp/2n1bn2/3qp3/8/2NP1N2/PPP1BPPP/R2QK2R w KQkq - 0 9",
    "4r1k1/pp3ppp/8/3n4/8/1B6/PP3PPP/4R1K1 w - - 0 25",
    "5rk1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 30",
    "8/5pk1/6p1/p6p/P1r4P/6P1/5PK1/3R4 w - - 0 40",
    "6k1/5p2/6p1/8/8/6P1/5PB1/6K1 b - - 0 45",
    "8/1p3kp1/p6p/P7/1P3K2/7P/6P1/8 b - - 0 38",
    "8/8/4k3/8/2p5/2P5/4K3/8 w - - 0 50",
    "8/8/3k4/8/3KP3/8/8/8 w - - 0 1",
    "8/8/8/3k4/8/3K4/4P3/5r2 w - - 0 60",
    "8/5k2/8/8/3n4/8/2KP4/8 w - - 0 55",
    "8/8/1k6/8/1P6/1K6/8/3b4 w - - 0 70",
    "8/3k4/8/3p4/8/3B4/3K4/8 b - - 0 60",
    "8/8/8/8/1k6/8/1P3r2/1K6 b - - 0 66",
};

TEST(Evaluate, MirroredGamePositionsScoreTheNegation) {
    ensureEval();
    SymmetryTally tally;
    for (const char* fen : gamePositions) {
        walkFrom(fen, 3, tally);
        if (HasFailure()) FAIL() << fen;
    }
    // The endings of one pawn against a piece do meet the scale asymmetry.
    EXPECT_GT(tally.exceptions, 0);
}

// The asymmetry itself: a White pawn against a Black rook scales (8, 2); the mirror, a Black
// pawn against a White rook, scales (16, 8) instead of (2, 8).
TEST(Evaluate, OnePawnAgainstRookIsTheNamedAsymmetry) {
    ASSERT_TRUE(setEvalPosition("8/8/8/3k4/8/3K4/4P3/5r2 w - - 0 60"));
    EXPECT_EQ(probeMaterial(pos, mainWorker().caches).whiteScale, 8);
    EXPECT_EQ(probeMaterial(pos, mainWorker().caches).blackScale, 2);
    BoardSnapshot snap;
    takeSnapshot(snap);
    setMirrored(snap);
    EXPECT_EQ(probeMaterial(pos, mainWorker().caches).whiteScale, 16);
    EXPECT_EQ(probeMaterial(pos, mainWorker().caches).blackScale, 8);
}

}  // namespace
