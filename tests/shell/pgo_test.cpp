// "pgo": command files, named from the engine's working directory or by their whole path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "protocol_helpers.h"
#include "support/engine_process.h"

namespace {

class CommandFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeScratchDir("pgo");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { EXPECT_TRUE(removeScratchDir(dir)); }
    void writeFile(const std::string& name, const std::string& text) { writeScratchFile(dir, name, text); }
    // The engine in the test directory, with few file descriptors so that a file left open
    // by every "pgo" runs out of them.
    Lines run(const std::string& input, int* exitCode = nullptr) {
        EngineProcess engine;
        std::string script = "cd '" + dir + "' && ulimit -n 32 && exec '" KESTRIN_BINARY "'";
        EXPECT_TRUE(startEngine(engine, "/bin/sh", {"-c", script}));
        sendRaw(engine, input);
        closeInput(engine);
        Lines lines = readAll(engine, 20000);
        int code = waitExit(engine, 5000);
        if (exitCode) *exitCode = code;
        else EXPECT_EQ(code, 0);
        if (lines.size() < 3) return {};
        return Lines(lines.begin() + 3, lines.end());
    }
    std::string dir;
};

TEST_F(CommandFiles, FileWithoutQuitReturnsToStandardInput) {
    writeFile("cmds", "isready\r\nposition startpos moves e2e4\n\nboard\n");
    Lines out = run("pgo cmds\nisready\nboard\n");
    EXPECT_EQ(countOf(out, "readyok"), 2);
    EXPECT_EQ(displayValues(out, "keys"), (Lines{"1", "1"}));
}

TEST_F(CommandFiles, QuitInTheFileEndsTheEngine) {
    writeFile("cmds", "uci\nquit\nisready\n");
    int code = -1;
    Lines out = run("pgo cmds\nisready\n", &code);
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "uciok");  // nothing after the file's "quit" is read
}

TEST_F(CommandFiles, MissingFilesAndDirectoriesDoNothing) {
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    Lines out = run("pgo missing\npgo sub\npgo .\npgo ..\nisready\n");
    EXPECT_EQ(out, (Lines{"readyok"}));
}

// The name is the rest of the line: it may hold slashes and spaces, and the blanks around
// it are not part of it.
TEST_F(CommandFiles, TheNameIsTheRestOfTheLine) {
    ASSERT_EQ(mkdir((dir + "/sub dir").c_str(), 0700), 0);
    writeFile("sub dir/cmds", "isready\n");
    writeFile("sub", "position startpos moves e2e4\n");  // what a name cut at a space or "/" would run
    writeFile("dir", "position startpos moves e2e4\n");
    writeFile("cmds", "position startpos moves e2e4\n");
    const std::string names[] = {"sub dir/cmds", "  sub dir/cmds \t", "./sub dir//cmds", dir + "/sub dir/cmds"};
    for (const std::string& name : names) {
        Lines out = run("pgo " + name + "\nboard\n");
        EXPECT_EQ(countOf(out, "readyok"), 1) << name;
        EXPECT_EQ(displayValue(out, "keys"), "0") << name;
    }
    EXPECT_EQ(run("pgo sub dir\npgo sub dir/\nisready\n"), (Lines{"readyok"}));  // a directory runs nothing
}

TEST_F(CommandFiles, AFileRunningItselfIsNotFollowed) {
    writeFile("self", "isready\npgo self\nisready\n");
    writeFile("a", "isready\npgo b\n");
    writeFile("b", "isready\npgo a\n");
    EXPECT_EQ(countOf(run("pgo self\n"), "readyok"), 2);
    EXPECT_EQ(countOf(run("pgo a\n"), "readyok"), 2);
}

// The nested file runs in place, then the outer file goes on after its "pgo" line. Inside,
// the running outer file is refused under its own name and under a second name (a hard link).
TEST_F(CommandFiles, ANestedFileRunsInPlace) {
    writeFile("outer", "isready\npgo inner\nposition startpos moves e2e4\nboard\n");
    writeFile("inner", "position startpos moves d2d4 d7d5\nboard\npgo outer\npgo alias\npgo inner\n");
    ASSERT_EQ(link((dir + "/outer").c_str(), (dir + "/alias").c_str()), 0);
    Lines out = run("pgo outer\nisready\n");
    EXPECT_EQ(displayValues(out, "keys"), (Lines{"2", "1"}));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "readyok");
    EXPECT_EQ(out.back(), "readyok");
    EXPECT_EQ(countOf(out, "readyok"), 2);
}

TEST_F(CommandFiles, NestingStopsAtEightFiles) {
    for (int i = 0; i < 12; ++i) writeFile("f" + std::to_string(i), "isready\npgo f" + std::to_string(i + 1) + "\n");
    EXPECT_EQ(countOf(run("pgo f0\nisready\n"), "readyok"), 8 + 1);
}

TEST_F(CommandFiles, FilesAreClosedWhenDone) {
    writeFile("one", "isready\n");
    std::string input;
    for (int i = 0; i < 200; ++i) input += "pgo one\n";
    EXPECT_EQ(countOf(run(input), "readyok"), 200);
}

}  // namespace
