// libFuzzer target: every input is the whole standard input of one engine run. It goes
// through the real line reader, tokenizer and dispatcher (from the reading cycle, and the
// poll of every search and walk), so positions, move lists, options, the diagnostic
// commands, "pgo" and "go" all see arbitrary bytes. Nothing is filtered.
//
// Per input: descriptor 0 is a memory file holding the bytes, the engine is put back into
// its state after start-up, and the reading cycle runs, in a directory of command files for
// "pgo", until the end of the bytes ends it as "quit" does. Output goes to /dev/null.
// Every "go" and every walk must leave the game position as it found it, and after the
// input the Position must still be one a game can reach, with every derived field matching
// the board; anything else aborts (the link wraps those commands, see CMakeLists.txt).
//
// Bounds that keep one input quick, none of which rejects any text:
//  - walks ("eval", "simple", "complex") go at most 2 plies deep;
//  - "Hash" gets at most 16 MB (the table starts at 16 MB);
//  - "go" searches at most 3 plies (the engine's limits.goDepth bounds the request);
//  - "Debug Log File" opens no file (an input could name any file of the machine);
//  - a search, a walk or the bench reads the rest of the input at its first poll, finds its
//    end there and stops, so each of them, "infinite" and "ponder" too, ends at its first poll; the link
//    wraps resetWorker (-Wl,--wrap) so that thread 0's first poll comes after FuzzPollNodes
//    nodes instead of the engine's interval.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/attacks.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/root.h"
#include "search/shared.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/engine.h"
#include "shell/input.h"

namespace {

constexpr int FuzzHashMB = 16;
constexpr int FuzzWalkDepth = 2;
constexpr int FuzzGoDepth = 3;
constexpr int FuzzPollNodes = 1000;

char filesDir[] = "/tmp/kestrin-fuzz-XXXXXX";
int startDir = -1;
int searchStarted = 1;

// The engine every input runs in, and its game position; it lives as long as the process.
Engine& engine = *new Engine();
Position& pos = engine.game;

const char* const fileNames[] = {"cmds", "self", "ping", "pong", "quit", "long", "zero", "input"};

void writeFile(const char* name, const std::string& text) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Command files for "pgo", named from this directory, where the engine runs. Among them
// files that run themselves or each other, a directory, a line longer than a read, and
// names for /dev/zero and for the input itself.
void makeCommandFiles() {
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || !mkdtemp(filesDir) || chdir(filesDir) != 0) std::abort();
    writeFile("cmds", "position startpos moves e2e4 e7e5 g1f3\ngo depth 2\nboard\nsimple 2\nisready\n");
    writeFile("self", "isready\npgo self\nboard\n");
    writeFile("ping", "trans\npgo pong\n");
    writeFile("pong", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\npgo ping\n");
    writeFile("quit", "board\nquit\nboard\n");
    writeFile("long", std::string(70000, 'e') + "\nposition startpos moves " + std::string(66000, 'x') + " e2e4\n");
    mkdir("dir", 0700);
    if (symlink("/dev/zero", "zero") != 0) std::abort();
    // The input's own bytes, read a second time from the start.
    if (symlink("/proc/self/fd/0", "input") != 0) std::abort();
    if (fchdir(home) != 0) std::abort();
    close(home);
}

void removeCommandFiles() {
    for (const char* name : fileNames) unlink((std::string(filesDir) + "/" + name).c_str());
    rmdir((std::string(filesDir) + "/dir").c_str());
    rmdir(filesDir);
}

void fail(const char* what) {
    std::fprintf(stderr, "kestrin_fuzz: corrupt state after the input: %s\n", what);
    std::abort();
}

constexpr bool realSquare(int s) { return (s & 15) >= 4 && (s & 15) <= 11 && (s >> 4) >= 4 && (s >> 4) <= 11; }

bool sameList(const SquareList& a, const SquareList& b) {
    if (a.count != b.count || a.count < 0 || a.count > 16) return false;
    // Make and unmake may leave the men of a list in another order than a rebuild.
    for (int i = 0; i < a.count; ++i) {
        int found = 0;
        for (int j = 0; j < b.count; ++j) found += a.square[i] == b.square[j];
        if (found != 1) return false;
    }
    return true;
}

// The Position after an input: a position of a game (guards intact, one king a side, no
// pawn on an end rank, the side not to move not in check), and everything the moves keep
// up incrementally equal to a rebuild from the board.
void checkPosition() {
    static Position kept;
    std::memcpy(&kept, &pos, sizeof pos);
    if (pos.turn != White && pos.turn != Black) fail("turn");
    int kings[2] = {0, 0};
    for (int s = 0; s < 256; ++s) {
        int code = pos.board[s];
        if (!realSquare(s)) {
            if (code != Guard) fail("guard square");
            continue;
        }
        if (code == Empty) continue;
        if (code < 9 || code > 22 || codeType(code) == NoType || codeType(code) > King) fail("piece code");
        int side = code & White ? 0 : 1;
        if (codeType(code) == King) ++kings[side];
        if (codeType(code) == Pawn && ((s >> 4) == 4 || (s >> 4) == 11)) fail("pawn on an end rank");
    }
    if (kings[0] != 1 || kings[1] != 1) fail("kings");
    if (pos.keys < 0 || pos.keys > KeyHistoryGame) fail("key history length");
    rebuildPosition(pos);
    if (pos.pawnKey != kept.pawnKey || pos.pieceKey != kept.pieceKey || pos.materialKey != kept.materialKey)
        fail("keys differ from a rebuild");
    for (int c = 0; c < 2; ++c) {
        const PieceList& a = kept.lists[c];
        const PieceList& b = pos.lists[c];
        if (a.king != b.king || a.pieceCount != b.pieceCount) fail("king or piece count");
        for (int t = Pawn; t <= Queen; ++t)
            if (!sameList(a.list[t], b.list[t])) fail("piece list");
        if (std::memcmp(a.pawnFiles, b.pawnFiles, sizeof a.pawnFiles) != 0) fail("pawn files");
        if (std::memcmp(a.pawnAttacks, b.pawnAttacks, sizeof a.pawnAttacks) != 0) fail("pawn attacks");
    }
    int inCheck = pos.turn == White ? attackedBy<White>(pos, listOf(pos, Black).king)
                                    : attackedBy<Black>(pos, listOf(pos, White).king);
    if (inCheck) fail("the side not to move is in check");
    const uint64_t entries = engine.table.mask + 1;
    if (entries & (entries - 1) || entries < transEntriesFor(MinHashMB) || entries > transEntriesFor(FuzzHashMB) ||
        engine.table.size != entries + 4 || !engine.table.entries)
        fail("hash table");
}

// The game position before a search or a walk: everything but the piece lists, whose
// order a rebuild may change (the check after each input compares them as sets).
Position gameBefore;

void keepGame() { std::memcpy(&gameBefore, &pos, sizeof pos); }

void checkGameKept(const char* command) {
    const Position& a = gameBefore;
    const Position& b = pos;
    int keys = a.keys < 0 || a.keys > KeyHistoryGame ? 0 : a.keys;
    bool same = std::memcmp(a.board, b.board, sizeof a.board) == 0 &&
                std::memcmp(a.moved, b.moved, sizeof a.moved) == 0 && a.turn == b.turn &&
                a.enpassantSquare == b.enpassantSquare && a.rule50moves == b.rule50moves &&
                a.captureSquare == b.captureSquare && a.keys == b.keys && a.pawnKey == b.pawnKey &&
                a.pieceKey == b.pieceKey && a.materialKey == b.materialKey &&
                std::memcmp(a.keyHistory, b.keyHistory, sizeof(HashKey) * keys) == 0;
    if (!same) {
        std::fprintf(stderr, "kestrin_fuzz: \"%s\" changed the game position\n", command);
        std::abort();
    }
}

// Everything start-up leaves behind, again.
void resetEngine() {
    // A smaller table that an input asked for is made anew at the start-up size. Only a search
    // writes the table, and each starts with a reset (walks too, which is harmless): a table no
    // search has seen since its last clearing stays as it is.
    if (engine.table.mask + 1 != transEntriesFor(FuzzHashMB)) transAllocate(engine.table, FuzzHashMB);
    else if (searchStarted) transClear(engine.table);
    resetInput();
    engine.shared.options = SearchOptions{};
    setThreadCount(engine.pool, engine.shared, 1);
    resetSearch(engine.shared);
    searchStarted = 0;
    Worker& w = mainWorker(engine.pool);
    if (!allocateEvalCaches(w.caches)) std::abort();
    setStartPosition(pos);
    rebuildPosition(pos);
    clearHistory(w.history);
}

// The engine runs inside the directory of command files, so a crash found there would be
// written into it: unless told otherwise, write findings where the fuzzer was started.
void keepArtifactsHere(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return;
    static std::string prefix;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    prefix = std::string("-artifact_prefix=") + cwd + "/";
    static char** args = new char*[*argc + 2];
    for (int i = 0; i < *argc; ++i) args[i] = (*argv)[i];
    args[*argc] = prefix.data();
    args[*argc + 1] = nullptr;
    *argv = args;
    ++*argc;
}

}  // namespace

// Routines wrapped at the link (-Wl,--wrap with their linker names), seen from the shell.
extern "C" {
void __real__Z11resetWorkerR6Worker(Worker& w);
void __real__Z9runSearchR10ThreadPoolR12SearchSharedRK8PositionRK9GoRequest(ThreadPool& pool, SearchShared& shared,
                                                                           const Position& root,
                                                                           const GoRequest& request);
void __real__Z8walkEvalR6Workerii(Worker& w, int depth, int ply);
void __real__Z11walkComplexR6Workerii(Worker& w, int depth, int ply);
uint64_t __real__Z5perftR8Positioni(Position& game, int depth);

// Every reset of thread 0's counters, and each "go" starts with one, brings the first poll forward.
void __wrap__Z11resetWorkerR6Worker(Worker& w) {
    __real__Z11resetWorkerR6Worker(w);
    if (w.id != 0) return;
    w.pollCountdown = FuzzPollNodes;
    searchStarted = 1;
}

// A search or a walk must leave the game position exactly as it found it.
void __wrap__Z9runSearchR10ThreadPoolR12SearchSharedRK8PositionRK9GoRequest(ThreadPool& pool, SearchShared& shared,
                                                                           const Position& root,
                                                                           const GoRequest& request) {
    keepGame();
    __real__Z9runSearchR10ThreadPoolR12SearchSharedRK8PositionRK9GoRequest(pool, shared, root, request);
    checkGameKept("go");
}
void __wrap__Z8walkEvalR6Workerii(Worker& w, int depth, int ply) {
    keepGame();
    __real__Z8walkEvalR6Workerii(w, depth, ply);
    checkGameKept("eval");
}
void __wrap__Z11walkComplexR6Workerii(Worker& w, int depth, int ply) {
    keepGame();
    __real__Z11walkComplexR6Workerii(w, depth, ply);
    checkGameKept("complex");
}
uint64_t __wrap__Z5perftR8Positioni(Position& game, int depth) {
    keepGame();
    uint64_t count = __real__Z5perftR8Positioni(game, depth);
    checkGameKept("simple");
    return count;
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    keepArtifactsHere(argc, argv);
    makeCommandFiles();
    std::atexit(removeCommandFiles);
    int null = open("/dev/null", O_WRONLY);
    int input = memfd_create("kestrin-fuzz-input", 0);
    if (null < 0 || input < 0 || dup2(null, 1) != 1 || dup2(input, 0) != 0) std::abort();
    close(null);
    close(input);
    engine.limits.walkDepth = FuzzWalkDepth;
    engine.limits.hashMB = FuzzHashMB;
    engine.limits.goDepth = FuzzGoDepth;
    engine.limits.debugLog = false;
    startUp(engine, FuzzHashMB);
    startDir = open(".", O_RDONLY | O_DIRECTORY);
    if (startDir < 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(0, 0) != 0 || pwrite(0, data, size, 0) != static_cast<ssize_t>(size) ||
        lseek(0, 0, SEEK_SET) != 0)
        std::abort();
    resetEngine();
    if (chdir(filesDir) != 0) std::abort();
    readingCycle(engine);
    if (fchdir(startDir) != 0) std::abort();
    checkPosition();
    return 0;
}
