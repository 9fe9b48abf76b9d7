// Syzygy tables: the probes and the root ranking against fathom's own answers, and the engine
// with tables loaded, with bad ones, and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "search/search_env.h"
#include "search/tablebase.h"
#include "shell/protocol_helpers.h"

namespace {

// The 3- and 4-men tables the repository carries, with their published sums beside them.
const std::string TableDir = std::string(KESTRIN_TEST_DATA) + "/syzygy";

// Without Fathom there is nothing to test; with it, a missing table folder is a fault of the tree.
#define NEED_TABLES()                                                                                 \
    do {                                                                                              \
        if (!tablebasesBuiltIn()) GTEST_SKIP() << "built without Fathom";                             \
        ASSERT_TRUE(std::ifstream(TableDir + "/KQvK.rtbw")) << "the test tables are missing: " << TableDir; \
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

// A folder with a copy of four tables, and the named file written with content; vouched: with a
// sum list that gives the named file's own sum, so that only the prober can refuse it.
std::string spoiltFolder(const std::string& name, const std::string& content, bool vouched = false) {
    const std::string dir = makeScratchDir("tb");
    for (const char* t : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"})
        std::system(("cp " + TableDir + "/" + t + " '" + dir + "' && chmod u+w '" + dir + "/" + t + "'").c_str());
    if (!name.empty()) writeScratchFile(dir, name, content);
    if (vouched) writeScratchFile(dir, "own.md5", fileMd5(dir + "/" + name) + "  " + name + "\n");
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
        bool vouched = false;
    };
    const Case cases[] = {
        {"KQvK.rtbw", wdl.substr(0, 100), "truncated table"},
        {"KQvK.rtbw", "", "truncated table"},
        {"KQvK.rtbw", wdl.substr(0, 64), "truncated table"},
        {"KQvK.rtbw", noise.substr(0, wdl.size()), "not a Syzygy table"},
        {"KQvK.rtbz", wdl, "not a Syzygy table"},  // a WDL table under a DTZ name
        {"KPvK.rtbw", "this is not a table\n", "truncated table"},
        // The right first bytes, the rest noise: Fathom would crash reading them. The published
        // sums refuse them; vouched for by a list of their own, the prober does.
        {"KQvK.rtbw", wdl.substr(0, 4) + noise.substr(4, wdl.size() - 4), "table fails its checksum"},
        {"KRvK.rtbz", dtz.substr(0, 4) + noise.substr(4, dtz.size() - 4), "table fails its checksum"},
        {"KQvK.rtbw", wdl.substr(0, 4) + noise.substr(4, wdl.size() - 4), "damaged table", true},
        {"KRvK.rtbz", dtz.substr(0, 4) + noise.substr(4, dtz.size() - 4), "damaged table", true},
        // One bit of a sound table flipped: nothing but a checksum can tell.
        {"KQvK.rtbw", wdl.substr(0, 200) + static_cast<char>(wdl[200] ^ 4) + wdl.substr(201), "table fails its checksum"},
    };
    for (const Case& c : cases) {
        const std::string dir = spoiltFolder(c.name, c.content, c.vouched);
        const std::string verify = c.vouched ? "setoption name SyzygyVerify value true\n" : "";
        const Lines out = searchLines(verify + "setoption name SyzygyPath value " + dir, "8/8/8/4k3/8/8/8/KQ6 w - - 0 1",
                                      "go depth 6");
        const std::string expected = "info string " + c.says + ": " + dir + "/" + c.name + "; no tablebases loaded";
        EXPECT_EQ(std::count(out.begin(), out.end(), expected), 1) << expected;
        EXPECT_EQ(closingLine(out).find("tbhits"), std::string::npos) << c.name;
        EXPECT_EQ(out.back().rfind("bestmove ", 0), 0u);
        removeScratchDir(dir);
    }
    // A path to nowhere, of 5000 characters; a folder without tables; a table next to a bad folder.
    const std::string empty = makeScratchDir("tb-empty");
    const std::string far = "/tmp/" + std::string(5000, 'x');
    const std::string paths[] = {far, empty, TableDir + ":" + far};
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

// Loading says how many tables it found (a WDL file and its DTZ file are one table, a WDL file
// alone is one too) and the men of the largest; the folder's name may hold spaces. A table no
// checksum vouches for is said to be unproven.
TEST(TablebaseSearch, LoadingSaysHowManyTablesUpToHowManyMen) {
    NEED_TABLES();
    const std::string dir = makeScratchDir("tb space");
    const std::string inner = dir + "/two words";
    std::system(("mkdir '" + inner + "' && cp '" + TableDir + "'/KQvK.* '" + TableDir + "'/KPvK.rtbw '" + inner + "'").c_str());
    // KQvK under the name of a table the engine has no sum for.
    const std::string other = dir + "/other";
    std::system(("mkdir '" + other + "' && cp '" + TableDir + "'/KQvK.rtbw '" + other + "/KQvKQQQ.rtbw'").c_str());
    const Lines out = searchLines("setoption name SyzygyPath value " + inner + "\nsetoption name SyzygyPath value " +
                                      TableDir + "\nsetoption name SyzygyPath value " + inner + ":" + other,
                                  "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "go depth 4");
    EXPECT_EQ(std::count(out.begin(), out.end(), "info string found 2 tablebases up to 3 men"), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), "info string found 35 tablebases up to 4 men"), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(),
                         "info string found 3 tablebases up to 3 men; 1 without a checksum, not proven sound"),
              1);
    removeScratchDir(dir);
}

// A folder's own sum list is read only with SyzygyVerify (it makes the load read every file it
// names whole); switched on after the path, it loads the path again with the list.
TEST(TablebaseSearch, AFolderSumListIsReadOnlyWhenAsked) {
    NEED_TABLES();
    const std::string dir = makeScratchDir("tb-list");
    // KQvK beside a copy under the name of a table the engine has no sum for.
    std::system(("cp '" + TableDir + "'/KQvK.* '" + dir + "' && cp '" + TableDir + "'/KQvK.rtbw '" + dir +
                 "/KQvKQQQ.rtbw'")
                    .c_str());
    writeScratchFile(dir, "own.md5", std::string(32, '0') + "  KQvKQQQ.rtbw\n");
    const std::string failed = "info string table fails its checksum: " + dir + "/KQvKQQQ.rtbw; no tablebases loaded";
    const std::string found = "info string found 2 tablebases up to 3 men; 1 without a checksum, not proven sound";
    const Lines out = searchLines("setoption name SyzygyPath value " + dir + "\nsetoption name SyzygyVerify value true" +
                                      "\nsetoption name SyzygyVerify value false",
                                  "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "go depth 4");
    EXPECT_EQ(std::count(out.begin(), out.end(), found), 2);
    EXPECT_EQ(std::count(out.begin(), out.end(), failed), 1);
    const auto at = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) - out.begin(); };
    EXPECT_LT(at(found), at(failed));
    removeScratchDir(dir);
}

// The folder is named once however often the path names it, and however it is spelt.
TEST(TablebaseLoad, AFolderNamedManyTimesIsReadOnce) {
    NEED_TABLES();
    std::string path = TableDir;
    for (int i = 0; i < 500; ++i) path += ":" + TableDir + (i % 3 == 0 ? "/" : i % 3 == 1 ? "/." : "");
    const TbLoadResult r = loadTablebases(path);
    EXPECT_EQ(r.code, TbLoadCode::Loaded) << r.detail;
    EXPECT_EQ(r.tables, 35);
    EXPECT_EQ(r.unverified, 0);
    unloadTablebases();
}

// The repository's tables are the published files: every one listed beside them with its sum, and
// the engine's own list of the published sums says the same.
TEST(TablebaseFiles, TheTestTablesMatchTheirPublishedSums) {
    NEED_TABLES();
    std::map<std::string, std::string> listed;
    std::ifstream list(TableDir + "/checksum.md5");
    for (std::string sum, name; list >> sum >> name;) listed[name] = sum;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TableDir)) {
        const std::string name = entry.path().filename().string();
        if (name == "checksum.md5") continue;
        ++files;
        ASSERT_EQ(listed.count(name), 1u) << name << " has no sum in checksum.md5";
        EXPECT_EQ(fileMd5(entry.path().string()), listed[name]) << name;
        ASSERT_NE(publishedMd5(name), nullptr) << name;
        EXPECT_EQ(publishedMd5(name), listed[name]) << name;
    }
    EXPECT_EQ(files, 70);
    EXPECT_EQ(listed.size(), 70u);
    EXPECT_EQ(publishedMd5("KQvKQQQ.rtbw"), nullptr);
}

// MD5 of RFC 1321's test texts (lengths across the 56-byte padding edge and past one block).
TEST(TablebaseFiles, Md5OfTheStandardsTexts) {
    const std::string dir = makeScratchDir("md5");
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, sum] : cases) {
        writeScratchFile(dir, "t", text);
        EXPECT_EQ(fileMd5(dir + "/t"), sum) << text;
    }
    EXPECT_EQ(fileMd5(dir + "/none"), "");
    removeScratchDir(dir);
}

// A copy of the 35 tables with 1 to 10 random bits flipped in each file after its first 64
// bytes (the header's first bytes sound), from a seed.
std::string spoiltCopy(unsigned seed) {
    const std::string dir = makeScratchDir("tb-spoilt");
    std::mt19937 random(seed);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TableDir))
        if (entry.path().extension() != ".md5") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = TableDir + "/" + name;
        std::string bytes = fileBytes(path, static_cast<size_t>(std::filesystem::file_size(path)));
        const int flips = 1 + static_cast<int>(random() % 10);
        for (int i = 0; i < flips; ++i)
            bytes[64 + random() % (bytes.size() - 64)] ^= static_cast<char>(1 << random() % 8);
        writeScratchFile(dir, name, bytes);
    }
    return dir;
}

// Spoilt copies loaded again and again: the same verdict every time, and the engine lives.
TEST(TablebaseLoad, SpoiltTablesGiveOneVerdictAndNeverCrash) {
    NEED_TABLES();
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const std::string dir = spoiltCopy(seed);
        std::string first;
        for (int load = 0; load < 5; ++load) {
            const TbLoadResult r = loadTablebases(dir);
            EXPECT_EQ(r.code, TbLoadCode::BadFile) << seed << ": " << r.detail;
            if (load == 0) first = r.detail;
            EXPECT_EQ(r.detail, first) << seed;
        }
        EXPECT_EQ(first.rfind("table fails its checksum: " + dir + "/", 0), 0u) << first;
        removeScratchDir(dir);
    }
    // The sound tables load after them.
    EXPECT_EQ(loadTablebases(TableDir).code, TbLoadCode::Loaded);
    unloadTablebases();
}

// Spoilt copies that a list of their own vouches for meet the prober alone: whatever it finds,
// the engine says one thing of the load, answers and exits cleanly, load after load.
TEST(TablebaseLoad, SpoiltTablesThatOnlyTheProberMeetsNeverEndTheEngine) {
    NEED_TABLES();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::string dir = spoiltCopy(seed);
        std::string list;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            list += fileMd5(entry.path().string()) + "  " + entry.path().filename().string() + "\n";
        writeScratchFile(dir, "own.md5", list);
        for (int load = 0; load < 2; ++load) {
            EngineProcess engine;
            ASSERT_TRUE(startEngine(engine));
            sendLine(engine, "setoption name SyzygyVerify value true");
            sendLine(engine, "setoption name SyzygyPath value " + dir);
            sendLine(engine, "isready");
            bool ready = false;
            const Lines out = waitFor(engine, "readyok", 60000, &ready);
            EXPECT_TRUE(ready) << seed;
            const auto said = std::count_if(out.begin(), out.end(), [](const std::string& line) {
                return line.rfind("info string found 35 tablebases up to 4 men", 0) == 0 ||
                       line.rfind("info string damaged table: ", 0) == 0 ||
                       line.rfind("info string table hangs the prober: ", 0) == 0;
            });
            EXPECT_EQ(said, 1) << seed;
            closeInput(engine);
            EXPECT_EQ(waitExit(engine, 5000), 0) << seed;
        }
        removeScratchDir(dir);
    }
}

}  // namespace
