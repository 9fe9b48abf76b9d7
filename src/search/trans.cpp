#include "search/trans.h"

#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "search/history.h"

namespace {

bool ownsEntries(const TransTable& t) { return t.entries != nullptr && t.entries != t.fallback; }

void useFallback(TransTable& t) {
    t.mask = FallbackMask;
    t.size = FallbackMask + 1 + 4;
    t.entries = t.fallback;
}

TransSlot* allocateEntries(uint64_t entries) {
    const size_t count = static_cast<size_t>(entries) + 4;
    // calloc hands out zeroed pages lazily: a fresh table is clear without touching it. All-zero
    // words are the atomics' zero values.
    return static_cast<TransSlot*>(std::calloc(count, sizeof(TransSlot)));
}

constexpr uint64_t packData(const TransEntry& e) {
    return static_cast<uint32_t>(e.move) | uint64_t{static_cast<uint16_t>(e.lowerBound)} << 32 |
           uint64_t{static_cast<uint16_t>(e.upperBound)} << 48;
}
constexpr uint64_t packDepths(const TransEntry& e) {
    return e.moveDepth | uint64_t{e.lowerDepth} << 8 | uint64_t{e.upperDepth} << 16 | uint64_t{e.deepest} << 24 |
           uint64_t{e.date} << 32;
}
constexpr HashKey keyOf(const TransEntry& e) { return HashKey{e.keyHigh} << 32 | e.keyLow; }

TransEntry unpack(uint64_t check, uint64_t data, uint64_t depths) {
    const HashKey key = check ^ data ^ depths;
    TransEntry e;
    e.keyLow = keyLow(key);
    e.keyHigh = keyHigh(key);
    e.move = static_cast<Move>(static_cast<uint32_t>(data));
    e.lowerBound = static_cast<int16_t>(static_cast<uint16_t>(data >> 32));
    e.upperBound = static_cast<int16_t>(static_cast<uint16_t>(data >> 48));
    e.moveDepth = static_cast<uint8_t>(depths);
    e.lowerDepth = static_cast<uint8_t>(depths >> 8);
    e.upperDepth = static_cast<uint8_t>(depths >> 16);
    e.deepest = static_cast<uint8_t>(depths >> 24);
    e.date = static_cast<uint16_t>(depths >> 32);
    return e;
}

TransEntry readSlot(const TransSlot& slot) {
    return unpack(slot.check.load(std::memory_order_relaxed), slot.data.load(std::memory_order_relaxed),
                  slot.depths.load(std::memory_order_relaxed));
}

void writeSlot(TransSlot& slot, const TransEntry& e) {
    const uint64_t data = packData(e), depths = packDepths(e);
    slot.data.store(data, std::memory_order_relaxed);
    slot.depths.store(depths, std::memory_order_relaxed);
    slot.check.store(keyOf(e) ^ data ^ depths, std::memory_order_relaxed);
}

TransSlot* bucketOf(const TransTable& t, HashKey key) { return t.entries + (key & t.mask); }

// The index in the bucket of the entry that holds the key, or -1; its contents in out. Only
// the matching entry is unpacked.
int findEntry(const TransSlot* bucket, HashKey key, TransEntry& out) {
    for (int i = 0; i < 4; ++i) {
        const uint64_t check = bucket[i].check.load(std::memory_order_relaxed);
        const uint64_t data = bucket[i].data.load(std::memory_order_relaxed);
        const uint64_t depths = bucket[i].depths.load(std::memory_order_relaxed);
        if ((check ^ data ^ depths) != key) continue;
        out = unpack(check, data, depths);
        return i;
    }
    return -1;
}

// What the replacement compares: how many searches ago the entry was written, then its depth.
int replacementValue(const TransTable& t, const TransSlot& slot) {
    const uint64_t depths = slot.depths.load(std::memory_order_relaxed);
    const int deepest = static_cast<uint8_t>(depths >> 24);
    const int date = static_cast<uint16_t>(depths >> 32);
    return t.age[date & 255] * 256 - deepest;
}

template <Colour Us> void readLine(const TransTable& t, Position& pos, int i, Move move, Move* array) {
    constexpr Colour Them = opposite(Us);
    array[i] = move;
    array[i + 1] = NoMove;
    UndoRecord undo;
    makeMove<Us>(pos, undo, move);
    const Move next = isDraw(pos) ? NoMove : transMove(t, positionKey(pos));
    if (next != NoMove && i < 32 && isValidMove<Them>(pos, next)) readLine<Them>(t, pos, i + 1, next, array);
    unmakeMove<Us>(pos, undo, move);
}

}  // namespace

uint64_t transEntriesFor(int megabytes) {
    megabytes = megabytes < MinHashMB ? MinHashMB : megabytes > MaxHashMB ? MaxHashMB : megabytes;
    const uint64_t fit = (uint64_t{static_cast<uint32_t>(megabytes)} << 20) / sizeof(TransSlot);
    uint64_t entries = 1;
    while (entries * 2 <= fit) entries *= 2;
    return entries;
}

int transMegabytes(const TransTable& t) {
    constexpr uint64_t MiB = uint64_t{1} << 20;
    return static_cast<int>(((t.mask + 1) * sizeof(TransSlot) + MiB - 1) / MiB);
}

uint64_t transAllocate(TransTable& t, int megabytes) {
    const uint64_t wanted = transEntriesFor(megabytes);
    if (ownsEntries(t) && wanted == t.mask + 1) {
        transClear(t);
        return wanted;
    }
    // Halve the request until memory is found. The old array goes only when the new one cannot
    // be had beside it; with nothing at all the record's own small table takes over.
    for (uint64_t entries = wanted; entries >= transEntriesFor(MinHashMB); entries /= 2) {
        TransSlot* slots = allocateEntries(entries);
        if (slots == nullptr && ownsEntries(t)) {
            std::free(t.entries);
            useFallback(t);
            slots = allocateEntries(entries);
        }
        if (slots == nullptr) continue;
        if (ownsEntries(t)) std::free(t.entries);
        t.entries = slots;
        t.mask = entries - 1;
        t.size = entries + 4;
        setDate(t, 0);
        return entries;
    }
    transClear(t);
    return t.mask + 1;
}

void transClear(TransTable& t) {
    setDate(t, 0);
    std::memset(static_cast<void*>(t.entries), 0, static_cast<size_t>(t.size) * sizeof(TransSlot));
}

void transFree(TransTable& t) {
    if (ownsEntries(t)) std::free(t.entries);
    useFallback(t);
}

void setDate(TransTable& t, int d) {
    t.currentDate = d;
    for (int i = 0; i < 256; ++i) t.age[i] = (d - i) & 255;
}

void nextDate(TransTable& t) { setDate(t, (t.currentDate + 1) & 255); }

int transProbe(TransTable& t, HashKey key, TransEntry& out) {
    TransSlot* bucket = bucketOf(t, key);
    const int i = findEntry(bucket, key, out);
    if (i < 0) return 0;
    // An entry of this search already carries the date: the line stays clean (and shared).
    if (out.date == t.currentDate) return 1;
    out.date = static_cast<uint16_t>(t.currentDate);
    writeSlot(bucket[i], out);
    return 1;
}

void transStore(TransTable& t, HashKey key, Move move, int depth, int lower, int upper) {
    TransSlot* bucket = bucketOf(t, key);
    const uint8_t d = static_cast<uint8_t>(depth);
    TransEntry e;
    if (const int i = findEntry(bucket, key, e); i >= 0) {
        // Each part is replaced on its own, so a deep bound survives a shallow store of the other.
        e.date = static_cast<uint16_t>(t.currentDate);
        if (d > e.deepest) e.deepest = d;
        if (move != NoMove && d >= e.moveDepth) {
            e.move = move;
            e.moveDepth = d;
        }
        if (lower > -Infinity && d >= e.lowerDepth) {
            e.lowerBound = static_cast<int16_t>(lower);
            e.lowerDepth = d;
        }
        if (upper < Infinity && d >= e.upperDepth) {
            e.upperBound = static_cast<int16_t>(upper);
            e.upperDepth = d;
        }
        writeSlot(bucket[i], e);
        return;
    }
    // Oldest search first, then the shallowest; the first entry wins ties.
    int victim = 0;
    int worst = replacementValue(t, bucket[0]);
    for (int i = 1; i < 4; ++i) {
        const int value = replacementValue(t, bucket[i]);
        if (value > worst) {
            worst = value;
            victim = i;
        }
    }
    e.keyLow = keyLow(key);
    e.keyHigh = keyHigh(key);
    e.move = move;
    e.lowerBound = static_cast<int16_t>(lower);
    e.upperBound = static_cast<int16_t>(upper);
    e.moveDepth = move != NoMove ? d : 0;
    e.lowerDepth = lower > -Infinity ? d : 0;
    e.upperDepth = upper < Infinity ? d : 0;
    e.deepest = d;
    e.date = static_cast<uint16_t>(t.currentDate);
    writeSlot(bucket[victim], e);
}

Move transMove(const TransTable& t, HashKey key) {
    TransEntry e;
    return findEntry(bucketOf(t, key), key, e) >= 0 ? e.move : NoMove;
}

void readPrincipalVariation(const TransTable& t, Position& pos, int i, Move move, Move* array) {
    pos.turn == White ? readLine<White>(t, pos, i, move, array) : readLine<Black>(t, pos, i, move, array);
}

int transHashfull(const TransTable& t) {
    int used = 0;
    for (uint64_t i = 0; i < 1000 && i < t.size; ++i) {
        const TransEntry e = readSlot(t.entries[i]);
        if (keyOf(e) != 0 && e.date == t.currentDate) ++used;
    }
    return used;
}

TransEntry transRead(const TransTable& t, uint64_t index) { return readSlot(t.entries[index]); }
void transWrite(TransTable& t, uint64_t index, const TransEntry& e) { writeSlot(t.entries[index], e); }
