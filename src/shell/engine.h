// The engine object and the process around the dispatcher: start-up, the main reading cycle
// and shutdown, kept out of main so that a harness can run the same cycle over many inputs
// in one process.
#pragma once

#include <string>

#include "board/position.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/input.h"
#include "shell/platform.h"
#include "shell/uci.h"

// Bounds that a harness running many inputs in one process may tighten so that each input
// stays quick (the fuzzer does); the engine runs with these defaults.
struct ShellLimits {
    int walkDepth = 64;  // deepest "eval", "simple" or "complex" walk
    int hashMB = MaxHashMB;  // largest table a "Hash" option may ask for
    int goDepth = 0;     // deepest "go" (0: no bound; "ponder" and "infinite" ignore depths)
    bool debugLog = true;  // whether "Debug Log File" opens its file (a fuzzer's inputs write none)
};

// The lines that came while a walk or the bench ran (which read the input as a search does,
// but are no search that may ignore them), in the order they came: the main reading cycle
// takes them before it reads on. Whole lines, each ended by its NUL, from `start` to `end`.
constexpr int InboxChars = 4 * (LineChars + 1);
struct Inbox {
    char text[InboxChars];
    int start = 0;
    int end = 0;
};

// Command files running command files: deeper nesting is not followed.
constexpr int MaxFileDepth = 8;

// Everything the engine holds between commands. The game position is the shell's: each search
// copies it into the workers, so no search ever changes it.
struct Engine {
    Engine() : shared(table, pool) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Position game;
    TransTable table;
    ThreadPool pool;
    SearchShared shared;  // options, limits, signals, clock, poll and output; holds the table and pool
    ShellLimits limits;
    // The line being run, beside its tokens: the commands whose arguments are text read it. A
    // command is done with both before it starts a search or a walk, whose poll reads into them.
    char line[LineChars + 1];
    char tokens[MaxTokens][TokenSize];
    Inbox inbox;
    bool keepLines = false;  // a walk or the bench runs: the poll keeps the lines it does not act on
    // The command files being run, outermost first.
    FileKey runningFiles[MaxFileDepth];
    int fileDepth = 0;
    // SyzygyPath as set, and SyzygyVerify: a change of either loads the path again.
    std::string tablePath;
    bool verifyTables = false;
};

// Start-up in the engine's fixed order, with the table requested at hashMB (128 for the
// engine), ending with the banner.
void startUp(Engine& e, int hashMB);
// The search's lines said through printLine: the output start-up gives the engine.
SearchOutput printedOutput();
// The table for a "Hash" request, cut to the memory the system has free; an info string says
// so when it is smaller than the request alone would give.
void resizeTable(Engine& e, int megabytes);
// Dispatches the inbox and then standard input until quit is set.
void readingCycle(Engine& e);
// Frees the table, the workers and their threads.
void shutDown(Engine& e);

// The search's input poll (SearchShared::pollInput): reads the whole lines waiting on standard
// input, acts on "stop", "ponderhit", "quit", "isready" and the end of the input, and keeps
// the other lines in the inbox while a walk or the bench runs (a search ignores them).
void pollInput(Engine& e);
// The next line of the inbox into e.line; false when it is empty.
bool takeFromInbox(Engine& e);
// The words that act at any time, whatever runs: the same for the poll and the dispatcher.
void stopCommand(Engine& e);
void ponderHitCommand(Engine& e);
void quitCommand(Engine& e);
void endOfInput(Engine& e);
