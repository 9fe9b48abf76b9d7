// Weakened play and the WDL lines: the options through the real binary, the choice and the
// model directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/types.h"
#include "search/strength.h"
#include "support/engine_process.h"

namespace {

constexpr const char* Middlegame = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The word after key in line, or "" when there is none.
std::string valueOf(const std::string& line, const std::string& key) {
    const auto w = words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key) return w[i + 1];
    return "";
}

// An engine past "uci", with the settings sent.
void start(EngineProcess& engine, const std::vector<std::string>& settings) {
    ASSERT_TRUE(startEngine(engine));
    sendLine(engine, "uci");
    bool found = false;
    waitFor(engine, "uciok", 5000, &found);
    ASSERT_TRUE(found);
    for (const std::string& s : settings) sendLine(engine, s);
}

Lines searchLines(EngineProcess& engine, const std::vector<std::string>& commands, int timeoutMs = 20000) {
    for (const std::string& c : commands) sendLine(engine, c);
    bool found = false;
    Lines lines = waitFor(engine, "bestmove", timeoutMs, &found);
    EXPECT_TRUE(found);
    return lines;
}

// The closing info line's nodes and score and the bestmove of one search from a fresh engine.
std::string searchOutcome(const std::vector<std::string>& settings, const std::string& go) {
    EngineProcess engine;
    start(engine, settings);
    const Lines lines = searchLines(engine, {"ucinewgame", Middlegame, go});
    if (lines.size() < 2) return "";
    const std::string& last = lines[lines.size() - 2];
    return valueOf(last, "nodes") + " " + valueOf(last, "score") + " " + valueOf(last, "cp") + " " + lines.back();
}

TEST(Strength, OptionsAreAnnounced) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine));
    sendLine(engine, "uci");
    const Lines lines = waitFor(engine, "uciok", 5000);
    Lines expected = {"option name UCI_LimitStrength type check default false",
                      "option name Skill Level type spin default 20 min 0 max 20",
                      "option name Strength Seed type spin default 0 min 0 max 1000000000",
                      "option name UCI_ShowWDL type check default false",
                      "option name UCI_Elo type spin default 1350 min 600 max 2125"};
    for (const std::string& option : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), option), lines.end()) << option;
}

TEST(Strength, FullStrengthSettingsSearchAsTheDefaults) {
    // Each of these leaves the search as it is: node counts, scores and moves the same.
    const std::string plain = searchOutcome({}, "go depth 9");
    ASSERT_FALSE(plain.empty());
    const std::vector<std::vector<std::string>> same = {
        {"setoption name Skill Level value 20"},
        {"setoption name UCI_LimitStrength value false", "setoption name UCI_Elo value 1500"},
        {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value " + std::to_string(TopElo)},
        {"setoption name Strength Seed value 77", "setoption name UCI_ShowWDL value true"},
    };
    for (const auto& settings : same) EXPECT_EQ(searchOutcome(settings, "go depth 9"), plain) << settings[0];
    // A weakened search is not the full one.
    EXPECT_NE(searchOutcome({"setoption name Skill Level value 5"}, "go depth 9"), plain);
}

TEST(Strength, FixedSeedRepeatsTheWeakenedMove) {
    const std::string seed = "setoption name Strength Seed value 12345";
    struct Case {
        std::vector<std::string> settings;
    } cases[] = {
        {{seed, "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1350"}},
        {{seed, "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1800"}},
        {{seed, "setoption name Skill Level value 3"}},
        {{seed, "setoption name Skill Level value 15", "setoption name Threads value 4"}},
    };
    for (const Case& c : cases) {
        const std::string first = searchOutcome(c.settings, "go nodes 200000");
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(searchOutcome(c.settings, "go nodes 200000"), first) << c.settings[2];
    }
}

TEST(Strength, SeedsChangeTheChoices) {
    // Over a few positions and seeds the lowest level does not always pick the same moves.
    const char* positions[] = {"position startpos", Middlegame,
                               "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"};
    std::string seen[2];
    for (int s = 0; s < 2; ++s) {
        EngineProcess engine;
        start(engine, {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1350",
                       "setoption name Strength Seed value " + std::to_string(s + 1)});
        for (const char* p : positions) seen[s] += searchLines(engine, {p, "go nodes 100000"}).back() + ";";
    }
    EXPECT_NE(seen[0], seen[1]);
}

TEST(Strength, MatesInOneAndHangingQueensAreTaken) {
    // From the bottom up every level mates in one, and from 1000 up takes a queen given away,
    // whatever the draw: over fixed positions with a fixed seed.
    // Twenty mates in one, from the engine's own games.
    const char* mates[] = {
        "r2r2k1/ppbb3p/6pP/2pp1pN1/1n3P2/3Pq2R/PP1NP1P1/R2QKB2 b - - 0 1",
        "r1k1b3/pp2Q3/n2P2r1/2q1n1pp/2B5/1PN5/P1P2PPP/R1B1R1K1 w - - 0 1",
        "1rb3nr/ppQ2ppp/2n2N2/8/P2kP3/1P1N4/2PP2PP/R1B2K1R w - - 0 1",
        "r1bq3r/p1p1B1pp/5p1n/3p4/3P1P2/6Pk/PPP1Q2P/R4RK1 w - - 0 1",
        "r6r/pp3ppp/n1p1b3/1Nb1k1B1/2P5/8/P2QPPPP/4KB1R w - - 0 1",
        "4rb2/pp1Qp3/nk6/q1pQ3p/3P4/2PB3P/PP3P2/RNB1R1K1 w - - 0 1",
        "3rk2r/p1p2ppp/1pPp4/8/4P2P/2Q2PP1/PP2q3/R1B2bK1 b - - 0 1",
        "1rbr1k2/pp6/4p1Q1/2pnNpN1/1q6/3B4/PP3PPP/R4RK1 w - - 0 1",
        "3rk2r/p3np1p/1pb4q/4P1p1/1P4P1/7P/PKPRBP2/3R4 w - - 0 1",
        "4rk2/rpp1b2Q/p1n2p2/3p4/3P2R1/2P2N2/PP2PP1P/R3K3 w - - 0 1",
        "5rk1/pp3p1p/n1prpQ2/3pP2N/3P4/6P1/2P3PP/1R3RK1 w - - 0 1",
        "4r1k1/6p1/2pP2r1/1p1p4/p2P3B/P1N2qNb/1P3P1P/2RQ2K1 b - - 0 1",
        "7r/1pQ1Pk2/3p1n2/1Np5/2P2Pr1/PP4Pp/4R1bP/1R4K1 w - - 0 1",
        "5b2/1Q2p1k1/3p1p2/2pP2p1/1nP1P2r/2Nn4/PP6/R2KBq2 b - - 0 1",
        "r5k1/1pp2pp1/1n5p/pKPb4/8/4q1P1/PPP4P/Rn5R b - - 0 1",
        "6k1/1Qp2pp1/1Pp4p/8/1brqb3/6PB/PP1RP2P/4KR2 b - - 0 1",
        "2r5/1p2PQ2/1p1P2pk/1np1N2p/r1B4P/P1P5/2P2KP1/R7 w - - 0 1",
        "2r5/1p3pb1/5p2/r4p1p/1pP1kP2/1P2P2N/P2R2PP/4R1K1 w - - 0 1",
        "5rk1/p2r3p/4p1p1/1p4p1/1npPB1P1/2R1P2q/7B/1N5K b - - 0 1",
        "2r2Q2/ppk2p1p/4RP2/8/1P1p1N2/5qP1/P4P1P/R5K1 w - - 0 1",
    };
    // Twenty queens en prise for nothing, and the square each stands on.
    const std::pair<const char*, const char*> queens[] = {
        {"r1bqkbnr/pp1p3p/4ppp1/2p5/2BQP3/2N5/PPPP1PPP/R1B1K1NR b - - 0 1", "d4"},
        {"r1bk2nr/ppp2ppp/5q2/3N3Q/2BnPp2/5N2/PPPP1bPP/R1B2K1R w - - 0 1", "f6"},
        {"r1b1kbnr/ppp1pppp/8/1N2q3/3Q4/8/PPP1BPPP/R1B1K1NR b - - 0 1", "d4"},
        {"2kr1b1r/pp2pQ1p/1np2n2/3q2p1/3P4/2B2P2/PP2P1PP/RN2KB1R w - - 0 1", "d5"},
        {"r3kq1R/p1pp4/bp2p2p/3n1p2/3P1P2/1Q2PN2/PPPN1P1P/2K5 w - - 0 1", "f8"},
        {"r3kb1r/1p1n1ppp/P3p3/8/Qq1p3P/3P4/PP2PPP1/2R1KB1R w - - 0 1", "b4"},
        {"r2N3r/pp1nkppp/2p5/3n4/3P1Q2/5K2/PP4PP/R1B1b1NR b - - 0 1", "f4"},
        {"r1b2r1k/pppp1Bp1/6q1/2b5/Q3P1np/4B3/PP4PP/R4R1K w - - 0 1", "g6"},
        {"2r1kb1r/pp1qpp1p/1n6/1B1p4/3P2R1/NQ2P3/PP3P1P/R3K3 w - - 0 1", "d7"},
        {"6k1/1p1brn1p/1q3pp1/Q1bp4/4p3/PP2P2P/4BPPN/R3R1K1 b - - 0 1", "a5"},
        {"r3k3/2p3q1/ppn1p2p/8/P1NPp1P1/1PP1P1b1/1B1K1Q2/R6R b - - 0 1", "f2"},
        {"r1b2r2/pp3ppk/2pqp3/8/Q4P2/1NP1b3/PP4PP/3RK2R w - - 0 1", "d6"},
        {"7k/r1pq1p2/1p1p1Np1/p5p1/P2P4/3P4/1P3PPP/4R1K1 w - - 0 1", "d7"},
        {"4kb1r/2nppppp/p1n5/8/8/1b3N2/1q1QPPPP/3RKB1R b - - 0 1", "d2"},
        {"r3k2r/p4p2/5np1/2pp2q1/b4Q1b/P5B1/1P2PPP1/2R1KB1R b - - 0 1", "f4"},
        {"1q2kQ2/1p3p2/1pn1pnp1/3p4/3P1B1r/2P1PP2/PP1N2K1/R3R3 b - - 0 1", "f8"},
        {"5rk1/2q1bppp/2r5/3Pp1Q1/2p5/1P2BP2/P5PP/R3KB1R b - - 0 1", "g5"},
        {"r1q1k1r1/pp2ppb1/7p/2n1P2Q/1P6/2N3pB/P1P4P/2KR4 w - - 0 1", "c8"},
        {"4k2r/pr5p/2p1Qqp1/3p4/1n1N1P2/2NP2P1/PP5P/R1B2K2 b - - 0 1", "e6"},
        {"r7/pp2k2p/4pp2/3pnq2/1P1P2r1/P3K3/2P3PP/1R1Q1R2 w - - 0 1", "f5"},
    };
    for (int elo : {MinElo, 1000}) {
        EngineProcess engine;
        const std::string level = "setoption name UCI_Elo value " + std::to_string(elo);
        start(engine, {"setoption name UCI_LimitStrength value true", level, "setoption name Strength Seed value 24"});
        for (const char* fen : mates) {
            const std::string position = std::string("position fen ") + fen;
            const std::string move = valueOf(searchLines(engine, {position, "go nodes 1000000"}).back(), "bestmove");
            // The side to move after it has no move and is in check.
            const Lines after = searchLines(engine, {position + " moves " + move, "go depth 1"});
            ASSERT_GE(after.size(), 2u);
            EXPECT_NE(after[after.size() - 2].find("score mate 0"), std::string::npos)
                << elo << " " << fen << " " << move;
        }
        if (elo < 1000) continue;
        for (const auto& [fen, square] : queens) {
            const Lines lines = searchLines(engine, {std::string("position fen ") + fen, "go nodes 1000000"});
            const std::string move = valueOf(lines.back(), "bestmove");
            EXPECT_EQ(move.substr(2, 2), square) << elo << " " << fen << " " << move;
        }
    }
}

TEST(Strength, LowestLevelAnswersEveryClockInTime) {
    // Timed: every answer is legal and within the hard time, and none comes at once from a
    // full clock: a beginner's opponent thinks seconds at ten minutes a side, and a movetime or
    // a node count is kept as asked.
    EngineProcess engine;
    const std::string lowest = "setoption name UCI_Elo value " + std::to_string(MinElo);
    start(engine, {"setoption name UCI_LimitStrength value true", lowest});
    struct Go {
        const char* go;
        int atLeast, below;
    } gos[] = {{"go wtime 600000 btime 600000", 1000, 10000},
               {"go movetime 700", 100, 700 + 400},
               {"go nodes 5000", 0, 500}};
    std::string moves;
    auto playFrom = [&](const std::string& position, const std::string& move) {
        moves += " " + move;
        // The move must be one the engine accepts as legal in that position.
        sendLine(engine, position);
        sendLine(engine, "position startpos moves" + moves);
        sendLine(engine, "isready");
        const Lines answer = waitFor(engine, "readyok", 2000);
        for (const std::string& l : answer) EXPECT_EQ(l.find("illegal"), std::string::npos) << l;
    };
    for (int ply = 0; ply < 27; ++ply) {
        const std::string position = "position startpos" + (moves.empty() ? std::string() : " moves" + moves);
        const bool clock = ply >= static_cast<int>(sizeof gos / sizeof gos[0]);
        const Go g = clock ? Go{"go wtime 10000 btime 10000 winc 100 binc 100", 40, 2000} : gos[ply];
        const auto begun = Clock::now();
        const Lines lines = searchLines(engine, {position, g.go}, 20000);
        const int spent = msSince(begun);
        ASSERT_FALSE(lines.empty());
        const std::string move = valueOf(lines.back(), "bestmove");
        ASSERT_EQ(move.size() >= 4, true) << lines.back();
        EXPECT_NE(move, "0000");
        EXPECT_LT(spent, g.below) << g.go << " at ply " << ply;
        EXPECT_GE(spent, g.atLeast) << g.go << " at ply " << ply;
        playFrom(position, move);
    }
}

TEST(Wdl, ShownOnlyWhenAskedAndSumsToAThousand) {
    for (bool show : {false, true}) {
        EngineProcess engine;
        start(engine, {std::string("setoption name UCI_ShowWDL value ") + (show ? "true" : "false"),
                       "setoption name MultiPV value 2"});
        const Lines lines = searchLines(engine, {Middlegame, "go depth 7"});
        int scored = 0;
        for (const std::string& l : lines) {
            if (l.find(" score ") == std::string::npos) continue;
            ++scored;
            const auto w = words(l);
            const auto at = std::find(w.begin(), w.end(), "wdl");
            ASSERT_EQ(at != w.end(), show) << l;
            if (!show) continue;
            ASSERT_LT(at + 3, w.end());
            EXPECT_EQ(std::stoi(at[1]) + std::stoi(at[2]) + std::stoi(at[3]), 1000) << l;
        }
        EXPECT_GT(scored, 3);
    }
}

// Six quiet moves of the start position.
constexpr Move Quiet[] = {makeMoveWord(E4, E2, Pawn), makeMoveWord(D4, D2, Pawn), makeMoveWord(F3, G1, Knight),
                          makeMoveWord(C3, B1, Knight), makeMoveWord(E3, E2, Pawn), makeMoveWord(D3, D2, Pawn)};

TEST(Strength, PicksStayWithinTheAllowedLoss) {
    const int scores[] = {50, 45, 20, -100, -400, -900};
    const Move* quiet = Quiet;
    for (int elo : {MinElo, 1000, ChainElo, 1600, 1900, TopElo - 1}) {
        const StrengthPlan plan = strengthPlan({true, elo, FullSkill, 0});
        ASSERT_TRUE(plan.active);
        uint64_t rng = 99;
        int chosen[6] = {};
        for (int i = 0; i < 4000; ++i) ++chosen[pickLine(plan, quiet, scores, 6, 0, rng)];
        for (int k = 0; k < 6; ++k)
            if (scores[0] - scores[k] > plan.maxLoss) {
                EXPECT_EQ(chosen[k], 0) << elo << " line " << k;
            }
        // The best line is the likeliest, and a close second is sometimes taken.
        for (int k = 1; k < 6; ++k) EXPECT_GE(chosen[0], chosen[k]) << elo;
        EXPECT_GT(chosen[1], 0) << elo;
    }
    // A mate stands.
    const int mating[] = {Infinity - 3, 200, 190};
    uint64_t rng = 5;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(pickLine(strengthPlan({true, MinElo, FullSkill, 0}), quiet, mating, 3, 0, rng), 0);
}

TEST(Strength, TheManJustTakenIsTakenBack) {
    // The last move took on e5: a best line that takes back there always stands, at every
    // level; a best line that takes elsewhere, or the same lines after a quiet move, are drawn.
    const int scores[] = {30, 20, 10, 0};
    const Move back[] = {makeMoveWord(E5, F3, Knight, pieceCode(Black, Pawn)), Quiet[0], Quiet[1], Quiet[2]};
    const Move elsewhere[] = {makeMoveWord(D4, F3, Knight, pieceCode(Black, Pawn)), Quiet[0], Quiet[1], Quiet[2]};
    for (int elo : {MinElo, 1000, ChainElo, 1800}) {
        const StrengthPlan plan = strengthPlan({true, elo, FullSkill, 0});
        uint64_t rng = 7;
        int others[3] = {};
        for (int i = 0; i < 500; ++i) {
            EXPECT_EQ(pickLine(plan, back, scores, 4, E5, rng), 0) << elo;
            others[0] += pickLine(plan, elsewhere, scores, 4, E5, rng) != 0;
            others[1] += pickLine(plan, back, scores, 4, 0, rng) != 0;
            others[2] += pickLine(plan, back, scores, 4, D4, rng) != 0;
        }
        for (int n : others) EXPECT_GT(n, 0) << elo;
    }
}

TEST(Strength, WeakerLevelsSearchLessAndRiskMore) {
    StrengthPlan last = strengthPlan({true, MinElo, FullSkill, 0});
    for (int elo = MinElo + 50; elo < TopElo; elo += 50) {
        const StrengthPlan p = strengthPlan({true, elo, FullSkill, 0});
        EXPECT_GE(p.nodes, last.nodes) << elo;
        EXPECT_LE(p.maxLoss, last.maxLoss) << elo;
        EXPECT_LE(p.temperature, last.temperature) << elo;
        EXPECT_GE(p.maxDepth, last.maxDepth) << elo;
        // Never so wide that a queen the search sees hang could be given.
        EXPECT_LT(p.maxLoss, 600) << elo;
        last = p;
    }
    EXPECT_FALSE(strengthPlan({true, TopElo, FullSkill, 0}).active);
    EXPECT_FALSE(strengthPlan({false, MinElo, FullSkill, 0}).active);
    // The Elo takes precedence over the Skill Level when strength is limited.
    EXPECT_EQ(strengthElo({true, 1500, 0, 0}), 1500);
    EXPECT_EQ(strengthElo({false, 1500, 0, 0}), MinElo);
    // The Skill Level spreads evenly over the whole range, 0 the bottom and 20 full strength.
    EXPECT_EQ(strengthElo({false, 1500, FullSkill, 0}), TopElo);
    for (int skill = 1; skill <= FullSkill; ++skill) {
        const int step = strengthElo({false, 0, skill, 0}) - strengthElo({false, 0, skill - 1, 0});
        EXPECT_NEAR(step, (TopElo - MinElo) / FullSkill, 1) << skill;
    }
}

}  // namespace
