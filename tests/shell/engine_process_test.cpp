// The child-process driver itself, against small standard programs instead of the engine.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"

namespace {

TEST(EngineProcessDriver, EchoesLinesThroughCat) {
    EngineProcess cat;
    ASSERT_TRUE(startEngine(cat, "/bin/cat"));
    ASSERT_TRUE(sendLine(cat, "first"));
    ASSERT_TRUE(sendLine(cat, "second"));
    std::string line;
    ASSERT_TRUE(readLine(cat, line, 2000));
    EXPECT_EQ(line, "first");
    bool found = false;
    // "sec" is only part of the line, yet the whole line comes back. "first" is absent because
    // readLine has already taken it.
    auto seen = waitFor(cat, "sec", 2000, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(seen, (std::vector<std::string>{"second"}));
    // cat ends only when its input does, so without this the read would time out and waitExit
    // would return -1.
    closeInput(cat);
    EXPECT_FALSE(readLine(cat, line, 2000));  // output ends with the input
    EXPECT_EQ(waitExit(cat, 2000), 0);
}

TEST(EngineProcessDriver, TimesOutOnSilence) {
    EngineProcess cat;
    ASSERT_TRUE(startEngine(cat, "/bin/cat"));
    std::string line;
    EXPECT_FALSE(readLine(cat, line, 50));
    // Starts as true, so that the check below proves waitFor writes false on a timeout.
    bool found = true;
    EXPECT_TRUE(waitFor(cat, "x", 50, &found).empty());
    EXPECT_FALSE(found);
    EXPECT_EQ(waitExit(cat, 50), -1);  // still running: it waits for input
}

TEST(EngineProcessDriver, LargeWritesDoNotDeadlock) {
    // Far more than a pipe holds in each direction at once.
    std::string big(300000, 'x');
    EngineProcess cat;
    ASSERT_TRUE(startEngine(cat, "/bin/cat"));
    // cat stops reading once its output pipe is full, so a driver that wrote without taking in
    // output would block here for good.
    ASSERT_TRUE(sendLine(cat, big));
    closeInput(cat);
    auto lines = readAll(cat, 5000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], big);
    EXPECT_EQ(waitExit(cat, 2000), 0);
}

TEST(EngineProcessDriver, ReportsExitCodesAndMissingPrograms) {
    EngineProcess failing;
    // The last line has no newline and must still be returned.
    ASSERT_TRUE(startEngine(failing, "/bin/sh", {"-c", "printf 'a\\nlast'; exit 3"}));
    auto lines = readAll(failing, 2000);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "last"}));
    EXPECT_EQ(waitExit(failing, 2000), 3);

    EngineProcess missing;
    // The start itself succeeds. The missing program shows only in the exit code, 127 as in a
    // shell.
    ASSERT_TRUE(startEngine(missing, "/nonexistent/program"));
    EXPECT_EQ(waitExit(missing, 2000), 127);
}

}  // namespace
