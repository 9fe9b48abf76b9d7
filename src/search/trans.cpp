#include "search/trans.h"

#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "search/history.h"

namespace {

// Last resort when not even the smallest table can be had: a small table in static storage,
// so that probing and storing never meet a missing array (also before the start-up allocation).
constexpr int EmergencyMask = 65535;
TransSlot emergencyEntries[EmergencyMask + 1 + 4];

constexpr TransTable emergencyTable() {
    TransTable t{1, EmergencyMask + 1 + 4, EmergencyMask, emergencyEntries, 0, {}};
    for (int i = 0; i < 256; ++i) t.age[i] = (0 - i) & 255;
    return t;
}

}  // namespace

TransTable trans = emergencyTable();

namespace {

bool ownsEntries() { return trans.entries != nullptr && trans.entries != emergencyEntries; }

void useEmergencyTable() {
    trans.sizeMB = 1;
    trans.mask = EmergencyMask;
    trans.size = EmergencyMask + 1 + 4;
    trans.entries = emergencyEntries;
}

TransSlot* allocateEntries(int sizeMB) {
    const size_t count = static_cast<size_t>(sizeMB) * 65536 + 4;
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

TransSlot* bucketOf(HashKey key) { return trans.entries + (key & trans.mask); }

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
int replacementValue(const TransSlot& slot) {
    const uint64_t depths = slot.depths.load(std::memory_order_relaxed);
    const int deepest = static_cast<uint8_t>(depths >> 24);
    const int date = static_cast<uint16_t>(depths >> 32);
    return trans.age[date & 255] * 256 - deepest;
}

template <Colour Us> void readLine(Position& pos, int i, Move move, Move* array) {
    constexpr Colour Them = opposite(Us);
    array[i] = move;
    array[i + 1] = NoMove;
    UndoRecord undo;
    makeMove<Us>(pos, undo, move);
    const Move next = isDraw(pos) ? NoMove : transMove(positionKey(pos));
    if (next != NoMove && i < 32 && isValidMove<Them>(pos, next)) readLine<Them>(pos, i + 1, next, array);
    unmakeMove<Us>(pos, undo, move);
}

}  // namespace

int transSizeFor(int megabytes) {
    if (megabytes > MaxHashMB) megabytes = MaxHashMB;
    int size = 16;
    while (size * 2 <= megabytes) size *= 2;
    return size;
}

void transAllocate(int megabytes) {
    const int wanted = transSizeFor(megabytes);
    if (ownsEntries() && wanted == trans.sizeMB) {
        transClear();
        return;
    }
    // Halve the request until memory is found. The old array goes only when the new one cannot
    // be had beside it; with nothing at all the small static table takes over.
    for (int sizeMB = wanted; sizeMB >= 16; sizeMB /= 2) {
        TransSlot* entries = allocateEntries(sizeMB);
        if (entries == nullptr && ownsEntries()) {
            std::free(trans.entries);
            useEmergencyTable();
            entries = allocateEntries(sizeMB);
        }
        if (entries == nullptr) continue;
        if (ownsEntries()) std::free(trans.entries);
        trans.entries = entries;
        trans.sizeMB = sizeMB;
        trans.mask = uint64_t{static_cast<uint32_t>(sizeMB)} * 65536 - 1;
        trans.size = uint64_t{static_cast<uint32_t>(sizeMB)} * 65536 + 4;
        setDate(0);
        return;
    }
    transClear();
}

void transResize(int megabytes) { transAllocate(megabytes); }

void transClear() {
    setDate(0);
    std::memset(static_cast<void*>(trans.entries), 0, static_cast<size_t>(trans.size) * sizeof(TransSlot));
}

void transFree() {
    if (ownsEntries()) std::free(trans.entries);
    trans.entries = nullptr;
    useEmergencyTable();
}

void setDate(int d) {
    trans.currentDate = d;
    for (int i = 0; i < 256; ++i) trans.age[i] = (d - i) & 255;
}

void nextDate() { setDate((trans.currentDate + 1) & 255); }

int transProbe(HashKey key, TransEntry& out) {
    TransSlot* bucket = bucketOf(key);
    const int i = findEntry(bucket, key, out);
    if (i < 0) return 0;
    // An entry of this search already carries the date: the line stays clean (and shared).
    if (out.date == trans.currentDate) return 1;
    out.date = static_cast<uint16_t>(trans.currentDate);
    writeSlot(bucket[i], out);
    return 1;
}

void transStore(HashKey key, Move move, int depth, int lower, int upper) {
    TransSlot* bucket = bucketOf(key);
    const uint8_t d = static_cast<uint8_t>(depth);
    TransEntry e;
    if (const int i = findEntry(bucket, key, e); i >= 0) {
        // Each part is replaced on its own, so a deep bound survives a shallow store of the other.
        e.date = static_cast<uint16_t>(trans.currentDate);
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
    int worst = replacementValue(bucket[0]);
    for (int i = 1; i < 4; ++i) {
        const int value = replacementValue(bucket[i]);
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
    e.date = static_cast<uint16_t>(trans.currentDate);
    writeSlot(bucket[victim], e);
}

Move transMove(HashKey key) {
    TransEntry e;
    return findEntry(bucketOf(key), key, e) >= 0 ? e.move : NoMove;
}

void readPrincipalVariation(Position& pos, int i, Move move, Move* array) {
    pos.turn == White ? readLine<White>(pos, i, move, array) : readLine<Black>(pos, i, move, array);
}

int transHashfull() {
    int used = 0;
    for (uint64_t i = 0; i < 1000 && i < trans.size; ++i) {
        const TransEntry e = readSlot(trans.entries[i]);
        if (keyOf(e) != 0 && e.date == trans.currentDate) ++used;
    }
    return used;
}

TransEntry transRead(uint64_t index) { return readSlot(trans.entries[index]); }
void transWrite(uint64_t index, const TransEntry& e) { writeSlot(trans.entries[index], e); }
