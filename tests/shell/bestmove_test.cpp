// One bestmove per search, whatever ends it: every search that holds its answer ("ponder",
// "infinite"), under every kind of limit, at full strength and weakened, ended by each of the
// words that end a hold, sent at once or once the search has had time to end by itself.
// Through the real binary, many engines at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"

namespace {

enum class Ender { PonderHit, Stop, Quit, EndOfInput };

struct Case {
    std::string setup;  // options and position
    std::string go;
    Ender ender;
    bool late;          // the ender comes once the search has had time to end by itself
    bool endsByItself;  // the search surely ends within that time (so a late quit finds it held)
};

struct Outcome {
    int bestmoves = 0;
    int exitCode = -1;
    bool answeredEnder = true;  // a stop or ponderhit got its bestmove before the input ended
};

int countBestmoves(const Lines& lines) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return startsWith(l, "bestmove"); }));
}

Outcome run(const Case& c) {
    Outcome out;
    EngineProcess engine;
    if (!startEngine(engine)) return out;
    Lines lines;
    sendRaw(engine, c.setup + c.go + "\n");
    if (c.late) {
        // readyok, from the search's poll or after it: the go line has been read.
        sendLine(engine, "isready");
        lines = waitFor(engine, "readyok", 10000);
        if (c.endsByItself) {
            // The search's closing figures: it is over and holds its answer (a slow build, under
            // a sanitizer, may take longer than any fixed wait).
            const auto closing = [](const std::string& l) { return startsWith(l, "info string knps"); };
            if (std::none_of(lines.begin(), lines.end(), closing)) {
                Lines more = waitFor(engine, "info string knps", 20000);
                lines.insert(lines.end(), more.begin(), more.end());
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    if (c.ender == Ender::PonderHit || c.ender == Ender::Stop) {
        sendLine(engine, c.ender == Ender::Stop ? "stop" : "ponderhit");
        // Ended by the word alone, before the input ends.
        bool found = countBestmoves(lines) > 0;
        Lines more = found ? Lines{} : waitFor(engine, "bestmove", 20000, &found);
        out.answeredEnder = found;
        lines.insert(lines.end(), more.begin(), more.end());
    } else if (c.ender == Ender::Quit) {
        sendLine(engine, "quit");
    }
    closeInput(engine);
    Lines rest = readAll(engine, 20000);
    lines.insert(lines.end(), rest.begin(), rest.end());
    out.bestmoves = countBestmoves(lines);
    out.exitCode = waitExit(engine, 5000);
    return out;
}

const char* enderName(Ender e) {
    return e == Ender::PonderHit ? "ponderhit" : e == Ender::Stop ? "stop" : e == Ender::Quit ? "quit" : "end of input";
}

TEST(OneBestmove, EveryHeldSearchAnswersOnceHoweverItEnds) {
    // A position with a mate in one, so that "mate 1" is proved at once.
    const std::string mateIn1 = "position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1\n";
    const std::string game = "position startpos moves e2e4 e7e5\n";
    struct Limit {
        const char* words;
        bool endsByItself;  // at full strength
    };
    const Limit limits[] = {{"depth 3", false}, {"nodes 5000", true}, {"movetime 50", false}, {"mate 1", true},
                            {"wtime 2000 btime 2000 winc 10 binc 10", false}};
    const char* strengths[] = {"", "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1350\n"};
    std::vector<Case> cases;
    for (const char* hold : {"go ponder ", "go infinite "})
        for (const Limit& l : limits)
            for (int weak = 0; weak < 2; ++weak)
                for (Ender e : {Ender::PonderHit, Ender::Stop, Ender::Quit, Ender::EndOfInput})
                    for (bool late : {false, true}) {
                        const std::string& position = std::string(l.words) == "mate 1" ? mateIn1 : game;
                        // Weakened, the node budget ends every search at once.
                        cases.push_back({std::string(strengths[weak]) + position, hold + std::string(l.words), e, late,
                                         l.endsByItself || weak == 1});
                    }
    std::vector<Outcome> outcomes(cases.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> runners;
    for (int t = 0; t < 8; ++t)
        runners.emplace_back([&] {
            for (size_t i; (i = next++) < cases.size();) outcomes[i] = run(cases[i]);
        });
    for (std::thread& t : runners) t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        const std::string what = c.setup + c.go + " then " + enderName(c.ender) + (c.late ? " later" : " at once");
        EXPECT_EQ(o.exitCode, 0) << what;
        EXPECT_TRUE(o.answeredEnder) << what;
        if (c.ender != Ender::Quit) {
            EXPECT_EQ(o.bestmoves, 1) << what;
        } else if (c.late && c.endsByItself) {
            EXPECT_EQ(o.bestmoves, 0) << what;  // held when "quit" came: nobody waits for it
        } else {
            EXPECT_LE(o.bestmoves, 1) << what;  // a search still running says its answer
        }
    }
}

}  // namespace

namespace {

// A weakened search that met its budget waits for its least think time (here half a minute
// and more); "stop", "quit" or the end of the input end the wait at once with the answer.
TEST(OneBestmove, AStopEndsAWeakenedWait) {
    const char* strengths[] = {"setoption name Skill Level value 19\n",
                               "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1350\n"};
    std::vector<std::string> problems;
    std::vector<std::thread> runners;
    std::mutex mutex;
    for (const char* strength : strengths)
        for (const char* go : {"go movetime 100000", "go wtime 6000000 btime 6000000"})
            for (Ender e : {Ender::Stop, Ender::Quit, Ender::EndOfInput})
                runners.emplace_back([&, strength, go, e] {
                    EngineProcess engine;
                    if (!startEngine(engine)) return;
                    sendRaw(engine, std::string(strength) + "position startpos\n" + go + "\nisready\n");
                    waitFor(engine, "readyok", 10000);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the budget is spent
                    if (e == Ender::Stop) sendLine(engine, "stop");
                    if (e == Ender::Quit) sendLine(engine, "quit");
                    if (e == Ender::EndOfInput) closeInput(engine);
                    bool found = false;
                    const Lines lines = waitFor(engine, "bestmove", 10000, &found);
                    closeInput(engine);
                    const int code = waitExit(engine, 5000);
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!found || code != 0 || countBestmoves(lines) != 1)
                        problems.push_back(std::string(strength) + go + " then " + enderName(e));
                });
    for (std::thread& t : runners) t.join();
    EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
