#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/uci.h"

namespace {

char tokens[MaxTokens][TokenSize];

std::vector<std::string> split(const std::string& text) {
    int n = tokenize(text.c_str(), tokens);
    return std::vector<std::string>(tokens, tokens + n);
}

using Strings = std::vector<std::string>;

TEST(Tokenize, SlashSeparatesLikeSpace) {
    EXPECT_EQ(split("position/startpos"), (Strings{"position", "startpos"}));
    EXPECT_EQ(split("position startpos"), (Strings{"position", "startpos"}));
}

TEST(Tokenize, RunsAndEdgesOfSeparatorsYieldNothing) {
    struct Case {
        const char* text;
        Strings expected;
    } cases[] = {
        {"  go \t depth\t\t5  ", {"go", "depth", "5"}},
        {"/ /a//b/ \t\n", {"a", "b"}},
        {"\n\nuci", {"uci"}},
        {"rnbqkbnr/pppppppp/8", {"rnbqkbnr", "pppppppp", "8"}},
        {"a\rb", {"a\rb"}},  // a carriage return is no separator
        {"x", {"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Tokenize, SeparatorsOnlyGiveNoTokens) {
    EXPECT_EQ(tokenize("", tokens), 0);
    EXPECT_EQ(tokenize(" / \t\n//  ", tokens), 0);
}

TEST(Tokenize, EveryTokenOfTheLongestLineFitsAndNoMore) {
    // The densest line a read hands out: one-character tokens, one separator each.
    std::string line;
    for (int i = 0; i < LineChars / 2 + 1; ++i) line += "a ";
    line.resize(LineChars);
    EXPECT_EQ(tokenize(line.c_str(), tokens), LineChars / 2 + 1);
    // Beyond a read's length (only text from elsewhere can be this long) the store ends.
    line.clear();
    for (int i = 0; i < MaxTokens + 5; ++i) line += std::to_string(i) + " ";
    ASSERT_EQ(tokenize(line.c_str(), tokens), MaxTokens);
    EXPECT_STREQ(tokens[0], "0");
    EXPECT_EQ(std::string(tokens[MaxTokens - 1]), std::to_string(MaxTokens - 1));
}

TEST(Tokenize, LongTokensAreCutTo63Characters) {
    std::string longToken(100, 'q');
    Strings result = split("go " + longToken + " depth");
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1], std::string(63, 'q'));
    EXPECT_EQ(result[2], "depth");
    EXPECT_EQ(split(std::string(63, 'z'))[0], std::string(63, 'z'));
}

TEST(TokenEquals, ExactAndCaseSensitive) {
    EXPECT_EQ(tokenEquals("Hash", "Hash"), 1);
    EXPECT_EQ(tokenEquals("hash", "Hash"), 0);
    EXPECT_EQ(tokenEquals("Hash", "Hashx"), 0);
    EXPECT_EQ(tokenEquals("", ""), 1);
    EXPECT_EQ(tokenEquals("", "a"), 0);
}

TEST(TokenValue, ReadsLeadingDigitsLikeTheCLibrary) {
    EXPECT_EQ(tokenValue("100"), 100);
    EXPECT_EQ(tokenValue("-7"), -7);
    EXPECT_EQ(tokenValue("+12MB"), 12);
    EXPECT_EQ(tokenValue("abc"), 0);
    EXPECT_EQ(tokenValue("99999999999999"), 2147483647);
    EXPECT_EQ(tokenValue("-99999999999999"), -2147483647 - 1);
}

}  // namespace
