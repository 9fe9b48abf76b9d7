// The engine's command line: the words it takes besides a UCI session, and what it says of
// any other argument. None of them starts the session, so none waits for input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_helpers.h"
#include "search/tablebase.h"
#include "shell/uci.h"
#include "support/engine_process.h"

namespace {

struct Outcome {
    Lines out;
    Lines err;
    int exitCode;
};

// Runs the engine with the arguments and "uci" waiting on its open input, which a program
// that started the session would answer and then wait on for more.
Outcome runWith(const std::vector<std::string>& args) {
    const std::string dir = makeScratchDir("args");
    EXPECT_FALSE(dir.empty());
    const std::string errors = dir + "/stderr";
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>'" + errors + "'", KESTRIN_BINARY};
    shell.insert(shell.end(), args.begin(), args.end());
    EngineProcess engine;
    Outcome o;
    EXPECT_TRUE(startEngine(engine, "/bin/sh", shell));
    sendLine(engine, "uci");
    o.out = readAll(engine, 5000);
    o.exitCode = waitExit(engine, 5000);
    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);) o.err.push_back(line);
    removeScratchDir(dir);
    return o;
}

TEST(CommandLine, VersionNamesTheEngineAndItsBuild) {
    const Outcome o = runWith({"--version"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.err.empty());
    ASSERT_EQ(o.out.size(), 2u);
    EXPECT_EQ(o.out[0], EngineName);
    EXPECT_EQ(o.out[1].rfind("built for ", 0), 0u) << o.out[1];
    const std::string tables = tablebasesBuiltIn() ? ", Syzygy tablebases built in" : ", Syzygy tablebases not built in";
    EXPECT_NE(o.out[1].find(tables), std::string::npos) << o.out[1];
}

TEST(CommandLine, HelpIsOneScreenNamingEveryWord) {
    const Outcome o = runWith({"--help"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.err.empty());
    EXPECT_LE(o.out.size(), 24u);
    std::string text;
    for (const std::string& line : o.out) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_NE(line, "uciok");
        text += line + "\n";
    }
    for (const char* word : {"UCI", "bench", "--version", "--help"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
}

TEST(CommandLine, AnyOtherArgumentIsNamedOnStandardErrorWithExitCodeTwo) {
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--bogus"}, "--bogus"}, {{"-h"}, "-h"}, {{"uci"}, "uci"}, {{""}, ""},
        {{"bench", "16"}, "16"},  {{"--help", "--version"}, "--version"},
    };
    for (const auto& c : cases) {
        const Outcome o = runWith(c.args);
        EXPECT_EQ(o.exitCode, 2) << c.args[0];
        EXPECT_TRUE(o.out.empty()) << c.args[0] << ": " << o.out.front();
        ASSERT_EQ(o.err.size(), 1u) << c.args[0];
        EXPECT_NE(o.err[0].find("unknown argument '" + c.named + "'"), std::string::npos) << o.err[0];
    }
}

}  // namespace
