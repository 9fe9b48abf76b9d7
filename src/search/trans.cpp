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
TransEntry emergencyEntries[EmergencyMask + 1 + 4];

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

TransEntry* allocateEntries(int sizeMB) {
    const size_t count = static_cast<size_t>(sizeMB) * 65536 + 4;
    // calloc hands out zeroed pages lazily: a fresh table is clear without touching it.
    return static_cast<TransEntry*>(std::calloc(count, sizeof(TransEntry)));
}

TransEntry* bucketOf(uint32_t low) { return trans.entries + (low & static_cast<uint32_t>(trans.mask)); }

// The entry of the bucket that holds both key halves, or nullptr.
TransEntry* findEntry(TransEntry* bucket, uint32_t low, uint32_t high) {
    for (int i = 0; i < 4; ++i)
        if (bucket[i].keyLow == low && bucket[i].keyHigh == high) return bucket + i;
    return nullptr;
}

TransEntry* entryOf(HashKey key) {
    return findEntry(bucketOf(keyLow(key)), keyLow(key), keyHigh(key));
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
    if (megabytes > 1024) megabytes = 1024;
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
        TransEntry* entries = allocateEntries(sizeMB);
        if (entries == nullptr && ownsEntries()) {
            std::free(trans.entries);
            useEmergencyTable();
            entries = allocateEntries(sizeMB);
        }
        if (entries == nullptr) continue;
        if (ownsEntries()) std::free(trans.entries);
        trans.entries = entries;
        trans.sizeMB = sizeMB;
        trans.mask = sizeMB * 65536 - 1;
        trans.size = sizeMB * 65536 + 4;
        setDate(0);
        return;
    }
    transClear();
}

void transResize(int megabytes) { transAllocate(megabytes); }

void transClear() {
    setDate(0);
    std::memset(static_cast<void*>(trans.entries), 0, static_cast<size_t>(trans.size) * sizeof(TransEntry));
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

TransEntry* transProbe(HashKey key) {
    TransEntry* e = entryOf(key);
    if (e != nullptr) e->date = static_cast<uint16_t>(trans.currentDate);
    return e;
}

void transStore(HashKey key, Move move, int depth, int lower, int upper) {
    const uint32_t low = keyLow(key), high = keyHigh(key);
    TransEntry* bucket = bucketOf(low);
    const uint8_t d = static_cast<uint8_t>(depth);
    if (TransEntry* e = findEntry(bucket, low, high)) {
        // Each part is replaced on its own, so a deep bound survives a shallow store of the other.
        e->date = static_cast<uint16_t>(trans.currentDate);
        if (d > e->deepest) e->deepest = d;
        if (move != NoMove && d >= e->moveDepth) {
            e->move = move;
            e->moveDepth = d;
        }
        if (lower > -Infinity && d >= e->lowerDepth) {
            e->lowerBound = static_cast<int16_t>(lower);
            e->lowerDepth = d;
        }
        if (upper < Infinity && d >= e->upperDepth) {
            e->upperBound = static_cast<int16_t>(upper);
            e->upperDepth = d;
        }
        return;
    }
    // Oldest search first, then the shallowest; the first entry wins ties.
    TransEntry* victim = bucket;
    int worst = trans.age[bucket->date & 255] * 256 - bucket->deepest;
    for (int i = 1; i < 4; ++i) {
        const int value = trans.age[bucket[i].date & 255] * 256 - bucket[i].deepest;
        if (value > worst) {
            worst = value;
            victim = bucket + i;
        }
    }
    victim->keyLow = low;
    victim->keyHigh = high;
    victim->move = move;
    victim->lowerBound = static_cast<int16_t>(lower);
    victim->upperBound = static_cast<int16_t>(upper);
    victim->moveDepth = move != NoMove ? d : 0;
    victim->lowerDepth = lower > -Infinity ? d : 0;
    victim->upperDepth = upper < Infinity ? d : 0;
    victim->deepest = d;
    victim->date = static_cast<uint16_t>(trans.currentDate);
}

Move transMove(HashKey key) {
    const TransEntry* e = entryOf(key);
    return e != nullptr ? e->move : NoMove;
}

void readPrincipalVariation(Position& pos, int i, Move move, Move* array) {
    pos.turn == White ? readLine<White>(pos, i, move, array) : readLine<Black>(pos, i, move, array);
}

int transHashfull() {
    int used = 0;
    for (int i = 0; i < 1000 && i < trans.size; ++i) {
        const TransEntry& e = trans.entries[i];
        if ((e.keyLow | e.keyHigh) != 0 && e.date == trans.currentDate) ++used;
    }
    return used;
}
