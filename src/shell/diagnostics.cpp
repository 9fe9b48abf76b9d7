// The diagnostic commands: timed tree walks, the position and hash-table displays, and
// command files.
#include <cstdint>
#include <cstdio>

#include <sys/stat.h>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/state.h"
#include "search/trans.h"
#include "search/walks.h"
#include "shell/engine.h"
#include "shell/io.h"
#include "shell/uci.h"

namespace {

// Command files running command files: deeper nesting is not followed.
constexpr int MaxFileDepth = 8;

enum class Walk { Eval, Simple, Complex };

// Deeper walks could never finish, and a deep enough one would run its first line down past
// the key history and the per-ply tables (the search has MaxPly against that). The bound is
// shellLimits.walkDepth, 64 unless a harness lowers it.
int walkDepth(const char* token) {
    int depth = tokenValue(token);
    return depth > shellLimits.walkDepth ? shellLimits.walkDepth : depth;
}

void timedWalk(Walk walk, int depth) {
    resetSearchState();
    rebuildPosition(pos);
    clearHistory();
    int start = clockMs();
    switch (walk) {
    case Walk::Eval: walkEval(depth, 0); break;
    case Walk::Simple: searchState.nodes = static_cast<uint32_t>(perft(pos, depth)); break;
    case Walk::Complex: walkComplex(depth, 0); break;
    }
    int elapsed = clockMs() - start;
    uint32_t nodes = searchState.nodes;
    printLine("time......................... %10d", elapsed);
    printLine("nodes........................ %10u", nodes);
    printLine("knps......................... %10u", nodes / static_cast<uint32_t>(elapsed + 1));
    if (walk == Walk::Eval)
        printLine("score........................ %10d",
                  static_cast<int32_t>(static_cast<uint32_t>(searchState.benchScore)));
}

int castlingRight(Square king, Square rook) { return pos.moved[king] == 0 && pos.moved[rook] == 0; }

struct FileId {
    dev_t device;
    ino_t inode;
};
FileId runningFiles[MaxFileDepth];
int fileDepth = 0;

}  // namespace

void evalCommand(int, const char (*tokens)[TokenSize]) { timedWalk(Walk::Eval, walkDepth(tokens[1])); }
void simpleCommand(int, const char (*tokens)[TokenSize]) { timedWalk(Walk::Simple, walkDepth(tokens[1])); }
void complexCommand(int, const char (*tokens)[TokenSize]) { timedWalk(Walk::Complex, walkDepth(tokens[1])); }

void boardCommand(int, const char (*)[TokenSize]) {
    rebuildPosition(pos);
    clearHistory();
    char enpassant[3];
    char capture[3];
    squareText(pos.enpassantSquare, enpassant);
    squareText(pos.captureSquare, capture);
    printLine("winner....................... %10d", winner(pos));
    printLine("white O-O.................... %10d", castlingRight(E1, H1));
    printLine("white O-O-O.................. %10d", castlingRight(E1, A1));
    printLine("black O-O.................... %10d", castlingRight(E8, H8));
    printLine("black O-O-O.................. %10d", castlingRight(E8, A8));
    printLine("turn......................... %10d", pos.turn == White ? 1 : 0);
    printLine("enpassant square............. %10s", enpassant);
    printLine("capture square............... %10s", capture);
    printLine("rule50moves.................. %10d", pos.rule50moves);
    printLine("keys......................... %10d", pos.keys);
    printLine("static score................. %10d", evaluate(pos, evalCaches, -Infinity, Infinity));
}

void transCommand(int, const char (*)[TokenSize]) {
    printLine("sizeMB....................... %10d", trans.sizeMB);
    printLine("size......................... %10d", trans.size);
    printLine("mask......................... %10d", trans.mask);
    printLine("current date................. %10d", trans.currentDate);
}

void pgoCommand(int, const char (*tokens)[TokenSize]) {
    if (searchState.quit || fileDepth >= MaxFileDepth) return;
    // Only regular files: a directory reads nothing and a named pipe could block forever.
    struct stat info;
    if (stat(tokens[1], &info) != 0 || !S_ISREG(info.st_mode)) return;
    for (int i = 0; i < fileDepth; ++i)
        if (runningFiles[i].device == info.st_dev && runningFiles[i].inode == info.st_ino) return;
    std::FILE* file = std::fopen(tokens[1], "r");
    if (!file) return;
    runningFiles[fileDepth++] = {info.st_dev, info.st_ino};
    // A file without "quit" ends here and standard input takes over again.
    while (!searchState.quit && dispatch(file, 0) >= 0) {
    }
    --fileDepth;
    std::fclose(file);
}
