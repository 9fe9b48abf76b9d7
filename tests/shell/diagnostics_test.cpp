// "board", "trans", "simple", "complex" and "eval" through the real binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "protocol_helpers.h"

namespace {

// The whole output is compared, so the order of the lines and their columns count as well as the
// values. A label is filled with dots to 29 characters and its value right-aligned in the next 11,
// which makes lines of 40. Turn 1 is White.
TEST(Diagnostics, BoardAfterStartUp) {
    EXPECT_EQ(engineOutput("board\n"), (Lines{
                                           "winner.......................         24",
                                           "white O-O....................          1",
                                           "white O-O-O..................          1",
                                           "black O-O....................          1",
                                           "black O-O-O..................          1",
                                           "turn.........................          1",
                                           "enpassant square.............         xx",
                                           "capture square...............         xx",
                                           "rule50moves..................          0",
                                           "keys.........................          0",
                                           "static score.................         20",
                                       }));
}

// The mask is a power of two less one: 4194303 = 2^22 - 1, so 4194304 entries, and 96 MiB over
// these gives 24 bytes each. The printed size is 4 more than that power of two.
TEST(Diagnostics, TransAfterStartUp) {
    EXPECT_EQ(engineOutput("trans\n"), (Lines{
                                           "sizeMB.......................         96",
                                           "size.........................    4194308",
                                           "mask.........................    4194303",
                                           "current date.................          0",
                                       }));
}

TEST(Diagnostics, SimplePrintsTimeNodesKnps) {
    Lines out = engineOutput("simple 3\n");
    ASSERT_EQ(out.size(), 3u);
    // Time and speed differ from run to run, so only their labels are fixed here. rfind(prefix, 0)
    // can match nowhere but at position 0, which makes it a test of how the line starts.
    EXPECT_EQ(out[0].rfind("time......................... ", 0), 0u);
    EXPECT_EQ(out[1], "nodes........................       8902");
    EXPECT_EQ(out[2].rfind("knps......................... ", 0), 0u);
    for (const std::string& line : out) EXPECT_EQ(line.size(), 40u) << line;
    // knps = nodes / (ms + 1)
    uint32_t ms = std::stoul(displayValue(out, "time"));
    // The 1 added to the milliseconds keeps a walk of 0 ms from dividing by zero: 0 ms gives 8902,
    // 9 ms gives 890. The division is integral, so both sides round down alike.
    EXPECT_EQ(std::stoul(displayValue(out, "knps")), 8902u / (ms + 1));
}

// Every reference position of the board's perft file through "simple", in one engine run.
TEST(Diagnostics, SimpleCountsReferencePerfts) {
    std::ifstream file(KESTRIN_TEST_DATA "/perft.epd");
    ASSERT_TRUE(file.good());
    std::string line;
    std::getline(file, line);  // comment
    std::string input;
    Lines expected;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string fen, item;
        // A line is the FEN, then items parted by semicolons, each a depth with a one-letter
        // prefix and its count. "D3 8902" becomes "simple 3" with 8902 expected.
        std::getline(fields, fen, ';');
        input += "position fen " + fen + "\n";
        while (std::getline(fields, item, ';')) {
            std::istringstream depthCount(item);
            std::string depth;
            uint64_t count = 0;
            depthCount >> depth >> count;
            // The deep figures are the board tests' business; here the front end is tested.
            if (count > 200000) continue;
            input += "simple " + depth.substr(1) + "\n";
            expected.push_back(std::to_string(static_cast<uint32_t>(count)));
        }
        // One "board" follows the walks of each position. A position set from a FEN without moves
        // has 0 keys, so a walk that left one of its own moves behind would show here.
        input += "board\n";
        expected.push_back("keys 0");  // the walk leaves the position as it found it
    }
    // Without this, a data file that yielded no cases would leave both lists empty, and the
    // comparison at the end would pass.
    ASSERT_GT(expected.size(), 20u);
    Lines out = engineOutputLineByLine(input, 120000);
    Lines seen;
    for (const std::string& l : out) {
        // The dot in the prefix ties the match to a label and its filling. Nodes and keys go into
        // one list in the order printed, so a missing, extra or misplaced answer shows as well as
        // a wrong count.
        if (l.rfind("nodes.", 0) == 0) seen.push_back(displayValue({l}, "nodes"));
        if (l.rfind("keys.", 0) == 0) seen.push_back("keys " + displayValue({l}, "keys"));
    }
    EXPECT_EQ(seen, expected);
}

TEST(Diagnostics, SimpleFiguresOfTheMoveGenerator) {
    Lines out = engineOutputLineByLine(
        "simple 1\nsimple 2\nsimple 3\nsimple 4\nsimple 0\nsimple -3\n"
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
        "simple 1\nsimple 2\nsimple 3\n"
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1\n"
        "simple 1\nsimple 2\nsimple 3\nsimple 4\n"
        "position fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1\n"
        "simple 1\nsimple 2\nsimple 3\n");
    // Depths 0 and -3 are walked as depth 1, hence the two extra 20s after 197281. The other
    // figures follow the commands in order: six for the start position, then three, four and
    // three.
    EXPECT_EQ(displayValues(out, "nodes"), (Lines{"20", "400", "8902", "197281", "20", "20", "48", "2039", "97862",
                                                  "14", "191", "2812", "43238", "6", "264", "9467"}));
}

TEST(Diagnostics, ComplexMatchesSimple) {
    Lines out = engineOutput(
        "complex 3\ncomplex 1\ncomplex 0\n"
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\ncomplex 2\n"
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ncomplex 1\n");
    // "complex 0" also counts as depth 1. The last position is stalemate: Black has no legal move
    // and is not in check, so depth 1 has 0 leaves.
    EXPECT_EQ(displayValues(out, "nodes"), (Lines{"8902", "20", "20", "2039", "0"}));
    EXPECT_EQ(out.size(), 15u);  // three lines each, no score
}

TEST(Diagnostics, EvalOfTheRootAlone) {
    Lines out = engineOutput("eval 0\nposition fen 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1\neval 0\n");
    // "eval" prints four lines, the three of a walk and then the score, while "position" prints
    // nothing. The second answer therefore starts at index 4, with its nodes at 5 and its score at
    // 7.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[1], "nodes........................          1");
    EXPECT_EQ(out[3], "score........................         20");
    EXPECT_EQ(out[5], "nodes........................          1");
    EXPECT_EQ(out[7], "score........................          0");  // in check: nothing added
}

TEST(Diagnostics, EvalVisitsEveryNode) {
    // Unlike "simple", which counts leaves alone, "eval" counts the root and the inner nodes too.
    Lines out = engineOutput("eval 2\n");
    EXPECT_EQ(displayValue(out, "nodes"), "421");  // 1 + 20 + 400
}

// Bare kings score 0 until a material key of index 0 in the larger cache (EvalCaches) has been
// met, a key of index 0 in the small cache only not counting, and again after "ucinewgame";
// "board" and "eval" agree.
TEST(Diagnostics, BareKingsScoreByTheMaterialMetBefore) {
    const std::string bare = "position fen K7/8/8/8/3k4/8/8/8 w - - 0 1\nboard\neval 0\n";
    // The order matters, since each position leaves its mark on the next bare-kings score. The
    // first one in between leaves it at 0, the second turns it to -10, and "ucinewgame" brings
    // back 0.
    Lines out = engineOutput(bare + "position fen r2qk3/8/8/8/8/8/8/1NB2BK1 w - - 0 1\neval 0\n" + bare +
                             "position fen 1n1qk3/8/8/8/8/8/PPP5/R2QKB1R w - - 0 1\neval 0\n" + bare +
                             "ucinewgame\n" + bare);
    const Lines bareScores = {"0", "0", "-10", "0"};
    EXPECT_EQ(displayValues(out, "static score"), bareScores);
    const Lines walked = displayValues(out, "score");
    ASSERT_EQ(walked.size(), 6u);  // the bare kings' four and the two positions between
    // Indices 1 and 3 are the two positions in between, which have no "board" and so no static
    // score to compare with.
    EXPECT_EQ((Lines{walked[0], walked[2], walked[4], walked[5]}), bareScores);
}

TEST(Diagnostics, WalksResetTheCounters) {
    Lines out = engineOutput("simple 2\nsimple 2\ncomplex 2\neval 1\neval 1\n");
    // Counters carried over from the walk before would give 800 for the second "simple 2" and 42
    // for the second "eval 1".
    EXPECT_EQ(displayValues(out, "nodes"), (Lines{"400", "400", "400", "21", "21"}));
    Lines scores = displayValues(out, "score");
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0], scores[1]);
}

// "d": the diagram, the FEN as the engine reads it back, the keys, then the "board" lines.
TEST(Diagnostics, DisplayShowsDiagramFenAndKeys) {
    Lines out = engineOutput("d\nposition fen r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 7 30\nd\n");
    // An answer is 19 lines of diagram, 4 from the FEN on and the 11 of "board". Rank r stands at
    // index 2 * (8 - r) + 1 of the diagram: rank 8 at 1, rank 5 at 7, rank 1 at 15.
    ASSERT_EQ(out.size(), 2 * (19 + 4 + 11u));
    EXPECT_EQ(out[0], " +---+---+---+---+---+---+---+---+");
    EXPECT_EQ(out[1], " | r | n | b | q | k | b | n | r | 8");
    EXPECT_EQ(out[15], " | R | N | B | Q | K | B | N | R | 1");
    EXPECT_EQ(out[17], "   a   b   c   d   e   f   g   h");
    EXPECT_EQ(out[19], "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(out[20].substr(0, 5), "Key: ");
    EXPECT_EQ(out[20].size(), 5u + 16u);
    const size_t second = 19 + 4 + 11;
    EXPECT_EQ(out[second + 7], " |   |   |   | p | P |   |   |   | 5");
    EXPECT_EQ(out[second + 19], "Fen: r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 7 30");
    EXPECT_NE(out[second + 20], out[20]);  // another position, another key
    // Only the second answer is searched, because the first has the same label with "xx".
    EXPECT_EQ(displayValue(Lines(out.begin() + second, out.end()), "enpassant square"), "d6");
}

// "perft N": one line per legal move with its leaves, then the total.
TEST(Diagnostics, PerftDividesByTheFirstMove) {
    struct Case { const char* position; int depth; const char* someLine; uint64_t total; size_t moves; };
    const Case cases[] = {
        {"position startpos", 3, "e2e4: 600", 8902, 20},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, "e1g1: 43", 2039, 48},
        {"position fen 8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3", 3, "c4d3: 78", 492, 8},
        {"position fen 8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3", 1, "c4d3: 1", 8, 8},
    };
    for (const Case& c : cases) {
        Lines out = engineOutput(std::string(c.position) + "\nperft " + std::to_string(c.depth) + "\n");
        // The two lines beyond the moves are the empty one and the total.
        ASSERT_EQ(out.size(), c.moves + 2) << c.position;
        EXPECT_EQ(countOf(out, c.someLine), 1) << c.position;
        EXPECT_EQ(out[c.moves], "") << c.position;
        EXPECT_EQ(out.back(), "Nodes searched: " + std::to_string(c.total)) << c.position;
        uint64_t sum = 0;
        // The count starts two characters after the colon, so "e2e4: 600" adds 600. The sum ties
        // the single lines to the total, which a wrong split between moves alone would not
        // disturb.
        for (size_t i = 0; i < c.moves; ++i) sum += std::stoull(out[i].substr(out[i].find(": ") + 2));
        EXPECT_EQ(sum, c.total) << c.position;
    }
}

// "bench": one line per position and the total; the same total at the prompt after a search,
// and the game position is kept.
TEST(Diagnostics, BenchIsTheSameEveryTime) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine));
    sendLine(engine, "position startpos moves e2e4");
    sendLine(engine, "go depth 5");
    bool found = false;
    waitFor(engine, "bestmove", 10000, &found);  // a search first: the bench must not depend on it
    ASSERT_TRUE(found);
    Lines totals;
    for (int run = 0; run < 2; ++run) {
        sendLine(engine, "bench");
        for (std::string l; readLine(engine, l, 120000);) {
            // The total is the line that has " nodes " in it and ends in " nps". The length is
            // tested first because size() - 4 would wrap round on a shorter line.
            if (l.find(" nodes ") != std::string::npos && l.size() > 4 && l.compare(l.size() - 4, 4, " nps") == 0) {
                totals.push_back(l.substr(0, l.find(' ')));
                break;
            }
        }
    }
    // A bench that ended or fell silent before its total leaves the list short and stops the test
    // here, before the elements are read.
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0], totals[1]);
    std::ifstream recorded(KESTRIN_SOURCE_DIR "/bench/signature");
    std::string signature;
    recorded >> signature;
    // If the file cannot be read, the signature stays empty and this fails too.
    EXPECT_EQ(totals[0], signature) << "a change altered the search: bench/signature must say so";
    sendLine(engine, "board");
    // "board" has no end mark of its own, so "readyok" closes its output. The one key is that of
    // e2e4, played before the search and both benches.
    sendLine(engine, "isready");
    EXPECT_EQ(displayValue(waitFor(engine, "readyok", 5000), "keys"), "1");  // the game goes on
    sendLine(engine, "quit");
    EXPECT_EQ(waitExit(engine, 5000), 0);
}

}  // namespace
