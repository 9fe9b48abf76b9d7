// "setoption": the options, read back through "trans", the search state and "uci".
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "protocol_helpers.h"
#include "search/shared.h"
#include "support/test_engine.h"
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
    struct Case {
        const char* command;
        int sizeMB;
    } cases[] = {
        {"setoption name Hash value 100", 64},
        {"setoption name Hash value 63", 32},
        {"setoption name Hash value 17", 16},
        {"setoption name Hash value 0", 16},
        {"setoption name Hash value -5", 16},
        {"setoption name Hash value big", 16},
        {"setoption name Hash value 100 MB", 32},  // six tokens: ignored
        {"setoption name Hash value 64 128", 32},
        {"setoption name Hash 100", 32},           // four tokens: ignored
        {"setoption name hash value 16", 16},      // names are matched without regard to case
        {"setoption name HASH value 64", 64},
        {"setoption name Hash Value 16", 32},      // the keywords are not names
        {"setoption Name Hash value 16", 32},
    };
    // One run: each case starts from 32 MB, so an ignored command shows 32.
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
        std::string mb = std::to_string(c.sizeMB);
        EXPECT_EQ(displayValue(one, "sizeMB"), mb) << c.command;
        EXPECT_EQ(displayValue(one, "size"), std::to_string(c.sizeMB * 65536 + 4)) << c.command;
        EXPECT_EQ(displayValue(one, "mask"), std::to_string(c.sizeMB * 65536 - 1)) << c.command;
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
    EXPECT_EQ(countOf(out, "option name Hash type spin default 128 min 16 max 65536"), 1);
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
