// Loading the tables: the folder and file checks, the checksums, the prober in a child process,
// and Fathom's start kept quiet. Probing is tablebase_probe.cpp's.
#include "search/tablebase.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "search/tablebase_sums.h"

#ifdef KESTRIN_SYZYGY
#include <tbprobe.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// MD5 (RFC 1321), the sums the tables are published with.
struct Md5 {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t bytes = 0;
    unsigned char block[64] = {};
};

constexpr uint32_t Md5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t Md5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void md5Block(Md5& m, const unsigned char* p) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t{p[4 * i]} | uint32_t{p[4 * i + 1]} << 8 | uint32_t{p[4 * i + 2]} << 16 |
               uint32_t{p[4 * i + 3]} << 24;
    uint32_t a = m.state[0], b = m.state[1], c = m.state[2], d = m.state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) f = (b & c) | (~b & d), g = i;
        else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else f = c ^ (b | ~d), g = 7 * i % 16;
        const uint32_t sum = a + f + Md5Sine[i] + w[g];
        a = d;
        d = c;
        c = b;
        b += sum << Md5Shift[i] | sum >> (32 - Md5Shift[i]);
    }
    m.state[0] += a;
    m.state[1] += b;
    m.state[2] += c;
    m.state[3] += d;
}

void md5Add(Md5& m, const unsigned char* p, size_t n) {
    size_t held = m.bytes % 64;
    m.bytes += n;
    while (n > 0) {
        const size_t take = std::min(n, 64 - held);
        std::memcpy(m.block + held, p, take);
        held += take;
        p += take;
        n -= take;
        if (held == 64) {
            md5Block(m, m.block);
            held = 0;
        }
    }
}

std::string md5Hex(Md5& m) {
    const uint64_t bits = m.bytes * 8;
    const unsigned char one = 0x80, zero = 0;
    md5Add(m, &one, 1);
    while (m.bytes % 64 != 56) md5Add(m, &zero, 1);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (8 * i));
    md5Add(m, length, 8);
    std::string hex;
    for (uint32_t word : m.state)
        for (int i = 0; i < 4; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(word >> (8 * i) & 255));
            hex += two;
        }
    return hex;
}

}  // namespace

std::string fileMd5(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "";
    Md5 m;
    static_assert(sizeof(Md5::block) == 64);
    unsigned char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) md5Add(m, buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? "" : md5Hex(m);
}

const char* publishedMd5(std::string_view fileName) {
    for (const TbPublishedSum& s : TbPublishedSums)
        if (fileName == s.file) return s.md5;
    return nullptr;
}

#ifndef KESTRIN_SYZYGY

bool tablebasesBuiltIn() { return false; }
TbLoadResult loadTablebases(std::string_view path, bool) {
    TbLoadResult r;
    if (!path.empty()) r.code = TbLoadCode::NoTables;
    return r;
}
void unloadTablebases() {}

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
    bool verified;     // a checksum vouched for it
};

// The sums of the md5sum-style lists in a folder ("<32 hex digits>  [*]<file name>" a line),
// by file name.
std::map<std::string, std::string> folderSums(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> sums;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".md5" || !entry.is_regular_file(error)) continue;
        std::ifstream list(entry.path());
        for (std::string line; std::getline(list, line);) {
            if (line.size() < 35 || line.find_first_not_of("0123456789abcdefABCDEF") != 32 || line[32] != ' ') continue;
            size_t name = line.find_first_not_of(" *", 32);
            if (name == std::string::npos) continue;
            std::string file = line.substr(name);
            while (!file.empty() && (file.back() == '\r' || file.back() == ' ')) file.pop_back();
            if (const size_t slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
            std::string hex = line.substr(0, 32);
            for (char& c : hex) c = static_cast<char>(c | 32);
            sums.emplace(file, hex);
        }
    }
    return sums;
}

// Every table file in the folder checked: true, with the files added to the list, when all are
// sound. In directory order, which is the same for the same folder every time.
bool checkFolder(const std::string& folder, bool listed, TbLoadResult& r, std::vector<TableFile>& files) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        say(r, TbLoadCode::NoFolder, "no such folder", folder);
        return false;
    }
    const std::map<std::string, std::string> sums = listed ? folderSums(folder) : std::map<std::string, std::string>{};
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
        // The folder's own list first: it may hold newer sums than the engine's.
        const std::string fileName = p.filename().string();
        const auto listed = sums.find(fileName);
        const char* expected = listed != sums.end() ? listed->second.c_str() : publishedMd5(fileName);
        if (expected != nullptr && fileMd5(name) != expected) {
            say(r, TbLoadCode::BadFile, "table fails its checksum", name);
            return false;
        }
        files.push_back({name, p.stem().string(), wdl, expected != nullptr});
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

// Reads every table once, in the order probeInChild explains. Fathom opens a table at its first
// probe, and Debian's libfathom is built without the lock that guards that: the loading thread
// opens them all before any search, so the threads' probes only read. Calls back before each.
template <class Before> void touchEveryTable(const std::vector<TableFile>& files, Before before) {
    Position p;
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        before(i);
        for (int k = 0; k < Placements; ++k)
            if (positionOf(files[i].stem, k, p) && probeTableOnce(p, files[i].wdl)) break;
    }
}

void sortForTouching(std::vector<TableFile>& files) {
    std::stable_sort(files.begin(), files.end(), [](const TableFile& a, const TableFile& b) {
        return a.wdl != b.wdl ? a.wdl : a.stem.size() < b.stem.size();
    });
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

// Fathom crashes on a table whose first bytes are right and whose header is not, when it first
// reads it: a child process loads the path and probes every table, telling the parent through a
// pipe which it starts; a child that dies or hangs names the table it was reading. A probe reads
// the tables of fewer men too (after captures) and a DTZ probe the WDL tables, so the WDL tables
// go first and fewer men before more, each read before any other table leads to it. A DTZ table
// is read only for a position that is not drawn: the placements are tried until one is not.
// The child then unloads, as the engine does at the next load: Fathom's writes past its
// allocations while reading a spoilt header show only when the allocator frees them, and a child
// that exited without freeing passed tables on which the engine itself then died.
// This proves only that the positions probed read safely, and only in the child's memory layout:
// what a spoilt table does at other positions, or where other memory lies, no probe can show.
// The checksums are what proves a table sound.
bool probeInChild(const std::string& path, const std::vector<TableFile>& files, TbLoadResult& r) {
    // A sound table's first probe takes milliseconds, a spoilt one may loop for ever.
    constexpr int TimeoutMs = 10000;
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
        tb_init("");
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

// The same folder under another spelling (a trailing slash, "a/../a") is the same folder.
std::string folderKey(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    return error ? folder : canonical.string();
}

}  // namespace

bool tablebasesBuiltIn() { return true; }

// Fathom's tb_free followed by a tb_init crashes (Debian's libfathom), while
// tb_init on an empty path frees what was loaded and may be followed by any other: that is the
// unload. It leaves TB_LARGEST as it was, so the engine keeps its own count of what is loaded.
void unloadTablebases() { quietInit(""); }

TbLoadResult loadTablebases(std::string_view path, bool readFolderSums) {
    TbLoadResult r;
    unloadTablebases();
    if (path.empty()) return r;
    std::vector<TableFile> files;
    std::set<std::string> seen;
    std::string folders;  // each folder once, for Fathom, which would read a repeated one again
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string folder(path.substr(start, end - start));
        start = end + 1;
        if (folder.empty() || !seen.insert(folderKey(folder)).second) continue;
        if (!checkFolder(folder, readFolderSums, r, files)) return r;
        folders += (folders.empty() ? "" : ":") + folder;
    }
    if (files.empty()) {
        say(r, TbLoadCode::NoTables, "no table files in the folders", std::string(path));
        return r;
    }
    sortForTouching(files);
    if (!probeInChild(folders, files, r)) return r;
    if (!quietInit(folders.c_str()) || TB_LARGEST == 0) {
        unloadTablebases();
        say(r, TbLoadCode::NoTables, "no tables could be loaded from the folders", std::string(path));
        return r;
    }
    touchEveryTable(files, [](int) {});
    // A table is its material, found once however many files and folders hold it.
    std::map<std::string, bool> tables;  // material: every file of it verified
    for (const TableFile& f : files) {
        const auto [at, added] = tables.emplace(f.stem, f.verified);
        if (!added) at->second = at->second && f.verified;
    }
    r.code = TbLoadCode::Loaded;
    r.tables = static_cast<int>(tables.size());
    r.unverified = static_cast<int>(std::count_if(tables.begin(), tables.end(), [](const auto& t) { return !t.second; }));
    r.largest = static_cast<int>(TB_LARGEST);
    if (r.unverified > 0)
        std::snprintf(r.detail, sizeof r.detail, "; %d without a checksum, not proven sound", r.unverified);
    return r;
}

#endif
