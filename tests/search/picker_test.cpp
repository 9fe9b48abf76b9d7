// The staged move picker: the exact order of its stages, completeness with hash move and
// killers over the reference trees, its legality test, capture ordering and the sort.
#include <gtest/gtest.h>

#include <cstring>

#include "board/tactics_util.h"
#include "search/history.h"
#include "search/picker.h"
#include "search/search_env.h"

namespace {

using tactics::findMove;
using tactics::moveName;
using tactics::split;

// Every move the picker hands out for the side to move, in order.
std::vector<Move> pickAll(Move hashMove, int ply, std::vector<int>* ratios = nullptr) {
    const int inCheck = tactics::sideInCheck();
    return tactics::forTurn([&]<Colour Us>() {
        MovePicker picker;
        Move moves[MaxMoves];
        int scores[MaxMoves + 1];
        Move bad[MaxMoves];
        std::vector<Move> out;
        initMovePicker<Us>(mainWorker(), hashMove, ply, picker, inCheck, moves, scores);
        while (Move m = nextMove<Us>(mainWorker(), moves, picker, scores, bad)) {
            out.push_back(m);
            if (ratios) ratios->push_back(picker.historyRatio);
            if (out.size() > 600) break;  // a picker that never ends fails below
        }
        return out;
    });
}

std::vector<std::string> names(const std::vector<Move>& moves) {
    return tactics::moveNames(moves.data(), static_cast<int>(moves.size()));
}

void setHistory(const char* move, int score) {
    Move m = findMove(move);
    ASSERT_NE(m, NoMove) << move;
    mainWorker().history.score[pieceIndex[pos.board[moveFrom(m)]]][square64[moveTo(m)]] = score;
}

// Captures e4xd5 (good), Nc3xd5 and Qd1xd5 (bad: d5 is defended by e6), the quiet queen
// promotion b8 (good: nothing attacks b8) and three under-promotions.
constexpr const char* StageFen = "7k/1P6/4p3/3p4/4P3/2N5/7P/3Q2K1 w - - 0 1";

TEST(Picker, StagesComeInOrder) {
    ASSERT_TRUE(setSearchPosition(StageFen));
    mainWorker().history.killer1[3] = findMove("d1d3");
    mainWorker().history.killer2[3] = findMove("c3e2");
    setHistory("c3b5", 50);
    setHistory("g1f1", 20);
    const Move hash = findMove("h2h3");
    const std::string expected =
        // hash move, good captures by capture order value, the two killers
        "h2h3 e4d5 b7b8q d1d3 c3e2 "
        // quiet moves: by history, then in generation order (hash move and killers skipped)
        "c3b5 g1f1 g1h1 g1f2 g1g2 d1c1 d1b1 d1a1 d1e1 d1f1 d1c2 d1b3 d1a4 d1d2 d1d4 d1e2 d1f3 d1g4 d1h5 "
        "c3b1 c3a2 c3a4 h2h4 e4e5 "
        // bad captures in the order they were deferred: under-promotions last of all
        "c3d5 d1d5 b7b8r b7b8b b7b8n";
    EXPECT_EQ(names(pickAll(hash, 3)), split(expected));
    clearHistory(mainWorker().history);
}

TEST(Picker, HistoryRatioOnlyForQuietMoves) {
    ASSERT_TRUE(setSearchPosition(StageFen));
    Move b5 = findMove("c3b5");
    const int piece = pieceIndex[pos.board[moveFrom(b5)]], to = square64[moveTo(b5)];
    mainWorker().history.tries[piece][to] = 4;
    mainWorker().history.cutoffs[piece][to] = 1;
    mainWorker().history.killer1[0] = b5;  // as a killer it is not a quiet-stage move
    std::vector<int> ratios;
    std::vector<Move> moves = pickAll(NoMove, 0, &ratios);
    ASSERT_EQ(moves.size(), ratios.size());
    for (size_t i = 0; i < moves.size(); i++) EXPECT_EQ(ratios[i], 16384) << moveName(moves[i]);
    mainWorker().history.killer1[0] = NoMove;
    ratios.clear();
    moves = pickAll(NoMove, 0, &ratios);
    for (size_t i = 0; i < moves.size(); i++) EXPECT_EQ(ratios[i], moves[i] == b5 ? 4096 : 16384) << moveName(moves[i]);
    clearHistory(mainWorker().history);
}

TEST(Picker, StoredMovesThatDoNotFitAreSkippedSilently) {
    // The e2 knight is pinned by the rook on e8; a1a2 does not exist here.
    ASSERT_TRUE(setSearchPosition("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1"));
    const std::vector<Move> legal = tactics::legalMoves();
    const Move pinned = makeMoveWord(C3, E2, Knight);
    const Move invalid = makeMoveWord(A2, A1, Rook);
    const Move notMoves[] = {pinned, invalid, makeMoveWord(G1, E2, Knight)};
    for (Move hash : notMoves) {
        for (Move k1 : notMoves) {
            mainWorker().history.killer1[1] = k1;
            mainWorker().history.killer2[1] = hash;
            std::vector<Move> picked = pickAll(hash, 1);
            EXPECT_TRUE(tactics::sameSet(picked, legal)) << moveName(hash) << " " << moveName(k1);
            EXPECT_FALSE(tactics::hasDuplicates(picked));
        }
    }
    clearHistory(mainWorker().history);
}

TEST(Picker, KillerEqualToTheHashMoveComesOnce) {
    ASSERT_TRUE(setSearchPosition(StageFen));
    const Move hash = findMove("d1d3");
    mainWorker().history.killer1[2] = hash;
    mainWorker().history.killer2[2] = hash;
    std::vector<Move> picked = pickAll(hash, 2);
    EXPECT_EQ(std::count(picked.begin(), picked.end(), hash), 1);
    EXPECT_EQ(picked.front(), hash);
    EXPECT_TRUE(tactics::sameSet(picked, tactics::legalMoves()));
    clearHistory(mainWorker().history);
}

TEST(Picker, NoKillersBeyondTheTables) {
    ASSERT_TRUE(setSearchPosition(StageFen));
    std::vector<Move> picked = pickAll(NoMove, MaxKillerPly + 5);
    EXPECT_TRUE(tactics::sameSet(picked, tactics::legalMoves()));
}

TEST(Picker, SingleEvasionIsReportedAndNotScored) {
    // Only Rc5-c1 meets the rook's check.
    for (const char* fen : {"8/8/6k1/2R5/8/8/PP6/K6r w - - 0 1", "k6R/pp6/8/8/2r5/6K1/8/8 b - - 0 1"}) {
        ASSERT_TRUE(setSearchPosition(fen));
        MovePicker picker;
        Move moves[MaxMoves];
        int scores[MaxMoves + 1];
        for (int& s : scores) s = 4242;
        int single = tactics::forTurn(
            [&]<Colour Us>() { return initMovePicker<Us>(mainWorker(), NoMove, 0, picker, 1, moves, scores); });
        EXPECT_EQ(single, 1) << fen;
        EXPECT_EQ(picker.count, 1) << fen;
        for (int s : scores) ASSERT_EQ(s, 4242);
        EXPECT_EQ(names(pickAll(NoMove, 0)).size(), 1u);
    }
    // Checkmate: no evasion at all.
    ASSERT_TRUE(setSearchPosition("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"));
    MovePicker picker;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    EXPECT_EQ(initMovePicker<Black>(mainWorker(), NoMove, 0, picker, 1, moves, scores), 1);
    Move bad[MaxMoves];
    EXPECT_EQ(nextMove<Black>(mainWorker(), moves, picker, scores, bad), NoMove);
}

TEST(Picker, EvasionsAreOrderedByScore) {
    // Bishop check: king moves e2 f2 d4 e4, Nxg5 (good capture), interpositions f4 by three men.
    ASSERT_TRUE(setSearchPosition("k7/8/8/6b1/8/3NKP1N/8/8 w - - 0 1"));
    mainWorker().history.killer1[4] = findMove("d3f4");
    mainWorker().history.killer2[4] = findMove("e3e4");
    setHistory("e3d4", 100);
    MovePicker picker;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    EXPECT_EQ(initMovePicker<White>(mainWorker(), findMove("f3f4"), 4, picker, 1, moves, scores), 0);
    EXPECT_EQ(names(std::vector<Move>(moves, moves + picker.count)),
              split("f3f4 h3g5 d3f4 e3e4 e3d4 e3e2 e3f2 h3f4"));
    EXPECT_EQ(scores[0], 32766);
    EXPECT_EQ(scores[1], 16 + 4000);
    EXPECT_EQ(scores[2], 4);
    EXPECT_EQ(scores[3], 3);
    EXPECT_EQ(scores[4], 100 - 24000);
    clearHistory(mainWorker().history);
}

TEST(Picker, BadCaptureEvasionScoresBelowQuietOnes) {
    // The queen can take the checking knight on d3, which the pawn on c4 defends.
    ASSERT_TRUE(setSearchPosition("k7/8/8/8/2p5/3n4/8/3QK3 w - - 0 1"));
    MovePicker picker;
    Move moves[MaxMoves];
    int scores[MaxMoves + 1];
    ASSERT_EQ(initMovePicker<White>(mainWorker(), NoMove, 0, picker, 1, moves, scores), 0);
    ASSERT_GE(picker.count, 2);
    EXPECT_EQ(moveName(moves[picker.count - 1]), "d1d3");
    EXPECT_EQ(scores[picker.count - 1], 6 * 1 - 4 + 5 - 28000);
}

// Completeness: with hash moves and killers from the position itself, from its pseudo-legal
// but illegal moves and from other positions, every legal move comes out exactly once.
TEST(Picker, EveryLegalMoveOnceInTheReferenceTrees) {
    prepareEngine();
    clearHistory(mainWorker().history);
    long nodes = 0;
    // Stored moves of earlier positions, per side to move: a Move word carries no colour, and
    // the search stores killers and hash moves only for the side that played them.
    std::vector<Move> foreignBySide[2];
    auto visit = [&]() {
        nodes++;
        std::vector<Move>& foreign = foreignBySide[colourIndex(static_cast<Colour>(pos.turn))];
        const std::vector<Move> legal = tactics::legalMoves();
        const std::vector<Move> pseudo = tactics::pseudoMoves();
        const int ply = static_cast<int>(nodes % 8);
        Move hash = NoMove;
        switch (nodes % 4) {
        case 0: hash = legal.empty() ? NoMove : legal[legal.size() / 2]; break;
        case 1: hash = pseudo.empty() ? NoMove : pseudo.back(); break;
        case 2: hash = foreign.empty() ? NoMove : foreign[nodes % foreign.size()]; break;
        default: break;
        }
        // Killers are quiet moves and never equal to each other; one of them may be the hash move.
        std::vector<Move> quiet;
        for (Move m : legal)
            if (moveIsQuiet(m)) quiet.push_back(m);
        mainWorker().history.killer1[ply] = nodes % 5 == 0 ? hash : quiet.empty() ? NoMove : quiet[nodes % quiet.size()];
        mainWorker().history.killer2[ply] = foreign.empty() ? NoMove : foreign[(nodes * 7) % foreign.size()];
        if (!moveIsQuiet(mainWorker().history.killer1[ply])) mainWorker().history.killer1[ply] = NoMove;
        if (mainWorker().history.killer2[ply] == mainWorker().history.killer1[ply]) mainWorker().history.killer2[ply] = NoMove;
        std::vector<Move> picked = pickAll(hash, ply);
        ASSERT_FALSE(tactics::hasDuplicates(picked)) << tactics::positionText();
        if (tactics::sideInCheck()) {
            // Evasions: the one admitted en-passant fault aside, exactly the legal moves.
            for (Move m : legal) ASSERT_NE(std::find(picked.begin(), picked.end(), m), picked.end());
            for (Move m : picked) {
                if (std::find(legal.begin(), legal.end(), m) == legal.end()) {
                    ASSERT_TRUE(moveSpecial(m)) << moveName(m);
                }
            }
        } else {
            ASSERT_TRUE(tactics::sameSet(picked, legal))
                << tactics::positionText() << " " << tactics::setDifference(picked, legal);
        }
        if (!pseudo.empty() && nodes % 3 == 0 && foreign.size() < 64) {
            Move m = pseudo[nodes % pseudo.size()];
            if (moveIsQuiet(m)) foreign.push_back(m);
        }
    };
    // Some history so the quiet stage really sorts.
    for (int p = 0; p < 12; p++)
        for (int s = 0; s < 64; s++) mainWorker().history.score[p][s] = (p * 131 + s * 17) % 97;
    tactics::visitReferenceTrees(2, visit);
    EXPECT_GT(nodes, 40000);
    clearHistory(mainWorker().history);
}

TEST(Picker, LegalityTestAgreesWithMakeOutsideCheck) {
    prepareEngine();
    long judged = 0, illegal = 0;
    auto visit = [&]() {
        if (tactics::sideInCheck()) return;  // the picker's stages run only outside check
        for (Move m : tactics::pseudoMoves()) {
            const int legal = tactics::forTurn([&]<Colour Us>() { return isLegalMove<Us>(pos, m); });
            const bool exposed = tactics::outcomeOf(m).leavesKingAttacked;
            ASSERT_EQ(legal != 0, !exposed) << tactics::positionText() << " " << moveName(m);
            judged++;
            illegal += exposed;
        }
    };
    tactics::visitReferenceTrees(3, visit);
    EXPECT_GT(judged, 50000000);
    EXPECT_GT(illegal, 100000);
}

TEST(Picker, CaptureOrderValues) {
    struct Case {
        Move move;
        int value;
    };
    const Case cases[] = {
        {makeMoveWord(D5, E4, Pawn, pieceCode(Black, Knight)), 11},
        {makeMoveWord(D5, E4, Pawn, pieceCode(Black, Queen)), 29},
        {makeMoveWord(D5, E4, King, pieceCode(Black, Pawn)), 0},
        {makeMoveWord(E8, E7, Pawn, 0, Queen), -1},
        {makeMoveWord(E8, E7, Pawn, 0, Knight), -4},
        {makeMoveWord(E8, E7, Pawn, 0, Rook), -2},
        {makeMoveWord(D8, E7, Pawn, pieceCode(Black, Rook), Knight), 23},
        {makeMoveWord(D4, E5, Queen, pieceCode(White, Rook)), 6 * 3 - 4 + 5},
        {makeMoveWord(D6, E5, Pawn, pieceCode(Black, Pawn), 0, 1), 5},
    };
    for (const Case& c : cases) EXPECT_EQ(captureOrderValue(c.move), c.value) << moveName(c.move);
}

TEST(Picker, GoodTacticalMoves) {
    struct Case {
        const char* fen;
        const char* move;
        int good;
    };
    const Case cases[] = {
        // A knight is worth at least a pawn: good whatever the exchange.
        {"4k3/8/2p5/3n4/4P3/8/8/K7 w - - 0 1", "e4d5", 1},
        {"4k3/8/2p5/3b4/8/4N3/8/K7 w - - 0 1", "e3d5", 1},   // NxB, equal values
        {"4k3/8/2p5/3n4/8/8/6B1/K7 w - - 0 1", "g2d5", 1},   // BxN
        {"4k3/8/2p5/3b4/8/8/8/K2R4 w - - 0 1", "d1d5", 0},   // RxB defended by a pawn
        {"4k3/8/8/3b4/8/8/8/K2R4 w - - 0 1", "d1d5", 1},     // RxB undefended
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 1},       // quiet queen promotion, see 0
        {"k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 0},     // quiet queen promotion, see -100
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", 0},       // under-promotion
        {"k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8q", 1},     // capture with promotion
        {"k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8r", 0},     // capture with under-promotion
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setSearchPosition(c.fen)) << c.fen;
        Move m = findMove(c.move);
        ASSERT_NE(m, NoMove) << c.fen << " " << c.move;
        EXPECT_EQ(isGoodTactical<White>(pos, m), c.good) << c.fen << " " << c.move;
        std::string mirrored = tactics::mirrorFen(c.fen);
        ASSERT_TRUE(setSearchPosition(mirrored.c_str()));
        Move mm = findMove(tactics::mirrorMoveText(c.move));
        ASSERT_NE(mm, NoMove) << mirrored;
        EXPECT_EQ(isGoodTactical<Black>(pos, mm), c.good) << mirrored << " " << c.move;
    }
}

TEST(Picker, SortIsStableAndDescending) {
    Move moves[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    int scores[9] = {5, 9, 5, -3, 9, 0, 5, 0, 1234};
    sortMoves(7, moves, scores);
    const Move order[7] = {2, 5, 1, 3, 7, 6, 4};
    const int sorted[7] = {9, 9, 5, 5, 5, 0, -3};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(moves[i], order[i]) << i;
        EXPECT_EQ(scores[i], sorted[i]) << i;
    }
    EXPECT_EQ(scores[7], -32767);  // the sentinel
    EXPECT_EQ(scores[8], 1234);    // nothing written beyond it

    Move one[1] = {42};
    int oneScore[2] = {7, 7};
    sortMoves(1, one, oneScore);
    EXPECT_EQ(one[0], 42);
    EXPECT_EQ(oneScore[1], -32767);
    int none[1] = {7};
    sortMoves(0, one, none);
    EXPECT_EQ(none[0], -32767);
}

}  // namespace
