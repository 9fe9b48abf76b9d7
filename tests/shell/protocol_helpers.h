// Small helpers shared by the protocol tests of the shell (all through the real binary).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/engine_process.h"

using Lines = std::vector<std::string>;

// A fresh directory under /tmp for command files (empty when it could not be made).
inline std::string makeScratchDir(const char* tag) {
    std::string pattern = std::string("/tmp/kestrin-") + tag + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}
// Removes the directory with everything in it; 1 on success.
inline int removeScratchDir(const std::string& dir) {
    return std::system(("rm -rf '" + dir + "'").c_str()) == 0;
}
inline void writeScratchFile(const std::string& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
}

// The three lines the engine prints before reading anything.
inline const Lines& bannerLines() {
    static const Lines banner = {"", "Kestrin 10.32f", ""};
    return banner;
}

// Runs the engine on the whole input and returns what it printed after its banner. The run
// must end by itself with exit code 0 (end of input ends the engine).
inline Lines engineOutput(const std::string& input, int timeoutMs = 20000) {
    EngineRun run = runEngine(input, timeoutMs);
    EXPECT_EQ(run.exitCode, 0) << "input:\n" << input.substr(0, 2000);
    if (run.lines.size() < 3 || !std::equal(bannerLines().begin(), bannerLines().end(), run.lines.begin())) {
        ADD_FAILURE() << "no banner";
        return run.lines;
    }
    return Lines(run.lines.begin() + 3, run.lines.end());
}

// What the engine printed for each line of the input, one line at a time: a walk reads the
// input while it runs (it answers isready at once and keeps the other lines for after it), so
// each line goes only once the one before has printed its last line ("knps" for a walk, the
// readyok of an "isready" sent after any other command).
inline Lines engineOutputLineByLine(const std::string& input, int timeoutMs = 60000) {
    EngineProcess engine;
    EXPECT_TRUE(startEngine(engine));
    waitFor(engine, "Kestrin", timeoutMs);
    std::string empty;
    readLine(engine, empty, timeoutMs);
    Lines out;
    size_t from = 0;
    while (from < input.size()) {
        const size_t end = input.find('\n', from);
        const std::string line = input.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? input.size() : end + 1;
        sendLine(engine, line);
        const bool walk = line.rfind("simple", 0) == 0 || line.rfind("complex", 0) == 0 || line.rfind("eval", 0) == 0;
        bool found = false;
        Lines got;
        if (walk) {
            got = waitFor(engine, "knps", timeoutMs, &found);
        } else {
            sendLine(engine, "isready");
            got = waitFor(engine, "readyok", timeoutMs, &found);
            if (found) got.pop_back();
        }
        EXPECT_TRUE(found) << "no end of the output of " << line;
        out.insert(out.end(), got.begin(), got.end());
        // The score line of "eval" follows its knps line.
        if (walk && line.rfind("eval", 0) == 0) {
            std::string score;
            if (readLine(engine, score, timeoutMs)) out.push_back(score);
        }
    }
    sendLine(engine, "quit");
    EXPECT_EQ(waitExit(engine, timeoutMs), 0);
    return out;
}

// A display line's value by its label ("keys", "static score", ...), from the last line
// carrying that label; "?" when there is none.
inline std::string displayValue(const Lines& lines, const std::string& label) {
    std::string value = "?";
    for (const std::string& line : lines) {
        if (line.size() != 40 || line.compare(0, label.size(), label) != 0) continue;
        if (line[label.size()] != '.' || line[29] != ' ') continue;
        size_t first = line.find_first_not_of(' ', 30);
        value = first == std::string::npos ? "" : line.substr(first);
    }
    return value;
}

// Every value of a label, in the order printed.
inline Lines displayValues(const Lines& lines, const std::string& label) {
    Lines values;
    for (const std::string& line : lines) {
        if (line.compare(0, label.size() + 1, label + ".") != 0) continue;
        values.push_back(displayValue({line}, label));
    }
    return values;
}

inline int countOf(const Lines& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
