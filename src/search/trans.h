// The transposition table: per position a best move and two independent bounds with their depths,
// in buckets of four entries, replaced by age and depth. Also reads the principal variation back.
// All threads share it without a lock: an entry is three 64-bit words, the first of them the key
// XORed with the other two, so an entry torn by two threads writing it at once reads as another
// position's and is never trusted.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

// An entry's contents, as read from or written to its slot.
struct TransEntry {
    uint32_t keyLow;
    uint32_t keyHigh;
    Move move;
    int16_t lowerBound;   // -30000: no lower bound
    int16_t upperBound;   // 30000: no upper bound
    uint8_t moveDepth;
    uint8_t lowerDepth;
    uint8_t upperDepth;
    uint8_t deepest;      // largest depth ever stored here
    uint16_t date;
};

// Where an entry lives: check = key ^ data ^ depths; each word read and written on its own.
struct TransSlot {
    std::atomic<uint64_t> check;
    std::atomic<uint64_t> data;    // move, lower bound, upper bound
    std::atomic<uint64_t> depths;  // move, lower and upper depth, deepest, date
};
static_assert(sizeof(TransSlot) == 24, "the Hash option's sizes assume 24-byte entries");

// Entries of the table that lives inside the record: what a table is made of before the first
// allocation, and when not even the smallest one can be had, so that probing and storing
// never meet a missing array.
constexpr int FallbackMask = 1023;

struct TransTable {
    TransTable() {
        for (int d = 0; d < 256; ++d) age[d] = (0 - d) & 255;
    }
    TransTable(const TransTable&) = delete;
    TransTable& operator=(const TransTable&) = delete;
    uint64_t size = FallbackMask + 1 + 4;  // mask + 1 + 4 entries: the last bucket stays inside
    uint64_t mask = FallbackMask;          // a power of two less one
    TransSlot* entries = fallback;
    int currentDate = 0;        // 0..255
    int age[256] = {};          // age[d]: how many searches ago date d was current
    TransSlot fallback[FallbackMask + 1 + 4] = {};
};

// "Hash" is in MiB: the table takes the largest power of two of entries that fits in it.
constexpr int MinHashMB = 1;
constexpr int MaxHashMB = 65536;

// The memory figure of a system that gives none: nothing is cut to it.
constexpr uint64_t MemoryUnknown = UINT64_MAX;

// The entries a request of this many MiB gives, clamped to MinHashMB..MaxHashMB (the spare
// entries past the mask not counted), halved while they would take more than the available
// bytes less a margin for everything else: an eighth of them, at least 256 MiB. The smallest
// table is never cut.
uint64_t transEntriesFor(int megabytes, uint64_t availableBytes = MemoryUnknown);
// The MiB the table's entries take, rounded up (the smallest tables take less than one).
int transMegabytes(const TransTable& t);
// The memory available now, in bytes (MemoryUnknown when the system gives no figure).
using MemoryReader = uint64_t (*)();
// Allocates and clears; returns the entries it got, fewer than transEntriesFor's when the
// system refused the memory; the engine never runs without entries. With a reader, new memory
// is touched in slices and the figure read again between them: when the rest of the table no
// longer fits in it less the margin (another program took memory meanwhile), the touch stops,
// the table keeps the largest power of two of entries already touched, gives the rest back,
// and fellTo receives the figure read.
uint64_t transAllocate(TransTable& t, int megabytes, uint64_t availableBytes = MemoryUnknown,
                       MemoryReader reread = nullptr, uint64_t* fellTo = nullptr);
// Every page touched, split over the machine's threads when the table is large.
void transClear(TransTable& t);
void transFree(TransTable& t);
void setDate(TransTable& t, int d);
void nextDate(TransTable& t);
// Starts loading the key's bucket (96 bytes, up to three cache lines) so that a probe soon
// after finds it near.
inline void transPrefetch(const TransTable& t, HashKey key) {
    const char* bucket = reinterpret_cast<const char*>(t.entries + (key & t.mask));
    __builtin_prefetch(bucket);
    __builtin_prefetch(bucket + 2 * sizeof(TransSlot));
    __builtin_prefetch(bucket + 4 * sizeof(TransSlot) - 1);
}
// The entry of the key (its date refreshed) into out; 0 when there is none.
int transProbe(TransTable& t, HashKey key, TransEntry& out);
// Bounds in the stored form (mate scores relative to the storing node).
void transStore(TransTable& t, HashKey key, Move move, int depth, int lower, int upper);
// The current position's stored move, or 0; the entry is left as it is.
Move transMove(const TransTable& t, HashKey key);
// array[i] = move, then the stored moves that follow, at most 33 moves in all, 0-terminated
// (room for 34). The Position is unchanged afterwards.
// It stops after a move that reaches a draw by rule: the game would end there.
void readPrincipalVariation(const TransTable& t, Position& pos, int i, Move move, Move* array);
// Per mille of the first 1000 entries that hold a position of the current search.
int transHashfull(const TransTable& t);
// The entry at an index of the table, read or written whole (for the displays and the tests).
TransEntry transRead(const TransTable& t, uint64_t index);
void transWrite(TransTable& t, uint64_t index, const TransEntry& e);

// Mate and tablebase scores are kept as distances from the node that stores them.
constexpr int scoreToTrans(int score, int ply) { return isDecided(score) ? score + (score > 0 ? ply : -ply) : score; }
constexpr int scoreFromTrans(int value, int ply) { return isDecided(value) ? value - (value > 0 ? ply : -ply) : value; }
