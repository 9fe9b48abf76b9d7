// Syzygy endgame tables: loading in tablebase_load.cpp (the folder and file checks, the checksums,
// the prober in a child process), probing in tablebase_probe.cpp; they are the only files that speak
// to Fathom. A build without Fathom (KESTRIN_SYZYGY unset, the Windows build among them) compiles
// the same interface as a stub whose tables are never available. Fathom keeps the loaded tables in its own globals, so
// loading is the shell's, between searches; probing during a search only reads them.
#pragma once

#include <string>
#include <string_view>

#include "board/position.h"
#include "board/types.h"

// The probe's classes from the side to move's view, in Fathom's order. A cursed win is won
// only past the fifty-move rule, a blessed loss lost only past it.
enum TbWdl : int { TbLoss = 0, TbBlessedLoss = 1, TbDraw = 2, TbCursedWin = 3, TbWinning = 4, TbFailed = -1 };

// True when this build can load tables.
bool tablebasesBuiltIn();

enum class TbLoadCode : int {
    Loaded,     // tables found and loaded
    Unloaded,   // empty path: nothing loaded
    NoFolder,   // a folder named does not exist or cannot be read; nothing loaded
    NoTables,   // the folders hold no table file; nothing loaded
    BadFile,    // a table file failed the checks; nothing loaded
};

struct TbLoadResult {
    TbLoadCode code = TbLoadCode::Unloaded;
    int tables = 0;      // tables loaded: a material's WDL and DTZ files count once
    int unverified = 0;  // of them, those with a file that no checksum vouches for
    int largest = 0;     // men of the largest table, 0 when none is loaded
    // Not loaded: the folder or the file the code is about, and what is wrong with it. Loaded:
    // empty, or what the checks could not prove, as the end of the line that reports the load.
    char detail[4096] = "";
};

// Unloads whatever is loaded, then checks every table file of the ':'-separated folders (a
// folder named twice is read once) and loads them all, or nothing when a folder or a file fails.
// A file is checked against its MD5 sum when the engine's own list of the published 3- and
// 4-men sums names it, and with readFolderSums also when a list in its folder (any `*.md5` file,
// lines of md5sum's form) does: that reads every listed file whole, minutes for the 6-men set,
// so only when asked. Never during a search.
TbLoadResult loadTablebases(std::string_view path, bool readFolderSums = false);
void unloadTablebases();

// The MD5 sum of a file as 32 lower-case hex digits, or "" when it cannot be read.
std::string fileMd5(const std::string& path);
// The published MD5 sum of a table file of the engine's list ("KQvK.rtbw"), or nullptr.
const char* publishedMd5(std::string_view fileName);

// The probes below only while tables are loaded, for a position that tablebasePosition
// accepts with at most the largest table's men.
// The class of pos from the tables (thread-safe), TbFailed when they do not know it: a
// fifty-move count above 0, a missing table.
int probeWdl(const Position& pos);

// The loader's probe of the table for p's material (and those it leads to): true when it was
// read, a WDL table always, a DTZ table unless p is drawn.
bool probeTableOnce(const Position& p, bool wdl);

// True when pos has no castling right and at most `men` men: the tables may know it.
bool tablebasePosition(const Position& pos, int men);

// The root moves that keep the best result the tables give for pos, ranked by DTZ (WDL when
// a DTZ table is missing), moved to the front of moves in their order; returns how many are
// kept, 0 when the tables cannot rank the position (moves unchanged). score receives the
// result in the engine's band (TbWin, 0, -TbWin, shortened by the distance to a zeroing move
// when the win lies beyond the fifty-move rule and useRule50 is false). Not thread-safe: the
// driver calls it before any helper starts.
int rankRootMoves(const Position& pos, bool hasRepeated, bool useRule50, Move* moves, int count, int& score);

// Of the first count moves, all of which keep the tables' result for pos (rankRootMoves), the
// ones that reach their next capture, pawn move or mate soonest when score is a win, or put
// theirs off longest when it is a loss, moved to the front; returns how many (count for a
// draw, or when the tables cannot tell). A search below a root the tables know sees only
// equal tablebase wins, so without this it may wander until the fifty-move count forces the
// pace. Not thread-safe, like rankRootMoves.
int quickestRootMoves(const Position& pos, int score, Move* moves, int count);
