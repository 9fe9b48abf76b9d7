// "setoption": the options, read back through "trans", the search state and "uci".
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "protocol_helpers.h"
#include "search/shared.h"
#include "support/test_engine.h"
#include "shell/options.h"
#include "shell/uci.h"

namespace {

// "setoption" run in this process, for the options that print nothing of their own.
void setOption(const std::string& line) {
    static char tokens[MaxTokens][TokenSize];
    const int n = tokenize(line.c_str(), tokens);
    ASSERT_GE(n, 3) << line;
    setOptionCommand(testEngine(), n, tokens, line.c_str());
}

TEST(Options, HashTakesTheLargestPowerOfTwoWithinRange) {
    // Hash is in MiB: the largest power of two of 24-byte entries within it.
    struct Case {
        const char* command;
        long long entries;
        int mib;  // what they take, rounded up
    } cases[] = {
        {"setoption name Hash value 100", 4194304, 96},
        {"setoption name Hash value 96", 4194304, 96},
        {"setoption name Hash value 63", 2097152, 48},
        {"setoption name Hash value 17", 524288, 12},
        {"setoption name Hash value 8", 262144, 6},
        {"setoption name Hash value 1", 32768, 1},
        {"setoption name Hash value 0", 32768, 1},
        {"setoption name Hash value -5", 32768, 1},
        {"setoption name Hash value big", 32768, 1},
        {"setoption name Hash value 100 MB", 1048576, 24},  // six tokens: ignored
        {"setoption name Hash value 64 128", 1048576, 24},
        {"setoption name Hash 100", 1048576, 24},           // four tokens: ignored
        {"setoption name hash value 16", 524288, 12},       // names are matched without regard to case
        {"setoption name HASH value 64", 2097152, 48},
        {"setoption name Hash Value 16", 1048576, 24},      // the keywords are not names
        {"setoption Name Hash value 16", 1048576, 24},
    };
    // One run: each case starts from 32 MiB, so an ignored command shows its table.
    std::string input;
    for (const Case& c : cases) input += std::string("setoption name Hash value 32\n") + c.command + "\ntrans\n";
    Lines out = engineOutput(input);
    // "Hash 100" and "Hash Value 16" name no option, and say so.
    EXPECT_EQ(std::erase_if(out, [](const std::string& l) { return l.rfind("info string unknown option: ", 0) == 0; }),
              2u);
    ASSERT_EQ(out.size(), 4 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Lines one(out.begin() + 4 * i, out.begin() + 4 * (i + 1));
        EXPECT_EQ(displayValue(one, "sizeMB"), std::to_string(c.mib)) << c.command;
        EXPECT_EQ(displayValue(one, "size"), std::to_string(c.entries + 4)) << c.command;
        EXPECT_EQ(displayValue(one, "mask"), std::to_string(c.entries - 1)) << c.command;
    }
}

// The resident memory of a process in KiB, as the system counts it; -1 when it cannot be read.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (startsWith(line, "VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

TEST(Options, HashTableIsResidentOnceMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory counts as resident too";
#endif
    for (int mb : {64, 512}) {
        EngineProcess engine;
        ASSERT_TRUE(startEngine(engine));
        auto answered = [&engine](const std::string& line) {
            bool found = false;
            sendLine(engine, line);
            sendLine(engine, "isready");
            waitFor(engine, "readyok", 60000, &found);
            return found;
        };
        // The engine with the smallest table: what it takes without one, near enough.
        ASSERT_TRUE(answered("setoption name Hash value 1"));
        const long base = residentKiB(engine.pid);
        ASSERT_GT(base, 0);
        ASSERT_TRUE(answered("setoption name Hash value " + std::to_string(mb)));
        const long resident = residentKiB(engine.pid);
        EXPECT_GE(resident - base, mb * 1024L / 2) << "Hash " << mb << ": " << resident << " KiB, " << base << " without";
        EXPECT_LE(resident, base + mb * 1024L) << "Hash " << mb << ": " << resident << " KiB, " << base << " without";
    }
}

TEST(Options, SpinsAreClampedAndNamesMayHaveSeveralWords) {
    struct Case {
        const char* command;
        int moves;
        int overhead;
    } cases[] = {
        {"setoption name Moves value 19", 20, 10},
        {"setoption name Moves value 31", 30, 10},
        {"setoption name Moves value 27", 27, 10},
        {"setoption name Moves value x", 20, 10},
        {"setoption name Moves value 22 extra", 25, 10},  // a value is one token
        {"setoption name moves value 22", 22, 10},
        {"setoption name Move Overhead value 250", 25, 250},
        {"setoption name move overhead value 9000", 25, 5000},
        {"setoption name Move Overhead value -3", 25, 0},
        {"setoption name Move value 22", 25, 10},          // a part of a name is no name
        {"setoption name Overhead value 22", 25, 10},
        {"setoption name Move Overhead 22", 25, 10},       // no "value": nothing to set
        {"setoption name Ponder value true", 25, 10},      // accepted, changes nothing else
    };
    for (const Case& c : cases) {
        testShared().options.moves = 25;
        testShared().options.moveOverhead = 10;
        setOption(c.command);
        EXPECT_EQ(testShared().options.moves, c.moves) << c.command;
        EXPECT_EQ(testShared().options.moveOverhead, c.overhead) << c.command;
    }
}

// The value is the text after "value" to the end of the line, as a path would need it.
TEST(Options, TheValueIsTheRestOfTheLine) {
    const std::string wide(100, 'v');
    struct Case {
        std::string line;
        const char* name;
        int hasValue, valueTokens;
        std::string value;
    } cases[] = {
        {"setoption name SyzygyPath value /tb/a b/c d", "SyzygyPath", 1, 5, "/tb/a b/c d"},
        {"setoption name Syzygy  Path value \t C:\\tb x\t ", "Syzygy Path", 1, 2, "C:\\tb x"},
        {"setoption name Path value " + wide + " " + wide, "Path", 1, 2, wide + " " + wide},
        {"setoption name Hash value 64 128", "Hash", 1, 2, "64 128"},
        {"setoption name Hash value 64", "Hash", 1, 1, "64"},
        {"setoption name Hash value", "Hash", 1, 0, ""},
        {"setoption name Clear Hash", "Clear Hash", 0, 0, ""},
        {"setoption name Clear Hash value/x", "Clear Hash", 1, 1, "/x"},
    };
    static char tokens[MaxTokens][TokenSize];
    for (const Case& c : cases) {
        OptionSetting setting;
        ASSERT_EQ(readOptionSetting(tokenize(c.line.c_str(), tokens), tokens, c.line.c_str(), setting), 1) << c.line;
        EXPECT_STREQ(setting.name, c.name) << c.line;
        EXPECT_EQ(setting.hasValue, c.hasValue) << c.line;
        EXPECT_EQ(setting.valueTokens, c.valueTokens) << c.line;
        EXPECT_EQ(setting.value, c.value) << c.line;
    }
    for (const char* line : {"setoption name value 3", "setoption Name Hash value 3", "setoption name"}) {
        OptionSetting setting;
        EXPECT_EQ(readOptionSetting(tokenize(line, tokens), tokens, line, setting), 0) << line;
    }
}

TEST(Options, UciAnnouncesTheDefaultsNotTheCurrentValues) {
    Lines out = engineOutput(
        "setoption name Moves value 21\nsetoption name Hash value 64\nsetoption name Move Overhead value 0\nuci\n");
    EXPECT_EQ(countOf(out, "option name Hash type spin default 128 min 1 max 65536"), 1);
    EXPECT_EQ(countOf(out, "option name Moves type spin default 25 min 20 max 30"), 1);
    EXPECT_EQ(countOf(out, "option name Move Overhead type spin default 10 min 0 max 5000"), 1);
}

TEST(Options, ClearHashResetsTheDate) {
    // A search advances the date; "Clear Hash", a resize and a new game take it back to 0.
    Lines out = engineOutput(
        "go depth 1\ntrans\n"
        "setoption name Clear\ntrans\n"
        "setoption name Clear Hash now\ntrans\n"
        "setoption name clear hash\ntrans\n"
        "go depth 1\ngo depth 1\nsetoption name Hash value 16\ntrans\n"
        "go depth 1\nucinewgame\ntrans\n");
    EXPECT_EQ(displayValues(out, "current date"), (Lines{"1", "1", "1", "0", "0", "0"}));
}

}  // namespace
