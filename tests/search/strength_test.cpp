// Weakened play and the WDL lines: the options through the real binary, the choice and the
// model directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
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
                      "option name UCI_ShowWDL type check default false"};
    char elo[96];
    std::snprintf(elo, sizeof elo, "option name UCI_Elo type spin default %d min %d max %d", MinElo, MinElo, TopElo);
    expected.push_back(elo);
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

TEST(Strength, LowestLevelAnswersEveryClockInTime) {
    // Timed: every answer is legal and within the hard time, and none comes at once from a
    // full clock.
    EngineProcess engine;
    start(engine, {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1350"});
    std::string moves;
    for (int ply = 0; ply < 24; ++ply) {
        const std::string position = "position startpos" + (moves.empty() ? std::string() : " moves" + moves);
        const auto begun = Clock::now();
        const Lines lines = searchLines(engine, {position, "go wtime 10000 btime 10000 winc 100 binc 100"}, 3000);
        const int spent = msSince(begun);
        ASSERT_FALSE(lines.empty());
        const std::string move = valueOf(lines.back(), "bestmove");
        ASSERT_EQ(move.size() >= 4, true) << lines.back();
        EXPECT_NE(move, "0000");
        EXPECT_LT(spent, 2000) << ply;
        EXPECT_GE(spent, 40) << ply;
        moves += " " + move;
        // The move must be one the engine accepts as legal in that position.
        sendLine(engine, position);
        sendLine(engine, "position startpos moves" + moves);
        sendLine(engine, "isready");
        const Lines answer = waitFor(engine, "readyok", 2000);
        for (const std::string& l : answer) EXPECT_EQ(l.find("illegal"), std::string::npos) << l;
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

TEST(Strength, PicksStayWithinTheAllowedLoss) {
    const int scores[] = {50, 45, 20, -100, -400, -900};
    for (int elo : {MinElo, 1600, 1900, TopElo - 1}) {
        const StrengthPlan plan = strengthPlan({true, elo, FullSkill, 0});
        ASSERT_TRUE(plan.active);
        uint64_t rng = 99;
        int chosen[6] = {};
        for (int i = 0; i < 4000; ++i) ++chosen[pickLine(plan, scores, 6, rng)];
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
    for (int i = 0; i < 100; ++i) EXPECT_EQ(pickLine(strengthPlan({true, MinElo, FullSkill, 0}), mating, 3, rng), 0);
}

TEST(Strength, WeakerLevelsSearchLessAndRiskMore) {
    StrengthPlan last = strengthPlan({true, MinElo, FullSkill, 0});
    for (int elo = MinElo + 50; elo < TopElo; elo += 50) {
        const StrengthPlan p = strengthPlan({true, elo, FullSkill, 0});
        EXPECT_GE(p.nodes, last.nodes) << elo;
        EXPECT_LE(p.maxLoss, last.maxLoss) << elo;
        EXPECT_LE(p.temperature, last.temperature) << elo;
        last = p;
    }
    EXPECT_FALSE(strengthPlan({true, TopElo, FullSkill, 0}).active);
    EXPECT_FALSE(strengthPlan({false, MinElo, FullSkill, 0}).active);
    // The Elo takes precedence over the Skill Level when strength is limited.
    EXPECT_EQ(strengthElo({true, 1500, 0, 0}), 1500);
    EXPECT_EQ(strengthElo({false, 1500, 0, 0}), MinElo);
}

}  // namespace
