// The tree walks and the bench read the input as a search does: "isready" is answered,
// "stop" ends them with what they counted, "quit" and the end of the input end the process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/movegen.h"
#include "support/engine_process.h"
#include "support/test_position.h"

namespace {

// Commands that would run for minutes or for ever, and the last line each prints.
struct LongCommand {
    const char* command;
    const char* lastLinePrefix;
};
constexpr LongCommand LongCommands[] = {
    {"perft 64", "Nodes searched: "}, {"simple 40", "knps"}, {"complex 30", "knps"},
    {"eval 64", "score"},             {"bench", ""},
};
constexpr const char* CutLine = "info string stopped: the counts are of the part ";

void start(EngineProcess& engine) {
    ASSERT_TRUE(startEngine(engine));
    bool found = false;
    waitFor(engine, "Kestrin", 5000, &found);
    ASSERT_TRUE(found);
}

// "isready" while the walk runs, then "stop": the counts come with the line that says they are
// cut, and the engine takes commands again. The times are bounded in the timed test below.
void stopWhileWalking(const LongCommand& c, int* readyMs, int* stopMs) {
    EngineProcess engine;
    start(engine);
    sendLine(engine, c.command);
    EXPECT_TRUE(waitFor(engine, "no line comes", 300).size() <= 2u) << c.command;  // it runs
    auto sent = Clock::now();
    sendLine(engine, "isready");
    bool found = false;
    waitFor(engine, "readyok", 30000, &found);
    EXPECT_TRUE(found) << c.command;
    if (readyMs) *readyMs = msSince(sent);
    sent = Clock::now();
    sendLine(engine, "stop");
    const Lines lines = waitFor(engine, CutLine, 30000, &found);
    EXPECT_TRUE(found) << c.command;
    if (stopMs) *stopMs = msSince(sent);
    ASSERT_GE(lines.size(), 2u) << c.command;
    EXPECT_TRUE(startsWith(lines[lines.size() - 2], c.lastLinePrefix)) << c.command << ": " << lines[lines.size() - 2];
    sendLine(engine, "isready");
    waitFor(engine, "readyok", 5000, &found);
    EXPECT_TRUE(found) << c.command << ": no command taken after the stop";
    sendLine(engine, "quit");
    EXPECT_EQ(waitExit(engine, 5000), 0) << c.command;
}

TEST(WalkControl, StopEndsEveryLongWalkWithItsCounts) {
    for (const LongCommand& c : LongCommands) stopWhileWalking(c, nullptr, nullptr);
}

// "quit" and the end of the input (a GUI that has gone) end the process in the middle of a walk.
TEST(WalkControl, QuitAndTheEndOfInputEndTheProcess) {
    for (const LongCommand& c : LongCommands) {
        for (bool quit : {true, false}) {
            EngineProcess engine;
            start(engine);
            sendLine(engine, c.command);
            waitFor(engine, "no line comes", 200);
            if (quit)
                sendLine(engine, "quit");
            else
                closeInput(engine);
            EXPECT_EQ(waitExit(engine, 30000), 0) << c.command << (quit ? " then quit" : " then end of input");
        }
    }
}

TEST(WalkControl, LongWalksAnswerAndStopAtOnce) {
    for (const LongCommand& c : LongCommands) {
        int readyMs = -1, stopMs = -1;
        stopWhileWalking(c, &readyMs, &stopMs);
        EXPECT_LE(readyMs, 50) << c.command;
        EXPECT_LE(stopMs, 50) << c.command;
    }
}

// The count under a control: whole when nothing stops it, cut short and smaller at the
// first poll that says stop, and the position as it was either way.
TEST(WalkControl, PerftUnderAControlCountsWholeOrStopsAtTheAsking) {
    setTestStart();
    const Position before = pos;
    struct Asked {
        int polls = 0;
        int stopAt;
    };
    auto stopNow = [](void* context) {
        Asked& a = *static_cast<Asked*>(context);
        return ++a.polls >= a.stopAt;
    };
    Asked never{0, 1 << 30};
    WalkControl whole{stopNow, &never, 16, 16, false};
    EXPECT_EQ(perft(pos, 5, whole), perft(pos, 5));
    EXPECT_FALSE(whole.stopped);
    EXPECT_GT(never.polls, 0);
    Asked soon{0, 3};
    WalkControl cut{stopNow, &soon, 16, 16, false};
    const uint64_t partial = perft(pos, 5, cut);
    EXPECT_TRUE(cut.stopped);
    EXPECT_EQ(soon.polls, 3);
    EXPECT_LT(partial, perft(pos, 5));
    EXPECT_EQ(std::memcmp(before.board, pos.board, sizeof pos.board), 0);
    EXPECT_EQ(positionKey(before), positionKey(pos));
}

}  // namespace
