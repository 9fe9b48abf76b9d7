// Drives a real engine binary as a child process over pipes, for protocol tests.
//
//   EngineProcess engine;
//   ASSERT_TRUE(startEngine(engine));            // KESTRIN_BINARY by default
//   sendLine(engine, "isready");
//   auto seen = waitFor(engine, "readyok", 2000); // lines up to and including the match
//   closeInput(engine);
//   EXPECT_EQ(waitExit(engine, 2000), 0);
//
// Or in one go: EngineRun run = runEngine("uci\nquit\n"); then run.lines and run.exitCode.
// Every read takes a time-out in milliseconds, so a silent or hung child fails the test
// instead of hanging it. A child still running when the EngineProcess goes away is killed.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

struct EngineProcess {
    pid_t pid = -1;
    int toChild = -1;     // child's standard input (write end)
    int fromChild = -1;   // child's standard output (read end)
    std::string pending;  // output read but not yet returned as lines
    bool outputClosed = false;
    int exitCode = -1;    // once reaped: the exit code, or 128 + signal

    EngineProcess() = default;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;
    ~EngineProcess();
};

// Starts the program (the engine when path is null) with the given arguments.
bool startEngine(EngineProcess& engine, const char* path = nullptr, const std::vector<std::string>& args = {});

// Starts the engine and reads its banner and the empty line after it, so that the next line
// read is an answer to the test's input (the input stays open). False when either is missing.
bool startPastBanner(EngineProcess& engine, int timeoutMs = 5000);

// Writes the bytes as they are / the line plus "\n". False if the child's input is closed.
// Output arriving meanwhile is collected, so large writes cannot deadlock.
bool sendRaw(EngineProcess& engine, std::string_view bytes);
bool sendLine(EngineProcess& engine, std::string_view line);

// Next output line without its newline. False on time-out or when the output has ended
// (a last unterminated line is still returned).
bool readLine(EngineProcess& engine, std::string& line, int timeoutMs);

// Reads lines until one starts with prefix or the time-out (total) passes. Returns every
// line read, the match last; found tells whether it matched.
std::vector<std::string> waitFor(EngineProcess& engine, std::string_view prefix, int timeoutMs,
                                 bool* found = nullptr);

// Every line until the output ends or the time-out passes.
std::vector<std::string> readAll(EngineProcess& engine, int timeoutMs);

// Closes the child's standard input (end of input for the engine).
void closeInput(EngineProcess& engine);

// Waits for the child to end: its exit code (128 + signal when killed by one), or -1 when
// it is still running after the time-out.
int waitExit(EngineProcess& engine, int timeoutMs);

struct EngineRun {
    std::vector<std::string> lines;  // everything the engine printed, in order
    int exitCode;                    // -1: did not end in time (and was killed)
};

// Starts the engine, writes input, closes its input, collects all output and the exit code.
EngineRun runEngine(std::string_view input, int timeoutMs = 10000);

// Small helpers of the tests that watch the engine's lines and times.
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
inline int msSince(Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}
inline bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
