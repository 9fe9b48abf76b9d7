// "setoption": Hash, Moves and Clear Hash, read back through "uci" and "trans".
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "protocol_helpers.h"

namespace {

std::string hashDefault(const Lines& out) {
    std::string announced = "?";
    const std::string prefix = "option name Hash type spin default ";
    for (const std::string& line : out)
        if (line.rfind(prefix, 0) == 0) announced = line.substr(prefix.size());
    return announced;
}

std::string movesDefault(const Lines& out) {
    std::string announced = "?";
    const std::string prefix = "option name Moves type spin default ";
    for (const std::string& line : out)
        if (line.rfind(prefix, 0) == 0) announced = line.substr(prefix.size());
    return announced;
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
        {"setoption name Hash 100", 32},           // four tokens: ignored
        {"setoption name hash value 16", 32},      // option words are case-sensitive
        {"setoption name Hash Value 16", 32},
        {"setoption Name Hash value 16", 32},
    };
    // One run: each case starts from 32 MB, so an ignored command shows 32.
    std::string input;
    for (const Case& c : cases) input += std::string("setoption name Hash value 32\n") + c.command + "\nuci\ntrans\n";
    Lines out = engineOutput(input);
    ASSERT_EQ(out.size(), 9 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Lines one(out.begin() + 9 * i, out.begin() + 9 * (i + 1));
        std::string mb = std::to_string(c.sizeMB);
        EXPECT_EQ(hashDefault(one), mb + " min 16 max 1024") << c.command;
        EXPECT_EQ(displayValue(one, "sizeMB"), mb) << c.command;
        EXPECT_EQ(displayValue(one, "size"), std::to_string(c.sizeMB * 65536 + 4)) << c.command;
        EXPECT_EQ(displayValue(one, "mask"), std::to_string(c.sizeMB * 65536 - 1)) << c.command;
    }
}

TEST(Options, MovesIsClampedToTwentyToThirty) {
    struct Case {
        const char* command;
        int value;
    } cases[] = {
        {"setoption name Moves value 19", 20},
        {"setoption name Moves value 31", 30},
        {"setoption name Moves value 27", 27},
        {"setoption name Moves value x", 20},
        {"setoption name Moves value 22 extra", 25},
        {"setoption name moves value 22", 25},
    };
    std::string input;
    for (const Case& c : cases) input += std::string("setoption name Moves value 25\n") + c.command + "\nuci\n";
    Lines out = engineOutput(input);
    ASSERT_EQ(out.size(), 5 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        Lines one(out.begin() + 5 * i, out.begin() + 5 * (i + 1));
        EXPECT_EQ(movesDefault(one), std::to_string(cases[i].value) + " min 20 max 30") << cases[i].command;
    }
}

TEST(Options, SettingsLastAndEachSetsOnlyItsOwn) {
    Lines out = engineOutput(
        "setoption name Moves value 21\nsetoption name Hash value 64\nuci\n"
        "setoption name Hash value 16\nuci\n");
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[2], "option name Hash type spin default 64 min 16 max 1024");
    EXPECT_EQ(out[3], "option name Moves type spin default 21 min 20 max 30");
    EXPECT_EQ(out[7], "option name Hash type spin default 16 min 16 max 1024");
    EXPECT_EQ(out[8], "option name Moves type spin default 21 min 20 max 30");
}

TEST(Options, ClearHashResetsTheDate) {
    // A search advances the date; only "Clear" followed by "Hash" takes it back to 0.
    Lines out = engineOutput(
        "go depth 1\ntrans\n"
        "setoption name Clear\ntrans\n"
        "setoption name Clear hash\ntrans\n"
        "setoption name Clear Hash now\ntrans\n"
        "go depth 1\ngo depth 1\nsetoption name Hash value 16\ntrans\n");
    EXPECT_EQ(displayValues(out, "current date"), (Lines{"1", "1", "1", "0", "0"}));
}

}  // namespace
