// Syzygy tables: the probes and the root ranking against fathom's own answers, and the engine
// with tables loaded, with bad ones, and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "search/search_env.h"
#include "search/tablebase.h"
#include "shell/protocol_helpers.h"

namespace {

const char* const TableDir = "/work/shared/syzygy";

#define NEED_TABLES()                                                                  \
    do {                                                                               \
        if (!tablebasesBuiltIn()) GTEST_SKIP() << "built without Fathom";              \
        if (!std::ifstream(std::string(TableDir) + "/KQvK.rtbw")) GTEST_SKIP() << "no tables"; \
    } while (0)

struct Reference {
    std::string fen, result, wdl;
    std::set<std::string> moves;  // SAN
};

std::vector<Reference> loadReference() {
    std::vector<Reference> cases;
    std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/tablebase_reference.txt");
    for (std::string line; std::getline(in, line);) {
        std::stringstream fields(line);
        Reference r;
        std::string moves;
        std::getline(fields, r.fen, '|');
        std::getline(fields, r.result, '|');
        std::getline(fields, r.wdl, '|');
        std::getline(fields, moves);
        std::stringstream words(moves);
        for (std::string m; words >> m;) r.moves.insert(m);
        cases.push_back(r);
    }
    return cases;
}

// Whether the legal move m of pos is the one the SAN text names: man, destination, promotion
// and whatever the text gives of the start square.
bool sanNames(const Position& p, Move m, std::string san) {
    while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
    int promotion = NoType;
    if (const size_t eq = san.find('='); eq != std::string::npos) {
        promotion = static_cast<int>(std::string(" PNBRQK").find(san[eq + 1]));
        san.resize(eq);
    }
    int type = Pawn;
    size_t at = 0;
    if (const size_t t = std::string(" PNBRQK").find(san[0]); t != std::string::npos && t > 1) {
        type = static_cast<int>(t);
        at = 1;
    }
    const std::string to = san.substr(san.size() - 2);
    char text[6];
    moveText(p, m, text);
    if (moveType(m) != type || movePromotion(m) != promotion || std::string(text + 2, 2) != to) return false;
    for (size_t i = at; i + 2 < san.size(); ++i)
        if (san[i] != 'x' && san[i] != text[0] && san[i] != text[1]) return false;
    return true;
}

int scoreClass(int score) { return score > 0 ? 1 : score < 0 ? -1 : 0; }
int wdlClass(const std::string& wdl) { return wdl == "Win" ? 1 : wdl == "Loss" ? -1 : 0; }

struct TablesLoaded : ::testing::Test {
    void SetUp() override {
        NEED_TABLES();
        prepareEngine();
        const TbLoadResult r = loadTablebases(TableDir);
        ASSERT_EQ(r.code, TbLoadCode::Loaded);
        largest = r.largest;
    }
    void TearDown() override { unloadTablebases(); }
    int largest = 0;
};

// Every reference position: the probe's class, the class of the ranked root and the moves it
// keeps are fathom's; a position without a legal move is one to the engine's generator too.
TEST_F(TablesLoaded, RootRankingAndProbesAgreeWithFathom) {
    const std::vector<Reference> cases = loadReference();
    ASSERT_GE(cases.size(), 5000u);
    int ranked = 0;
    for (const Reference& c : cases) {
        ASSERT_TRUE(setTestPosition(c.fen.c_str())) << c.fen;
        Move moves[MaxMoves];
        const int n = pos.turn == White ? generateRootMoves<White>(pos, moves) : generateRootMoves<Black>(pos, moves);
        if (c.wdl == "none") {
            EXPECT_EQ(n, 0) << c.fen;
            continue;
        }
        ASSERT_TRUE(tablebasePosition(pos, largest)) << c.fen;
        const int wdl = probeWdl(pos);
        EXPECT_EQ(wdl == TbWinning ? 1 : wdl == TbLoss ? -1 : wdl == TbDraw ? 0 : 9, wdlClass(c.wdl)) << c.fen;
        // fathom --test speaks for White.
        const int white = pos.turn == White ? wdlClass(c.wdl) : -wdlClass(c.wdl);
        EXPECT_EQ(c.result, white > 0 ? "1-0" : white < 0 ? "0-1" : "1/2-1/2") << c.fen;
        int score = 1;
        const int kept = rankRootMoves(pos, false, true, moves, n, score);
        ASSERT_GT(kept, 0) << c.fen;
        ++ranked;
        EXPECT_EQ(scoreClass(score), wdlClass(c.wdl)) << c.fen;
        EXPECT_TRUE(score == 0 || isTbScore(score)) << c.fen << " " << score;
        EXPECT_EQ(kept, static_cast<int>(c.moves.size())) << c.fen;
        for (int i = 0; i < kept; ++i) {
            const bool named = std::any_of(c.moves.begin(), c.moves.end(),
                                           [&](const std::string& san) { return sanNames(pos, moves[i], san); });
            char text[6];
            moveText(pos, moves[i], text);
            EXPECT_TRUE(named) << c.fen << " keeps " << text;
        }
    }
    EXPECT_GT(ranked, 5000);
}

// Tablebase scores are distances from the storing node, as mates are: stored at one ply and
// read at another, the same position keeps its distance from the root.
TEST(TablebaseScores, TableKeepsTheirDistanceLikeMates) {
    for (int ply = 0; ply <= MaxPly; ++ply)
        for (int at = 0; at <= MaxPly; at += 7) {
            const int win = TbWin - ply - at;  // probed `at` plies below a node at `ply`
            if (!isTbScore(win)) continue;
            EXPECT_EQ(scoreFromTrans(scoreToTrans(win, ply), ply + 3), win - 3);
            EXPECT_EQ(scoreFromTrans(scoreToTrans(-win, ply), ply + 3), -win + 3);
        }
    // The scores the search gives without tables never move: the evaluation's and the capped
    // null-move bound.
    for (int s : {0, 1500, -1500, 20000, -20000, MateBound, -MateBound, TbBound, -TbBound})
        EXPECT_EQ(scoreToTrans(s, 9), s) << s;
}

// Through the binary: the lines of a search on a set-up, read up to its bestmove.
Lines searchLines(const std::string& setup, const std::string& fen, const std::string& go) {
    EngineProcess engine;
    EXPECT_TRUE(startEngine(engine));
    sendLine(engine, "uci");
    waitFor(engine, "uciok", 5000);
    for (size_t from = 0; from < setup.size();) {
        const size_t end = setup.find('\n', from);
        sendLine(engine, setup.substr(from, end - from));
        from = end == std::string::npos ? setup.size() : end + 1;
    }
    sendLine(engine, "isready");
    Lines out = waitFor(engine, "readyok", 20000);
    sendLine(engine, "position fen " + fen);
    sendLine(engine, go);
    bool found = false;
    Lines search = waitFor(engine, "bestmove", 60000, &found);
    EXPECT_TRUE(found) << fen;
    out.insert(out.end(), search.begin(), search.end());
    closeInput(engine);
    EXPECT_EQ(waitExit(engine, 5000), 0);
    return out;
}

std::string field(const std::string& line, const std::string& name) {
    std::stringstream words(line);
    for (std::string w; words >> w;)
        if (w == name) {
            std::string v;
            words >> v;
            if (name == "score") {
                std::string n;
                words >> n;
                v += " " + n;
            }
            return v;
        }
    return "";
}

const std::string& closingLine(const Lines& out) {
    static const std::string none;
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (it->rfind("info depth", 0) == 0 && it->find(" seldepth ") != std::string::npos) return *it;
    return none;
}

const std::string LoadTables = std::string("setoption name SyzygyPath value ") + TableDir;

// Won endings: the score is the tables' (or a mate the search proved), the move keeps the win.
TEST(TablebaseSearch, WonEndingsScoreAWinAndPlayAWinningMove) {
    NEED_TABLES();
    for (const char* fen : {"8/8/8/4k3/8/8/8/KR6 w - - 0 1", "8/8/3k4/8/8/8/1Q6/K7 b - - 0 1",
                            "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "8/8/2k5/8/8/8/8/KB1N4 w - - 0 1"}) {
        const Lines out = searchLines(LoadTables, fen, "go depth 10");
        const std::string& last = closingLine(out);
        const std::string score = field(last, "score");
        ASSERT_FALSE(score.empty()) << fen;
        const int value = std::stoi(score.substr(score.find(' ') + 1));
        const bool whiteToMove = std::string(fen).find(" w ") != std::string::npos;
        // The side to move wins with White to move here and loses with Black to move.
        if (score.rfind("mate", 0) == 0)
            EXPECT_EQ(value > 0, whiteToMove) << last;
        else
            EXPECT_EQ(value, (whiteToMove ? TbWin : -TbWin) * 130 / 100) << last;
        EXPECT_NE(field(last, "tbhits"), "") << last;
        // The move played keeps the result: the position after it is lost (won) for the other side.
        ASSERT_TRUE(setTestPosition(fen));
        const std::string best = field(out.back(), "bestmove");
        const Move m = parseMoveText(pos, best.c_str());
        ASSERT_NE(m, NoMove) << best;
        playGameMove(pos, m);
        if (pos.rule50moves == 0) {
            ASSERT_EQ(loadTablebases(TableDir).code, TbLoadCode::Loaded);
            EXPECT_EQ(probeWdl(pos), whiteToMove ? TbLoss : TbWinning) << fen << " " << best;
        } else {
            Move moves[MaxMoves];
            const int n = pos.turn == White ? generateRootMoves<White>(pos, moves) : generateRootMoves<Black>(pos, moves);
            int after = 0;
            ASSERT_EQ(loadTablebases(TableDir).code, TbLoadCode::Loaded);
            if (n > 0) {
                ASSERT_GT(rankRootMoves(pos, false, true, moves, n, after), 0);
            }
            EXPECT_TRUE(n == 0 || (whiteToMove ? after < 0 : after > 0)) << fen << " " << best;
        }
        unloadTablebases();
    }
}

// Playing both sides at a small depth, the engine mates from won endings before the
// fifty-move rule could end the game: the tables never let it give the win away, and the
// distance to mate steers it once the count runs short.
// Both sides play the tables' quickest moves, so the mate comes after the plies the tables give
// (fathom's DTZ of the start, which counts to the mate here), not when the count runs short.
TEST(TablebaseSearch, WonEndingsAreMatedWithinTheFiftyMoveRule) {
    NEED_TABLES();
    struct Ending {
        const char* fen;
        int dtz;
    };
    for (const auto& [fen, dtz] : {Ending{"8/8/8/3k4/8/8/8/KBN5 w - - 0 1", 58}, Ending{"7k/8/8/8/8/8/8/K5NB w - - 0 1", 58},
                                   Ending{"8/8/8/4k3/8/8/8/KR6 w - - 0 1", 29}}) {
        EngineProcess engine;
        ASSERT_TRUE(startEngine(engine));
        sendLine(engine, LoadTables);
        std::string moves;
        int plies = 0;
        for (; plies < 150; ++plies) {
            sendLine(engine, "position fen " + std::string(fen) + (moves.empty() ? "" : " moves" + moves));
            sendLine(engine, "go depth 5");
            bool found = false;
            const Lines out = waitFor(engine, "bestmove", 20000, &found);
            ASSERT_TRUE(found) << fen << moves;
            const std::string best = field(out.back(), "bestmove");
            if (best == "0000") break;
            moves += " " + best;
        }
        closeInput(engine);
        EXPECT_EQ(waitExit(engine, 5000), 0);
        ASSERT_TRUE(setTestPosition(fen));
        std::stringstream played(moves);
        for (std::string m; played >> m;) playGameMove(pos, parseMoveText(pos, m.c_str()));
        // Syzygy's DTZ may count one ply more than the quickest way.
        EXPECT_GE(plies, dtz - 1) << fen << moves;
        EXPECT_LE(plies, dtz + 1) << fen << moves;
        EXPECT_TRUE(sideInCheck()) << fen << moves;
        EXPECT_EQ(pos.turn, Black) << fen << moves;
    }
}

// The 3- and 4-men tables hold no cursed win (sampling millions of their positions finds
// none); the fifty-move count makes one: KRvK won in more plies than the count leaves.
TEST(TablebaseSearch, AWinBeyondTheFiftyMoveRuleIsADrawUnderTheRule) {
    NEED_TABLES();
    const char* fen = "8/8/8/8/8/2k5/8/K6R w - - 90 80";
    const Lines drawn = searchLines(LoadTables, fen, "go depth 8");
    EXPECT_EQ(field(closingLine(drawn), "score"), "cp 0") << closingLine(drawn);
    const Lines won = searchLines(LoadTables + "\nsetoption name Syzygy50MoveRule value false", fen, "go depth 8");
    const std::string score = field(closingLine(won), "score");
    ASSERT_EQ(score.rfind("cp ", 0), 0u) << closingLine(won);
    const int value = std::stoi(score.substr(3)) * 100 / 130;
    EXPECT_TRUE(value > TbBound && value < TbWin) << closingLine(won);
}

// tbhits is on every line with nodes while tables are loaded, and on none without them.
TEST(TablebaseSearch, TbhitsOnlyWithTablesLoaded) {
    NEED_TABLES();
    const char* fen = "8/8/8/8/3k4/8/2RP4/4K3 w - - 0 1";
    for (const bool loaded : {true, false}) {
        const Lines out = searchLines(loaded ? LoadTables : "", fen, "go depth 9");
        int withNodes = 0;
        for (const std::string& line : out) {
            if (line.find(" nodes ") == std::string::npos) continue;
            ++withNodes;
            EXPECT_EQ(line.find(" tbhits ") != std::string::npos, loaded) << line;
        }
        EXPECT_GT(withNodes, 3);
        if (loaded) {
            EXPECT_GT(std::stoll(field(closingLine(out), "tbhits")), 0) << closingLine(out);
        }
    }
}

// SyzygyProbeDepth beyond the search's depth leaves only the root ranking; SyzygyProbeLimit
// below the root's men leaves the root to the search, which still probes the positions of
// fewer men it reaches; at 0 nothing is probed.
TEST(TablebaseSearch, ProbeDepthAndLimitTurnProbesOff) {
    NEED_TABLES();
    const char* fen = "8/8/8/8/3k4/8/2RP4/4K3 w - - 0 1";  // four men
    struct Case {
        const char* setup;
        bool hits, tableScore;
    };
    const Case cases[] = {
        {"setoption name SyzygyProbeDepth value 100", false, true},
        {"setoption name SyzygyProbeLimit value 3", true, false},
        {"setoption name SyzygyProbeLimit value 0", false, false},
        {"setoption name SyzygyProbeLimit value 3\nsetoption name SyzygyProbeLimit value 4", true, true},
    };
    for (const Case& c : cases) {
        const Lines out = searchLines(LoadTables + "\n" + c.setup, fen, "go depth 9");
        const std::string& last = closingLine(out);
        EXPECT_EQ(std::stoll(field(last, "tbhits")) > 0, c.hits) << c.setup << ": " << last;
        EXPECT_EQ(field(last, "score") == "cp " + std::to_string(TbWin * 130 / 100), c.tableScore) << c.setup << ": " << last;
    }
}

// The root list keeps the best of the moves asked for, and MultiPV shows no more than it keeps.
TEST(TablebaseSearch, RootRankingWorksWithinSearchmovesAndMultiPV) {
    NEED_TABLES();
    const char* fen = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";  // Qc2 hangs the queen, Qe4 wins
    const Lines both = searchLines(LoadTables, fen, "go depth 6 searchmoves b1c2 b1e4");
    EXPECT_EQ(both.back().rfind("bestmove b1e4", 0), 0u) << both.back();
    const Lines alone = searchLines(LoadTables, fen, "go depth 6 searchmoves b1c2");
    EXPECT_EQ(field(closingLine(alone), "score"), "cp 0") << closingLine(alone);
    EXPECT_EQ(alone.back().rfind("bestmove b1c2", 0), 0u) << alone.back();
    // 21 legal moves, 17 of them keep the win (fathom's WinningMoves).
    const Lines lines = searchLines(LoadTables + "\nsetoption name MultiPV value 30", fen, "go depth 6");
    std::set<std::string> shown;
    for (const std::string& line : lines)
        if (line.rfind("info depth 6 ", 0) == 0 && line.find(" multipv ") != std::string::npos) {
            shown.insert(field(line, "pv"));
            const std::string score = field(line, "score");
            EXPECT_TRUE(score == "cp " + std::to_string(TbWin * 130 / 100) || score.rfind("mate ", 0) == 0) << line;
        }
    EXPECT_EQ(shown.size(), 17u);
    EXPECT_EQ(shown.count("b1c2"), 0u);
}

// Helpers probe too, and the lines count every thread's hits.
TEST(Threads, TablebaseHitsOfEveryThreadAreCounted) {
    NEED_TABLES();
    const char* fen = "8/8/8/8/3k4/8/2RP4/4K3 w - - 0 1";
    const Lines out = searchLines(LoadTables + "\nsetoption name Threads value 4", fen, "go depth 10");
    const std::string& last = closingLine(out);
    EXPECT_GT(std::stoll(field(last, "tbhits")), 0) << last;
    EXPECT_EQ(field(last, "score"), "cp " + std::to_string(TbWin * 130 / 100)) << last;
}

// An empty path (given as the GUI's "<empty>" too) or no path: the very search of before.
TEST(TablebaseSearch, AnEmptyPathSearchesTheSameNodes) {
    NEED_TABLES();
    const char* fen = "8/8/8/8/3k4/8/2RP4/4K3 w - - 0 1";
    const std::string nodes = field(closingLine(searchLines("", fen, "go depth 9")), "nodes");
    for (const char* setup : {"setoption name SyzygyPath value <empty>", "setoption name SyzygyPath value"}) {
        const std::string s = LoadTables + "\n" + setup;
        const Lines out = searchLines(s, fen, "go depth 9");
        EXPECT_EQ(field(closingLine(out), "nodes"), nodes) << setup;
        EXPECT_EQ(closingLine(out).find("tbhits"), std::string::npos) << setup;
    }
}

// A folder with a copy of four tables, and the named file written with content.
std::string spoiltFolder(const std::string& name, const std::string& content) {
    const std::string dir = makeScratchDir("tb");
    for (const char* t : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"})
        std::system(("cp " + std::string(TableDir) + "/" + t + " '" + dir + "' && chmod u+w '" + dir + "/" + t + "'").c_str());
    if (!name.empty()) writeScratchFile(dir, name, content);
    return dir;
}

std::string fileBytes(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

// Bad folders and files: one info string, nothing loaded, and the engine plays on (no tbhits).
TEST(TablebaseSearch, BadFoldersAndFilesLoadNothingAndTheEnginePlaysOn) {
    NEED_TABLES();
    const std::string wdl = fileBytes(std::string(TableDir) + "/KQvK.rtbw", 1 << 20);
    const std::string dtz = fileBytes(std::string(TableDir) + "/KRvK.rtbz", 1 << 20);
    std::string noise(std::max(wdl.size(), dtz.size()), '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 2654435761u >> 13);
    struct Case {
        std::string name, content, says;
    };
    const Case cases[] = {
        {"KQvK.rtbw", wdl.substr(0, 100), "truncated table"},
        {"KQvK.rtbw", "", "truncated table"},
        {"KQvK.rtbw", wdl.substr(0, 64), "truncated table"},
        {"KQvK.rtbw", noise.substr(0, wdl.size()), "not a Syzygy table"},
        {"KQvK.rtbz", wdl, "not a Syzygy table"},  // a WDL table under a DTZ name
        {"KPvK.rtbw", "this is not a table\n", "truncated table"},
        // The right first bytes, the rest noise: Fathom would crash reading them.
        {"KQvK.rtbw", wdl.substr(0, 4) + noise.substr(4, wdl.size() - 4), "damaged table"},
        {"KRvK.rtbz", dtz.substr(0, 4) + noise.substr(4, dtz.size() - 4), "damaged table"},
    };
    for (const Case& c : cases) {
        const std::string dir = spoiltFolder(c.name, c.content);
        const Lines out = searchLines("setoption name SyzygyPath value " + dir, "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "go depth 6");
        const std::string expected = "info string " + c.says + ": " + dir + "/" + c.name + "; no tablebases loaded";
        EXPECT_EQ(std::count(out.begin(), out.end(), expected), 1) << expected;
        EXPECT_EQ(closingLine(out).find("tbhits"), std::string::npos) << c.name;
        EXPECT_EQ(out.back().rfind("bestmove ", 0), 0u);
        removeScratchDir(dir);
    }
    // A path to nowhere, of 5000 characters; a folder without tables; a table next to a bad folder.
    const std::string empty = makeScratchDir("tb-empty");
    const std::string far = "/tmp/" + std::string(5000, 'x');
    const std::string paths[] = {far, empty, std::string(TableDir) + ":" + far};
    const std::string says[] = {"info string no such folder: " + far, "info string no table files in the folders: " + empty,
                                "info string no such folder: " + far};
    for (int i = 0; i < 3; ++i) {
        const Lines out = searchLines("setoption name SyzygyPath value " + paths[i], "8/8/8/4k3/8/8/8/KQ6 w - - 0 1",
                                      "go depth 6");
        // However long the message, the line keeps its end.
        const std::string head = says[i].substr(0, 200), tail = "; no tablebases loaded";
        EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                [&](const std::string& l) {
                                    return l.rfind(head, 0) == 0 && l.size() >= tail.size() &&
                                           l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
                                }),
                  1)
            << head.substr(0, 80);
        EXPECT_EQ(closingLine(out).find("tbhits"), std::string::npos);
        EXPECT_EQ(out.back().rfind("bestmove ", 0), 0u);
    }
    removeScratchDir(empty);
}

// Loading says what it found; the folder's name may hold spaces.
TEST(TablebaseSearch, LoadingSaysHowManyFilesUpToHowManyMen) {
    NEED_TABLES();
    const std::string dir = makeScratchDir("tb space");
    const std::string inner = dir + "/two words";
    std::system(("mkdir '" + inner + "' && cp " + TableDir + "/KQvK.* " + TableDir + "/KPvK.rtbw '" + inner + "'").c_str());
    const Lines out = searchLines("setoption name SyzygyPath value " + inner + "\nsetoption name SyzygyPath value " +
                                      TableDir,
                                  "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "go depth 4");
    EXPECT_EQ(std::count(out.begin(), out.end(), "info string found 3 tablebases up to 3 men"), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), "info string found 70 tablebases up to 4 men"), 1);
    removeScratchDir(dir);
}

}  // namespace
