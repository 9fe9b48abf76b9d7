#include "search/trans.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "board/attacks.h"
#include "board/large_pages.h"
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

// Not calloc: its lazily zeroed pages would count as memory only when a search reached them,
// and the clear that follows touches every page anyway. All-zero words are the atomics' zero values.
TransSlot* allocateEntries(uint64_t entries) {
    // A 32-bit size_t cannot count the bytes of every table a request may ask for: such a
    // table is refused like one that does not fit, and the request halved.
    if (entries + 4 > SIZE_MAX / sizeof(TransSlot)) return nullptr;
    return static_cast<TransSlot*>(allocateLarge((static_cast<size_t>(entries) + 4) * sizeof(TransSlot)));
}

// The largest power of two of entries within the request, clamped to MinHashMB..MaxHashMB.
uint64_t entriesWithin(int megabytes) {
    megabytes = megabytes < MinHashMB ? MinHashMB : megabytes > MaxHashMB ? MaxHashMB : megabytes;
    const uint64_t fit = (uint64_t{static_cast<uint32_t>(megabytes)} << 20) / sizeof(TransSlot);
    uint64_t entries = 1;
    while (entries * 2 <= fit) entries *= 2;
    return entries;
}

// Below this a slice is not worth a thread.
constexpr size_t ClearSliceBytes = size_t{8} << 20;

// Zeroes the slots in slices, one thread each, as many as the machine runs at once. A thread the
// system refuses leaves its slices to this one.
void clearSlots(TransSlot* slots, uint64_t count) {
    const size_t bytes = static_cast<size_t>(count) * sizeof(TransSlot);
    const unsigned hardware = std::thread::hardware_concurrency();
    size_t slices = bytes / ClearSliceBytes;
    if (slices > hardware) slices = hardware;
    if (slices <= 1) {
        std::memset(static_cast<void*>(slots), 0, bytes);
        return;
    }
    const uint64_t perSlice = (count + slices - 1) / slices;
    auto clearSlice = [slots, count, perSlice](size_t i) {
        const uint64_t from = i * perSlice, to = from + perSlice < count ? from + perSlice : count;
        if (from < to) std::memset(static_cast<void*>(slots + from), 0, (to - from) * sizeof(TransSlot));
    };
    std::vector<std::thread> helpers;
    size_t given = 1;  // slice 0 is this thread's
    helpers.reserve(slices - 1);
    for (; given < slices; ++given) {
        try {
            helpers.emplace_back(clearSlice, given);
        } catch (const std::system_error&) {
            break;
        }
    }
    for (size_t i = given; i < slices; ++i) clearSlice(i);
    clearSlice(0);
    for (std::thread& h : helpers) h.join();
}

// The bytes a table may take of what is available: all but a margin for everything else, an
// eighth of it and at least 256 MiB.
uint64_t usableBytes(uint64_t availableBytes) {
    const uint64_t margin = std::max(availableBytes / 8, uint64_t{256} << 20);
    return availableBytes > margin ? availableBytes - margin : 0;
}

// Slices of a new table's first touch, each cleared by every thread as clearSlots splits it.
constexpr uint64_t TouchSlices = 16;

// Clears the slots slice by slice, reading the memory before each slice after the first; returns
// how many were cleared: all of them, or those before the slice that no longer fitted (the
// figure then in fellTo).
uint64_t touchSlots(TransSlot* slots, uint64_t count, MemoryReader reread, uint64_t& fellTo) {
    const uint64_t perSlice = (count + TouchSlices - 1) / TouchSlices;
    uint64_t done = 0;
    while (done < count) {
        if (done > 0) {
            const uint64_t now = reread();
            if (now != MemoryUnknown && (count - done) * sizeof(TransSlot) > usableBytes(now)) {
                fellTo = now;
                return done;
            }
        }
        const uint64_t n = std::min(perSlice, count - done);
        clearSlots(slots + done, n);
        done += n;
    }
    return count;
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

uint64_t transEntriesFor(int megabytes, uint64_t availableBytes) {
    uint64_t entries = entriesWithin(megabytes);
    // The table's pages are touched when it is made: more than the system has free would be
    // taken from other programs, or end the engine.
    const uint64_t usable = usableBytes(availableBytes);
    while (entries > entriesWithin(MinHashMB) && entries * sizeof(TransSlot) > usable) entries /= 2;
    return entries;
}

int transMegabytes(const TransTable& t) {
    constexpr uint64_t MiB = uint64_t{1} << 20;
    return static_cast<int>(((t.mask + 1) * sizeof(TransSlot) + MiB - 1) / MiB);
}

uint64_t transAllocate(TransTable& t, int megabytes, uint64_t availableBytes, MemoryReader reread, uint64_t* fellTo) {
    const uint64_t wanted = transEntriesFor(megabytes, availableBytes);
    if (ownsEntries(t) && wanted == t.mask + 1) {
        transClear(t);
        return t.mask + 1;
    }
    // The old entries go first: their contents are lost anyway, and the new ones become real
    // memory at once. Halve the request until memory is found; with nothing at all the
    // record's own small table takes over.
    transFree(t);
    for (uint64_t entries = wanted; entries >= entriesWithin(MinHashMB); entries /= 2) {
        if (TransSlot* slots = allocateEntries(entries)) {
            t.entries = slots;
            t.mask = entries - 1;
            t.size = entries + 4;
            break;
        }
    }
    if (reread == nullptr || !ownsEntries(t)) {
        transClear(t);
        return t.mask + 1;
    }
    // Two engines started together both read the same free figure; touching the table
    // cooperatively lets the second one's pages show in the first one's next reading.
    setDate(t, 0);
    uint64_t fell = 0;
    const uint64_t touched = touchSlots(t.entries, t.size, reread, fell);
    if (touched < t.size) {
        uint64_t entries = t.mask + 1;
        while (entries > entriesWithin(MinHashMB) && entries + 4 > touched) entries /= 2;
        if (entries + 4 > touched) clearSlots(t.entries + touched, entries + 4 - touched);
        // Shrinking keeps the block where it is and returns the pages past it to the system.
        if (void* kept = std::realloc(static_cast<void*>(t.entries), (static_cast<size_t>(entries) + 4) * sizeof(TransSlot)))
            t.entries = static_cast<TransSlot*>(kept);
        t.mask = entries - 1;
        t.size = entries + 4;
        if (fellTo != nullptr) *fellTo = fell;
    }
    return t.mask + 1;
}

void transClear(TransTable& t) {
    setDate(t, 0);
    clearSlots(t.entries, t.size);
}

void transFree(TransTable& t) {
    if (ownsEntries(t)) freeLarge(t.entries);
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
