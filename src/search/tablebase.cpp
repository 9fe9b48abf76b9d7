#include "search/tablebase.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "board/tables.h"

#ifdef KESTRIN_SYZYGY
#include <tbprobe.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/notation.h"
#endif

namespace {

// The board as Fathom reads it: one bit per square, a1 = 0 .. h8 = 63, which is square64's order.
struct Bitboards {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
};

uint64_t typeBits(const Position& pos, int type) {
    uint64_t bits = 0;
    for (const PieceList& l : pos.lists)
        for (int i = 0; i < l.list[type].count; ++i) bits |= squareBit(l.list[type].square[i]);
    return bits;
}

uint64_t colourBits(const PieceList& l) {
    uint64_t bits = squareBit(l.king);
    for (int type = Pawn; type <= Queen; ++type)
        for (int i = 0; i < l.list[type].count; ++i) bits |= squareBit(l.list[type].square[i]);
    return bits;
}

[[maybe_unused]] Bitboards bitboardsOf(const Position& pos) {
    const PieceList& w = listOf(pos, White);
    const PieceList& b = listOf(pos, Black);
    return {colourBits(w),
            colourBits(b),
            squareBit(w.king) | squareBit(b.king),
            typeBits(pos, Queen),
            typeBits(pos, Rook),
            typeBits(pos, Bishop),
            typeBits(pos, Knight),
            typeBits(pos, Pawn),
            pos.enpassantSquare ? static_cast<unsigned>(square64[pos.enpassantSquare]) : 0u,
            pos.turn == White};
}

}  // namespace

bool tablebasePosition(const Position& pos, int men) {
    return std::popcount(pos.occupied) <= men && !castlingRightExists<White, ShortSide>(pos) &&
           !castlingRightExists<White, LongSide>(pos) && !castlingRightExists<Black, ShortSide>(pos) &&
           !castlingRightExists<Black, LongSide>(pos);
}

#ifndef KESTRIN_SYZYGY

bool tablebasesBuiltIn() { return false; }
TbLoadResult loadTablebases(std::string_view path) {
    TbLoadResult r;
    if (!path.empty()) r.code = TbLoadCode::NoTables;
    return r;
}
void unloadTablebases() {}
int probeWdl(const Position&) { return TbFailed; }
int rankRootMoves(const Position&, bool, bool, Move*, int, int&) { return 0; }
int quickestRootMoves(const Position&, int, Move*, int count) { return count; }

#else

namespace {

// The first four bytes of every WDL and every DTZ file.
constexpr unsigned char WdlMagic[4] = {0x71, 0xe8, 0x23, 0x5d};
constexpr unsigned char DtzMagic[4] = {0xd7, 0x66, 0x0c, 0xa5};
// Fathom refuses a file whose size is not 16 past a multiple of 64, and says so on standard
// output, which must carry protocol lines only: such a file is refused here first. The
// smallest tables (KBvK, KNvK) take 80 bytes.
constexpr std::uintmax_t MinTableBytes = 80;

// A table name as Fathom looks for it: K, up to five men, v, K, up to five men; at most 7 in all.
bool tableName(const std::string& stem) {
    const auto side = [](const std::string& s) {
        if (s.empty() || s[0] != 'K') return false;
        for (size_t i = 1; i < s.size(); ++i)
            if (std::strchr("QRBNP", s[i]) == nullptr) return false;
        return true;
    };
    const size_t v = stem.find('v');
    if (v == std::string::npos || stem.size() - 1 > 7) return false;
    return side(stem.substr(0, v)) && side(stem.substr(v + 1));
}

void say(TbLoadResult& r, TbLoadCode code, const char* what, const std::string& where) {
    r.code = code;
    std::snprintf(r.detail, sizeof r.detail, "%s: %s", what, where.c_str());
}

struct TableFile {
    std::string path;
    std::string stem;  // the material: KQvKR
    bool wdl;
};

// Every table file in the folder checked: true, with the files added to the list, when all are sound.
bool checkFolder(const std::string& folder, TbLoadResult& r, std::vector<TableFile>& files) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        say(r, TbLoadCode::NoFolder, "no such folder", folder);
        return false;
    }
    for (const fs::directory_entry& entry : it) {
        const fs::path& p = entry.path();
        const std::string ext = p.extension().string();
        const bool wdl = ext == ".rtbw";
        if (!(wdl || ext == ".rtbz") || !tableName(p.stem().string())) continue;
        const std::string name = p.string();
        if (!entry.is_regular_file(error)) {
            say(r, TbLoadCode::BadFile, "not a file", name);
            return false;
        }
        const std::uintmax_t size = entry.file_size(error);
        if (error || size < MinTableBytes || size % 64 != 16) {
            say(r, TbLoadCode::BadFile, "truncated table", name);
            return false;
        }
        unsigned char head[4] = {};
        std::FILE* f = std::fopen(name.c_str(), "rb");
        const bool read = f != nullptr && std::fread(head, 1, 4, f) == 4;
        if (f != nullptr) std::fclose(f);
        if (!read) {
            say(r, TbLoadCode::BadFile, "unreadable table", name);
            return false;
        }
        if (std::memcmp(head, wdl ? WdlMagic : DtzMagic, 4) != 0) {
            say(r, TbLoadCode::BadFile, "not a Syzygy table", name);
            return false;
        }
        files.push_back({name, p.stem().string(), wdl});
    }
    return true;
}

// Placements of a table's men tried in turn, each a legal position or false: kings on a1 and h8,
// White's other men from the b-file on one of the ranks 2-4, Black's on one of the ranks 5-7.
constexpr int Placements = 9;
bool positionOf(const std::string& stem, int placement, Position& p) {
    const size_t v = stem.find('v');
    std::string ranks[8] = {"K7", "8", "8", "8", "8", "8", "8", "7k"};
    const int whiteRank = 1 + placement % 3, blackRank = 6 - placement / 3;
    const auto row = [](const std::string& men, bool white) {
        std::string r = "1";
        for (size_t i = 1; i < men.size(); ++i) r += white ? men[i] : static_cast<char>(men[i] | 32);
        const int empty = 8 - static_cast<int>(r.size());
        return empty > 0 ? r + static_cast<char>('0' + empty) : r;
    };
    ranks[whiteRank] = row(stem.substr(0, v), true);
    ranks[blackRank] = row(stem.substr(v + 1), false);
    std::string board;
    for (int i = 7; i >= 0; --i) board += ranks[i] + (i > 0 ? "/" : "");
    return parseFen(p, board + " w - - 0 1") || parseFen(p, board + " b - - 0 1");
}

bool probeOnce(const Position& p, bool wdl);

// Reads every table once, in the order probeInChild explains. Fathom opens a table at its first
// probe, and Debian's libfathom is built without the lock that guards that: the loading thread
// opens them all before any search, so the threads' probes only read. Calls back before each.
template <class Before> void touchEveryTable(const std::vector<TableFile>& files, Before before) {
    Position p;
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        before(i);
        for (int k = 0; k < Placements; ++k)
            if (positionOf(files[i].stem, k, p) && probeOnce(p, files[i].wdl)) break;
    }
}

void sortForTouching(std::vector<TableFile>& files) {
    std::stable_sort(files.begin(), files.end(), [](const TableFile& a, const TableFile& b) {
        return a.wdl != b.wdl ? a.wdl : a.stem.size() < b.stem.size();
    });
}

// Fathom crashes on a table whose first bytes are right and whose header is not, when it first
// reads it: a child process loads the path and probes every table, telling the parent through a
// pipe which it starts; a child that dies or hangs names the table it was reading. A probe reads
// the tables of fewer men too (after captures) and a DTZ probe the WDL tables, so the WDL tables
// go first and fewer men before more, each read before any other table leads to it. A DTZ table
// is read only for a position that is not drawn: the placements are tried until one is not.
bool probeInChild(const std::string& path, const std::vector<TableFile>& files, TbLoadResult& r) {
    constexpr int TimeoutMs = 30000;
    int channel[2];
    if (pipe(channel) != 0) return true;  // no check to be had: Fathom meets the files unchecked
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return true;
    }
    if (child == 0) {
        close(channel[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        tb_init(path.c_str());
        touchEveryTable(files, [&](int i) {
            if (write(channel[1], &i, sizeof i) != sizeof i) _exit(2);
        });
        _exit(0);
    }
    close(channel[1]);
    int last = -1;
    bool hung = false;
    for (;;) {
        pollfd ready = {channel[0], POLLIN, 0};
        if (poll(&ready, 1, TimeoutMs) <= 0) {
            hung = true;
            break;
        }
        int i;
        if (read(channel[0], &i, sizeof i) != sizeof i) break;
        last = i;
    }
    close(channel[0]);
    if (hung) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!hung && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    say(r, TbLoadCode::BadFile, hung ? "table hangs the prober" : "damaged table",
        last >= 0 ? files[last].path : path);
    return false;
}

// tb_init with the standard error stream shut: freeing the tables it had loaded, Fathom reports
// failed munmap calls there (Debian's libfathom), which are noise to a GUI's log. Fathom builds
// only where POSIX is.
bool quietInit(const char* path) {
    std::fflush(stderr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, 2);
    const bool ok = tb_init(path);
    if (saved >= 0 && null >= 0) dup2(saved, 2);
    if (null >= 0) close(null);
    if (saved >= 0) close(saved);
    return ok;
}

}  // namespace

bool tablebasesBuiltIn() { return true; }

// Fathom's tb_free followed by a tb_init crashes (Debian's libfathom), while
// tb_init on an empty path frees what was loaded and may be followed by any other: that is the
// unload. It leaves TB_LARGEST as it was, so the engine keeps its own count of what is loaded.
void unloadTablebases() { quietInit(""); }

TbLoadResult loadTablebases(std::string_view path) {
    TbLoadResult r;
    unloadTablebases();
    if (path.empty()) return r;
    std::vector<TableFile> files;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string folder(path.substr(start, end - start));
        if (!folder.empty() && !checkFolder(folder, r, files)) return r;
        start = end + 1;
    }
    if (files.empty()) {
        say(r, TbLoadCode::NoTables, "no table files in the folders", std::string(path));
        return r;
    }
    const std::string text(path);
    sortForTouching(files);
    if (!probeInChild(text, files, r)) return r;
    if (!quietInit(text.c_str()) || TB_LARGEST == 0) {
        unloadTablebases();
        say(r, TbLoadCode::NoTables, "no tables could be loaded from the folders", text);
        return r;
    }
    touchEveryTable(files, [](int) {});
    r.code = TbLoadCode::Loaded;
    r.files = static_cast<int>(files.size());
    r.largest = static_cast<int>(TB_LARGEST);
    return r;
}

int probeWdl(const Position& pos) {
    const Bitboards b = bitboardsOf(pos);
    const unsigned r = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0,
                                    b.ep, b.whiteToMove);
    return r == TB_RESULT_FAILED ? TbFailed : static_cast<int>(r);
}

namespace {

// True when the table was read: a WDL table always, a DTZ table unless the position is drawn.
bool probeOnce(const Position& p, bool wdl) {
    const Bitboards b = bitboardsOf(p);
    const unsigned w = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0,
                                    b.ep, b.whiteToMove);
    if (wdl) return true;
    if (w == TB_DRAW || w == TB_RESULT_FAILED) return false;
    tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep, b.whiteToMove,
                  nullptr);
    return true;
}

// Fathom's root ranks: a win within the fifty-move rule ranks MaxRank, one beyond it MaxRank
// less its distance to a zeroing move; a loss the same negated, a draw 0.
constexpr int MaxRank = 1000;
// With the fifty-move rule a rank below this is a win it takes away (a cursed win).
constexpr int Rule50RankBound = MaxRank - 100;

int promotionType(unsigned promotes) {
    switch (promotes) {
    case TB_PROMOTES_QUEEN: return Queen;
    case TB_PROMOTES_ROOK: return Rook;
    case TB_PROMOTES_BISHOP: return Bishop;
    case TB_PROMOTES_KNIGHT: return Knight;
    default: return NoType;
    }
}

// The legal move of the list that Fathom's move names, or -1.
int findMove(TbMove m, const Move* moves, int count) {
    const int from = static_cast<int>(TB_MOVE_FROM(m));
    const int to = static_cast<int>(TB_MOVE_TO(m));
    const int promotion = promotionType(TB_MOVE_PROMOTES(m));
    for (int i = 0; i < count; ++i)
        if (square64[moveFrom(moves[i])] == from && square64[moveTo(moves[i])] == to &&
            movePromotion(moves[i]) == promotion)
            return i;
    return -1;
}

}  // namespace

int rankRootMoves(const Position& pos, bool hasRepeated, bool useRule50, Move* moves, int count, int& score) {
    if (count == 0) return 0;
    const Bitboards b = bitboardsOf(pos);
    const unsigned rule50 = static_cast<unsigned>(pos.rule50moves);
    // About 100 KB (every move with a line of 256 plies): the driver runs on a thread of the
    // full stack, never on a helper.
    TbRootMoves ranked;
    if (!tb_probe_root_dtz(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, rule50, 0, b.ep,
                           b.whiteToMove, hasRepeated, useRule50, &ranked) &&
        !tb_probe_root_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, rule50, 0, b.ep,
                           b.whiteToMove, useRule50, &ranked))
        return 0;
    // Every legal move must have its rank, or the list would lose moves the tables never saw.
    int rank[MaxMoves];
    for (int i = 0; i < count; ++i) rank[i] = -MaxRank - 1;
    for (unsigned k = 0; k < ranked.size; ++k) {
        const int i = findMove(ranked.moves[k].move, moves, count);
        if (i >= 0) rank[i] = ranked.moves[k].tbRank;
    }
    int best = -MaxRank - 1;
    for (int i = 0; i < count; ++i) {
        if (rank[i] < -MaxRank) return 0;
        if (rank[i] > best) best = rank[i];
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (rank[i] == best) moves[kept++] = moves[i];
    const int bound = useRule50 ? Rule50RankBound : 1;
    const int shortening = std::min(MaxRank - (best < 0 ? -best : best), TbWin - TbBound - 1);
    score = best >= bound ? TbWin - shortening : best <= -bound ? shortening - TbWin : 0;
    return kept;
}

int quickestRootMoves(const Position& pos, int score, Move* moves, int count) {
    if (score == 0 || count <= 1) return count;
    const Bitboards b = bitboardsOf(pos);
    unsigned results[TB_MAX_MOVES];
    const unsigned root = tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                        static_cast<unsigned>(pos.rule50moves), 0, b.ep, b.whiteToMove, results);
    if (root == TB_RESULT_FAILED) return count;
    int dtz[MaxMoves];
    for (int i = 0; i < count; ++i) dtz[i] = -1;
    for (int k = 0; k < TB_MAX_MOVES && results[k] != TB_RESULT_FAILED; ++k) {
        const TbMove m = static_cast<TbMove>(TB_GET_FROM(results[k]) << 6 | TB_GET_TO(results[k]) |
                                             TB_GET_PROMOTES(results[k]) << 12);
        if (const int i = findMove(m, moves, count); i >= 0) dtz[i] = static_cast<int>(TB_GET_DTZ(results[k]));
    }
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        if (dtz[i] < 0) return count;  // a move the probe did not rate: keep them all
        if (chosen < 0 || (score > 0 ? dtz[i] < chosen : dtz[i] > chosen)) chosen = dtz[i];
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (dtz[i] == chosen) std::swap(moves[kept++], moves[i]);
    return kept;
}

#endif
