// The option "Debug Log File", through the real binary: what the log holds of a session, where
// the lines go when the option changes, and a file that cannot be opened.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include "protocol_helpers.h"
#include "support/engine_process.h"

namespace {

std::string setLog(const std::string& path) { return "setoption name Debug Log File value " + path; }

Lines fileLines(const std::string& path) {
    std::ifstream in(path);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The log's lines without their time stamps ("<< text" and ">> text"); each stamp must be of
// the log's form and none earlier than the one before.
Lines unstamped(const Lines& log, std::vector<std::string>* stamps = nullptr) {
    static const std::regex form(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) ((>>|<<) .*))");
    Lines lines;
    std::string last;
    for (const std::string& line : log) {
        std::smatch m;
        if (!std::regex_match(line, m, form)) {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }
        EXPECT_LE(last, m[1].str()) << line;
        last = m[1];
        if (stamps) stamps->push_back(m[1]);
        lines.push_back(m[2]);
    }
    return lines;
}
Lines logLines(const std::string& path, std::vector<std::string>* stamps = nullptr) {
    return unstamped(fileLines(path), stamps);
}

// Now as the log writes its stamps: UTC, to the millisecond.
std::string utcNow() {
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(now.time_since_epoch().count() % 1000));
    return text;
}

// Past the banner, which is printed before any option can be set.
void start(EngineProcess& engine) { ASSERT_TRUE(startPastBanner(engine)); }

// Whether the process holds a descriptor on the file.
bool holdsOpen(pid_t pid, const std::string& path) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = opendir(folder.c_str());
    if (!fds) return false;
    char real[4096];
    const std::string target = realpath(path.c_str(), real) ? real : path;
    bool held = false;
    while (dirent* d = readdir(fds)) {
        char link[4096];
        const ssize_t n = readlink((folder + "/" + d->d_name).c_str(), link, sizeof link - 1);
        if (n > 0 && std::string(link, n) == target) held = true;
    }
    closedir(fds);
    return held;
}

TEST(DebugLog, HoldsEveryLineOfASessionInOrderWithItsDirection) {
    const std::string dir = makeScratchDir("log");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/engine.log";
    EngineProcess engine;
    start(engine);
    // The line that opens the log was read before it: the log begins with the next one.
    const std::string before = utcNow();
    ASSERT_TRUE(sendLine(engine, setLog(path)));
    Lines expected;
    auto exchange = [&](const std::string& line, const char* lastAnswer) {
        ASSERT_TRUE(sendLine(engine, line));
        expected.push_back(">> " + line);
        if (!lastAnswer) return;
        bool found = false;
        for (const std::string& answer : waitFor(engine, lastAnswer, 20000, &found)) expected.push_back("<< " + answer);
        ASSERT_TRUE(found) << line;
    };
    exchange("uci", "uciok");
    exchange("isready", "readyok");
    // Each line is in the file once it is written, while the engine runs on.
    EXPECT_EQ(logLines(path), expected);
    exchange("position startpos moves e2e4 e7e5", nullptr);
    exchange("go depth 8", "bestmove");
    exchange("quit", nullptr);
    EXPECT_EQ(waitExit(engine, 5000), 0);
    const std::string after = utcNow();

    std::vector<std::string> stamps;
    EXPECT_EQ(logLines(path, &stamps), expected);
    ASSERT_FALSE(stamps.empty());
    EXPECT_LE(before, stamps.front());
    EXPECT_LE(stamps.back(), after);
    EXPECT_TRUE(removeScratchDir(dir));
}

TEST(DebugLog, ChangingTheFileClosesTheOldOneAndEachIsAppendedTo) {
    const std::string dir = makeScratchDir("log");
    ASSERT_FALSE(dir.empty());
    const std::string first = dir + "/first.log", second = dir + "/second.log";
    writeScratchFile(dir, "first.log", "an earlier line\n");
    EngineProcess engine;
    start(engine);
    auto ready = [&] {
        ASSERT_TRUE(sendLine(engine, "isready"));
        bool found = false;
        const Lines answer = waitFor(engine, "readyok", 5000, &found);
        ASSERT_TRUE(found);
        EXPECT_EQ(answer.size(), 1u) << answer.front();
    };
    sendLine(engine, setLog(first));
    ready();
    sendLine(engine, setLog(second));
    ready();
    EXPECT_FALSE(holdsOpen(engine.pid, first));
    EXPECT_TRUE(holdsOpen(engine.pid, second));
    // An empty value ends the log: the next line goes nowhere.
    sendLine(engine, setLog("<empty>"));
    ready();
    EXPECT_FALSE(holdsOpen(engine.pid, second));
    sendLine(engine, setLog(first));
    ready();
    sendLine(engine, "quit");
    EXPECT_EQ(waitExit(engine, 5000), 0);

    const Lines firstLines = fileLines(first);
    ASSERT_FALSE(firstLines.empty());
    EXPECT_EQ(firstLines.front(), "an earlier line");
    EXPECT_EQ(unstamped(Lines(firstLines.begin() + 1, firstLines.end())),
              (Lines{">> isready", "<< readyok", ">> " + setLog(second), ">> isready", "<< readyok", ">> quit"}));
    EXPECT_EQ(logLines(second), (Lines{">> isready", "<< readyok", ">> " + setLog("<empty>")}));
    EXPECT_TRUE(removeScratchDir(dir));
}

TEST(DebugLog, AFileThatCannotBeOpenedIsSaidAndTheSessionGoesOn) {
    const std::string dir = makeScratchDir("log");
    ASSERT_FALSE(dir.empty());
    // A folder that does not exist, and a folder where the file would be.
    for (const std::string& path : {dir + "/no/such/folder/engine.log", dir}) {
        const Lines lines = engineOutput(setLog(path) + "\nisready\nposition startpos\ngo depth 5\n");
        ASSERT_GE(lines.size(), 3u) << path;
        EXPECT_EQ(lines[0].rfind("info string Debug Log File: cannot open " + path + " (", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], "readyok");
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
    }
    DIR* folder = opendir(dir.c_str());
    ASSERT_NE(folder, nullptr);
    int entries = 0;
    while (dirent* d = readdir(folder)) entries += d->d_name[0] != '.';
    closedir(folder);
    EXPECT_EQ(entries, 0) << "nothing is made in the folder";
    EXPECT_TRUE(removeScratchDir(dir));
}

}  // namespace
