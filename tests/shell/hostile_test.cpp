// Hostile input against the real binary: random bytes, numbers far out of range, keywords
// without values, broken FEN, long move lists and command files that are no files. After
// each the engine must still answer "isready" and play a legal move on "go depth 3".
//
// Legality is judged in this process with the engine's own generator, on a model of the
// position the engine should hold: every "position" line sent is also run here through the
// engine's tokenizer and position command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "board/movegen.h"
#include "board/make.h"
#include "board/notation.h"
#include "board/position.h"
#include "protocol_helpers.h"
#include "shell/input.h"
#include "shell/uci.h"
#include "support/engine_process.h"
#include "support/test_position.h"

namespace {

// Generous: the suite also runs the engine under the sanitizers.
constexpr int ReplyMs = 60000;

// A middlegame reached by moves, so that a refused command that reset the position would
// show in the legality of the next move.
const char* const BaseSetup = "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6";

std::vector<std::string> legalTexts() {
    Move list[MaxMoves];
    int n = pos.turn == White ? generateRootMoves<White>(pos, list) : generateRootMoves<Black>(pos, list);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) {
        char text[6];
        moveText(list[i], text);
        texts.push_back(text);
    }
    return texts;
}

// The lines of bytes as the engine's reader cuts them: at newlines, longer lines in pieces
// of LineChars characters, a carriage return before the newline dropped.
std::vector<std::string> readerLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t newline = bytes.find('\n', start);
        size_t end = newline == std::string::npos ? bytes.size() : newline;
        while (end - start > static_cast<size_t>(LineChars)) {
            lines.push_back(bytes.substr(start, LineChars));
            start += LineChars;
        }
        std::string line = bytes.substr(start, end - start);
        if (newline != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A Hash value and the MiB its table takes ("max": as large as the machine allows).
struct HashCase {
    const char* value;
    const char* sizeMB;
};

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        ensureTables();
        setTestStart();
        ASSERT_TRUE(startEngine(engine));
        afterStart();
    }

    void startIn(const std::string& dir) {
        std::string script = "cd '" + dir + "' && exec '" KESTRIN_BINARY "'";
        ASSERT_TRUE(startEngine(engine, "/bin/sh", {"-c", script}));
        afterStart();
    }

    void afterStart() {
        Lines banner;
        std::string line;
        while (banner.size() < bannerLines().size() && readLine(engine, line, ReplyMs)) banner.push_back(line);
        ASSERT_EQ(banner, bannerLines());
        send(std::string(BaseSetup) + "\n");
    }

    // Sends the bytes to the engine and runs their "position" lines on the model too.
    void send(const std::string& bytes) {
        ASSERT_TRUE(sendRaw(engine, bytes));
        model(bytes);
    }
    void model(const std::string& bytes) {
        static char tokens[MaxTokens][TokenSize];
        for (const std::string& line : readerLines(bytes)) {
            int n = tokenize(line.c_str(), tokens);
            if (n < 2 || !tokenEquals(tokens[0], "position")) continue;
            // The model's game, copied where the checks read it.
            positionCommand(testEngine(), n, tokens, line.c_str());
            pos = testEngine().game;
        }
    }

    // Everything printed up to and including the next "readyok".
    Lines ready() {
        bool found = false;
        EXPECT_TRUE(sendLine(engine, "isready"));
        Lines lines = waitFor(engine, "readyok", ReplyMs, &found);
        EXPECT_TRUE(found) << "no readyok; the engine " << (waitExit(engine, 0) < 0 ? "hangs" : "has ended");
        return lines;
    }

    // Each Hash value, then "trans": the table it gave.
    template <size_t N> void checkHashCases(const HashCase (&cases)[N]) {
        for (const HashCase& c : cases) {
            send(std::string("setoption name Hash value ") + c.value + "\n");
            ASSERT_TRUE(sendLine(engine, "trans"));
            const Lines out = ready();
            if (std::string(c.sizeMB) == "max") {
                const long long entries = std::atoll(displayValue(out, "mask").c_str()) + 1;
                EXPECT_GE(entries, 33554432) << "Hash value " << c.value;
                EXPECT_LE(entries, 2147483648) << "Hash value " << c.value;
                EXPECT_EQ(entries & (entries - 1), 0) << "Hash value " << c.value;
                // A table cut to the machine is announced.
                const std::string cut = "info string Hash 65536 cut to " + displayValue(out, "sizeMB") + " MiB: ";
                const auto said =
                    std::count_if(out.begin(), out.end(), [&cut](const std::string& l) { return startsWith(l, cut); });
                EXPECT_EQ(said, entries < 2147483648 ? 1 : 0) << "Hash value " << c.value;
            } else {
                EXPECT_EQ(displayValue(out, "sizeMB"), c.sizeMB) << "Hash value " << c.value;
            }
            ASSERT_TRUE(sendLine(engine, "setoption name Hash value 16"));
        }
    }

    // What ready() returns, less the lines that name unknown command words.
    Lines readyQuietly() {
        Lines lines = ready();
        std::erase_if(lines, [](const std::string& l) { return l.rfind("info string unknown command: ", 0) == 0; });
        return lines;
    }

    // The move of the next bestmove line, which must be legal in the model's position.
    void expectLegalBestmove(const std::string& context) {
        bool found = false;
        Lines lines = waitFor(engine, "bestmove", ReplyMs, &found);
        ASSERT_TRUE(found) << context;
        const std::string& line = lines.back();
        std::string move = line.substr(9, line.find(' ', 9) == std::string::npos ? std::string::npos : line.find(' ', 9) - 9);
        std::vector<std::string> legal = legalTexts();
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << line << " after " << context;
    }

    // The engine is alive, answers, and plays a legal move in the position the model holds.
    void expectHealthy(const std::string& context) {
        ready();
        ASSERT_TRUE(sendLine(engine, "go depth 3")) << context;
        expectLegalBestmove(context);
        EXPECT_LT(waitExit(engine, 0), 0) << "the engine ended after " << context;
    }

    // A "go" that may search without limit: stopped, and its move must be legal as well.
    void goAndStop(const std::string& go) {
        send(go + "\nstop\n");
        expectLegalBestmove(go);
    }

    std::string board(const std::string& label) {
        EXPECT_TRUE(sendLine(engine, "board"));
        Lines lines = ready();
        return displayValue(lines, label);
    }

    EngineProcess engine;
};

TEST_F(Hostile, TenThousandLinesOfRandomBytesAreIgnored) {
    std::mt19937 random(20240611);
    std::string bytes;
    for (int line = 0; line < 10000; ++line) {
        // A control byte first: random bytes can spell a one-letter command ("d"), and
        // commands have tests of their own.
        bytes += '\x01';
        int length = random() % 120;
        for (int i = 0; i < length; ++i) {
            char c = static_cast<char>(random() & 255);
            bytes += c == '\n' ? '\0' : c;
        }
        bytes += '\n';
    }
    // Every kind of byte occurs: NUL, carriage return, separators and the high half.
    for (char c : {'\0', '\r', '\t', ' ', '/', '\x80', '\xff'}) EXPECT_NE(bytes.find(c), std::string::npos);
    send(bytes);
    // Nothing but the one line that names an unknown command word.
    Lines printed = ready();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "readyok");
    printed.pop_back();
    for (const std::string& line : printed)
        EXPECT_EQ(line.rfind("info string unknown command: ", 0), 0u) << "random bytes made the engine print " << line;
    expectHealthy("random bytes");
}

// Lines of command words, numbers and fragments in random order: most are malformed
// commands, some set positions. No "go", walk, "pgo" or "quit": those have tests of their own.
TEST_F(Hostile, RandomCommandSoup) {
    const char* const words[] = {
        "position", "startpos", "fen", "moves", "setoption", "name", "value", "Moves", "Clear", "Hash",
        "uci", "board", "trans", "stop", "ponderhit", "e2e4", "e7e5", "g1f3", "b8c6", "e1g1", "e7e8q",
        "a7a8", "d2d4", "rnbqkbnr", "pppppppp", "8", "PPPPPPPP", "RNBQKBNR", "4k3", "4K3", "w", "b",
        "KQkq", "-", "e3", "e6", "0", "1", "-1", "99999999999", "2147483648", "\x01", "\xff", "\t",
        "/", "//", "x", "",
    };
    constexpr int WordCount = sizeof words / sizeof words[0];
    std::mt19937 random(77);
    std::string bytes;
    for (int line = 0; line < 3000; ++line) {
        int count = 1 + random() % 16;
        for (int i = 0; i < count; ++i) bytes += std::string(words[random() % WordCount]) + (random() % 4 ? " " : "");
        bytes += '\n';
    }
    send(bytes);
    Lines out = ready();
    for (const std::string& line : out)
        EXPECT_EQ(line.find("bestmove"), std::string::npos) << "a bestmove without a search";
    expectHealthy("command soup");
}

TEST_F(Hostile, NumbersFarOutOfRangeForGo) {
    const char* const searches[] = {
        "go depth 99999999999",     "go depth -99999999999",    "go depth -1",
        "go depth 0",               "go wtime -5",              "go wtime -5 btime -5 winc -5 binc -5",
        "go btime -5 wtime 10",     "go movetime 99999999999",  "go movetime -5",
        "go movetime 0",            "go wtime 0 btime 0",       "go wtime 2147483647 winc 2147483647",
        "go wtime 99999999999 btime 99999999999 winc 99999999999 binc 99999999999 movestogo 1",
        "go movestogo -99999999999 wtime 1000", "go movestogo 99999999999 wtime 1000",
        "go movestogo 0 wtime 100", "go wtime -2147483648 winc -2147483648",
        "go depth 3 depth 99999999999 depth -7", "go wtime 1e9", "go wtime 0x7fffffff",
    };
    for (const char* go : searches) goAndStop(go);
    expectHealthy("out-of-range go values");
}

TEST_F(Hostile, NumbersFarOutOfRangeForOptions) {
    // "max": the largest table, or as large as the machine's memory allows when that is less
    // (not less than what 1024 MiB gives). Those take most of the machine's memory: the slow,
    // serial test below has them.
    const HashCase cases[] = {{"-5", "1"}, {"-99999999999999", "1"}, {"0", "1"},
                          {"abc", "1"}, {"100", "96"},            {"17x", "12"}};
    checkHashCases(cases);
    for (const char* value : {"-5", "99999999999999", "-99999999999999", "x"}) {
        for (const char* option : {"Moves", "Move Overhead"}) {
            send(std::string("setoption name ") + option + " value " + value + "\n");
            EXPECT_EQ(ready(), (Lines{"readyok"})) << option << " value " << value;
        }
    }
    expectHealthy("out-of-range option values");
}

TEST_F(Hostile, HashFarAboveTheMachineIsCutToFit) {
    const HashCase cases[] = {{"99999999999999", "max"}, {"2147483648", "max"}};
    checkHashCases(cases);
    expectHealthy("a table as large as the machine allows");
}

TEST_F(Hostile, KeywordsWithoutValuesAtTheEndOfALine) {
    for (const char* go : {"go depth", "go wtime", "go btime", "go winc", "go binc", "go movestogo",
                           "go movetime", "go infinite depth", "go depth 2 movetime", "go wtime 100 btime"})
        goAndStop(go);
    send("setoption name Hash value\nsetoption name Moves value\nsetoption name\nsetoption name Clear\n"
         "setoption name Clear Hash\nposition fen\nposition startpos moves\nposition fen 8 8 8 8 8 8 8 4K3 w\n"
         "eval\nsimple\ncomplex\npgo\nposition\nsetoption\n");
    expectHealthy("keywords without values");
    send("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves\n");
    expectHealthy("a FEN with moves but none after it");
}

TEST_F(Hostile, MalformedFenLeavesThePositionAsItWas) {
    struct Case {
        const char* fen;
        bool accepted;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", false},        // too few fields
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false}, // nine ranks
        {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 x y", false}, // seven ranks
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},    // a rank of 7 squares
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},   // a rank of 9 squares
        {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"rnbqkbnr/pppppppp/71/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},   // "71" is eight squares
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRK w KQkq - 0 1", false},
        {"xnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},   // unknown letter (7 squares)
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1", false},   // no white king
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},   // no black king
        {"8/8/8/8/8/8/8/8 w - - 0 1", false},                                  // empty board
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false},                             // two white kings
        {"4k3/8/8/8/8/4k3/8/4K3 b - - 0 1", false},                            // two black kings
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", false},                      // nine white pawns
        {"4k3/pppppppp/p7/8/8/8/8/4K3 b - - 0 1", false},                      // nine black pawns
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false},                             // pawn on the first rank
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},                             // pawn on the last rank
        {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", false},
        {"4k2p/8/8/8/8/8/8/4K3 b - - 0 1", false},
        {"4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1", false},                            // Black, not to move, in check
        {"4k3/8/8/8/8/8/8/R3K2q b - - 0 1", false},                            // White, not to move, in check
        {"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
        {"4k3/8/8/8/8/8/4Q3/4K3 b - - 0 1", true},                             // the side to move in check is fine
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ZZzz z9 abc def", true}, // junk in the other fields
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", false},     // no side to move
        {"4k3/8/8/8/8/8/8/4K3 w KQkq e6 0 1", true},                           // rights and square that cannot be
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5 e1e8 e2e4", true},
    };
    for (const Case& c : cases) {
        // From the middlegame each time, so that a refused FEN must leave exactly it behind.
        send(std::string(BaseSetup) + "\n");
        Position before = pos;
        send(std::string("position fen ") + c.fen + "\n");
        bool changed = std::memcmp(before.board, pos.board, sizeof pos.board) != 0 || before.turn != pos.turn ||
                       before.keys != pos.keys;
        EXPECT_EQ(changed, c.accepted) << c.fen;
        expectHealthy(c.fen);
    }
}

// A list of 5000 moves is read whole, and no more once one of them is not legal.
TEST_F(Hostile, MoveListsOfFiveThousandMoves) {
    std::mt19937 random(5000);
    // A random game of legal moves as long as the game lasts, then moves that are not legal
    // here, then legal-looking ones again.
    setTestStart();
    std::string game;
    int legalPlayed = 0;
    for (; legalPlayed < 600; ++legalPlayed) {
        std::vector<std::string> legal = legalTexts();
        if (legal.empty()) break;
        std::string text = legal[random() % legal.size()];
        game += " " + text;
        playGameMove(pos, parseMoveText(pos, text.c_str()));
    }
    const char* const junk[] = {"a1a1", "e9e4", "zzzz", "e2", "", "e7e8k", "h8h9", "0000", "\xff\xfe\xfd\xfc"};
    std::string list = game;
    for (int i = legalPlayed; i < 5000; ++i) list += std::string(" ") + (i % 3 ? "g1f3" : junk[random() % 9]);
    setTestStart();
    send("position startpos moves" + list + "\n");
    ASSERT_EQ(legalPlayed, 600) << "the random game ended: choose another seed";
    EXPECT_GE(pos.keys, legalPlayed);
    EXPECT_EQ(board("keys"), std::to_string(pos.keys));
    expectHealthy("a game followed by moves that are not legal");

    // Knights out and back: every move legal, all of them played, the key history compacted.
    std::string shuffle;
    for (int i = 0; i < 1250; ++i) shuffle += " g1f3 g8f6 f3g1 f6g8";
    send("position startpos moves" + shuffle + " g1f3\n");
    EXPECT_EQ(pos.rule50moves, 5001);
    EXPECT_LT(pos.keys, KeyHistoryGame);
    EXPECT_EQ(board("turn"), "0");
    EXPECT_EQ(board("keys"), std::to_string(pos.keys));
    EXPECT_EQ(board("rule50moves"), std::to_string(pos.rule50moves));
    expectHealthy("5000 legal moves");

    send("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves" + std::string(5000 * 5, ' ') +
         std::string(" e1e2 e8e7 e2e1 e7e8").append(3000, 'x') + "\n");
    expectHealthy("a FEN with a wide list");
}

class HostileFiles : public Hostile {
protected:
    void SetUp() override {
        ensureTables();
        setTestStart();
        dir = makeScratchDir("hostile");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { EXPECT_TRUE(removeScratchDir(dir)); }
    void writeFile(const std::string& name, const std::string& text) { writeScratchFile(dir, name, text); }
    std::string dir;
};

TEST_F(HostileFiles, CommandFilesThatAreNoCommandFiles) {
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero").c_str()), 0);
    ASSERT_EQ(symlink("/dev/urandom", (dir + "/urandom").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/0", (dir + "/input").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir + "/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);  // no writer: opening it would block
    writeFile("empty", "");
    std::string garbage;
    std::mt19937 random(3);
    for (int i = 0; i < 200000; ++i) garbage += static_cast<char>(random() & 255);
    writeFile("garbage", garbage);
    writeFile("wide", std::string(200000, 'q') + "\n" + std::string(100000, ' ') + "\n");
    const std::string self = "position startpos moves d2d4 d7d5\npgo self\nposition startpos moves d2d4 d7d5 c2c4\n";
    writeFile("self", self);
    startIn(dir);
    for (const char* name : {"missing", "sub", ".", "..", "zero", "urandom", "input", "dangling", "fifo",
                             "empty", "garbage", "wide"}) {
        send(std::string("pgo ") + name + "\n");
        EXPECT_EQ(readyQuietly(), (Lines{"readyok"})) << "pgo " << name;
        expectHealthy(std::string("pgo ") + name);
    }
    send("pgo self\n");
    model(self);  // the file runs once; its own "pgo self" is not followed
    EXPECT_EQ(board("keys"), "3");
    expectHealthy("pgo self");
}

TEST_F(HostileFiles, DevicesNamedFromTheirDirectory) {
    startIn("/dev");
    for (const char* name : {"zero", "null", "urandom", "stdin", "stdout", "tty", "full", "fd", "shm"}) {
        send(std::string("pgo ") + name + "\n");
        expectHealthy(std::string("pgo ") + name + " in /dev");
    }
}

TEST_F(Hostile, LinesLongerThanARead) {
    // A longer line comes in pieces, each a line of its own: here the second is a command.
    std::string wide = std::string(LineChars, 'z') + "trans" + std::string(LineChars - 5, ' ') + "x\n";
    send(wide);
    Lines out = readyQuietly();
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(displayValue(out, "sizeMB"), "96");
    send(std::string(300000, '/') + "\n" + std::string(100000, '\0') + "\n" + std::string(70000, 'a') + " b\n");
    EXPECT_EQ(readyQuietly(), (Lines{"readyok"}));
    std::string tokens;
    for (int i = 0; i < 20000; ++i) tokens += "a ";
    send("position " + tokens + "\n" + "position startpos moves " + std::string(1000, 'e') + " e2e4\n");
    expectHealthy("lines of many tokens and of wide tokens");
}

}  // namespace
