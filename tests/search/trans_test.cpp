#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

#include "board/board.h"
#include "search/search_env.h"
#include "search/trans.h"
#include "support/test_position.h"

namespace {

// Bucket tests set the position key directly (pawnKey 0, pieceKey = the wanted key).
void setKey(HashKey k) {
    pos.pawnKey = 0;
    pos.pieceKey = k;
}
HashKey keyOf(uint32_t low, uint32_t high) { return (HashKey{high} << 32) | low; }

// Changes one entry in place, as a hand-made table for the replacement tests.
template <class Change> void editEntry(uint64_t index, Change change) {
    TransEntry e = transRead(testTable(), index);
    change(e);
    transWrite(testTable(), index, e);
}

class Trans : public ::testing::Test {
protected:
    void SetUp() override {
        ensureTables();
        transAllocate(testTable(), 16);
    }
};

TEST(TransSize, RequestsInMiBTakeTheLargestPowerOfTwoOfEntriesThatFits) {
    struct Case { int request; uint64_t entries; };
    for (Case c : {Case{100, 4194304}, Case{96, 4194304}, Case{95, 2097152}, Case{128, 4194304}, Case{256, 8388608},
                   Case{192, 8388608}, Case{32, 1048576}, Case{16, 524288}, Case{10, 262144}, Case{6, 262144},
                   Case{5, 131072}, Case{3, 131072}, Case{2, 65536}, Case{1, 32768}, Case{0, 32768}, Case{-7, 32768},
                   Case{5000, 134217728}, Case{49151, 1073741824}, Case{49152, 2147483648},
                   Case{65536, 2147483648}, Case{100000, 2147483648}})
        EXPECT_EQ(transEntriesFor(c.request), c.entries) << "request " << c.request;
}

TEST(TransSize, TheMemoryAvailableLessAMarginCutsTheTable) {
    // The margin: an eighth of what is available, at least 256 MiB.
    constexpr uint64_t MiB = uint64_t{1} << 20;
    struct Case { int request; uint64_t availableMiB; uint64_t entries; };
    for (Case c : {Case{65536, 24 * 1024, 536870912}, Case{8192, 7 * 1024, 268435456}, Case{8192, 6 * 1024, 134217728},
                   Case{1024, 1024, 33554432}, Case{1024, 1023, 16777216}, Case{128, 24 * 1024, 4194304},
                   Case{128, 304, 2097152}, Case{128, 303, 1048576}, Case{128, 100, 32768}, Case{1, 0, 32768},
                   Case{128, 0, 32768}})
        EXPECT_EQ(transEntriesFor(c.request, c.availableMiB * MiB), c.entries)
            << "request " << c.request << ", " << c.availableMiB << " MiB available";
    EXPECT_EQ(transEntriesFor(65536, MemoryUnknown), 2147483648u);
}

TEST_F(Trans, AllocationSetsTheGeometryAndClears) {
    EXPECT_EQ(transAllocate(testTable(), 100), 4194304u);
    EXPECT_EQ(transMegabytes(testTable()), 96);
    EXPECT_EQ(testTable().size, 4194308u);
    EXPECT_EQ(testTable().mask, 4194303u);
    setKey(keyOf(12345, 678));
    transStore(testTable(), positionKey(pos), 0x1234, 8, 10, 20);
    ASSERT_TRUE(probed());
    nextDate(testTable());
    transAllocate(testTable(), 10);
    EXPECT_EQ(transMegabytes(testTable()), 6);
    EXPECT_EQ(testTable().size, 262148u);
    EXPECT_EQ(testTable().mask, 262143u);
    EXPECT_EQ(testTable().currentDate, 0);
    EXPECT_FALSE(probed());
    // Every entry is zero after a clear, the spare entries at the end included.
    for (uint64_t i : {uint64_t{0}, uint64_t{1}, testTable().mask, testTable().size - 1}) {
        const TransEntry e = transRead(testTable(), i);
        EXPECT_EQ(e.keyLow | e.keyHigh | static_cast<uint32_t>(e.move), 0u) << "entry " << i;
        EXPECT_EQ(e.lowerBound | e.upperBound | e.moveDepth | e.lowerDepth | e.upperDepth | e.deepest | e.date, 0)
            << "entry " << i;
    }
    // The smallest table takes less than a MiB.
    transAllocate(testTable(), 1);
    EXPECT_EQ(testTable().mask, 32767u);
    EXPECT_EQ(transMegabytes(testTable()), 1);
    // A table cut to the memory available.
    EXPECT_EQ(transAllocate(testTable(), 1024, uint64_t{300} << 20), 1048576u);
    EXPECT_EQ(testTable().mask, 1048575u);
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory for a large table refused (address space capped a little above what the process
// uses): the table falls back to a smaller size and stays usable.
TEST_F(Trans, RefusedMemoryFallsBackToASmallerTable) {
    transAllocate(testTable(), 32);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    ASSERT_GT(pages, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit capped = old;
    capped.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (200u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    const uint64_t got = transAllocate(testTable(), 1024);  // 768 MiB of entries: refused
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
    EXPECT_GE(got, 32768u);
    EXPECT_LT(got, 33554432u);
    EXPECT_EQ(got & (got - 1), 0u);
    EXPECT_EQ(testTable().mask, got - 1);
    EXPECT_EQ(testTable().size, got + 4);
    setKey(keyOf(99, 98));
    transStore(testTable(), positionKey(pos), 0x777, 4, 1, 1);
    EXPECT_EQ(transMove(testTable(), positionKey(pos)), 0x777);
    transAllocate(testTable(), 16);
}
#endif

// A free-memory figure that falls to the margin after a number of readings, as when another
// engine takes its table at the same time.
int readingsBeforeTheFall = 0;
int readings = 0;
constexpr uint64_t Plenty = uint64_t{64} << 30, Fallen = uint64_t{256} << 20;
uint64_t fallingMemory() { return readings++ < readingsBeforeTheFall ? Plenty : Fallen; }

// The first touch stops where the memory fell: the table keeps the largest power of two of the
// entries it touched, cleared and usable, the later the fall the larger (never larger than
// asked), and without a fall it is the whole table.
TEST_F(Trans, MemoryThatFallsDuringTheFirstTouchKeepsWhatWasTouched) {
    const uint64_t asked = transEntriesFor(16);
    uint64_t before = 0;
    for (int fall = 0; fall <= 17; ++fall) {
        // The table of before holds an entry everywhere, so that a slot left uncleared shows.
        transAllocate(testTable(), 16);
        for (uint64_t i = 0; i < testTable().size; ++i) transWrite(testTable(), i, TransEntry{1, 2, 3, 4, 5, 6, 7, 8, 9, 1});
        transFree(testTable());
        readingsBeforeTheFall = fall;
        readings = 0;
        uint64_t fellTo = MemoryUnknown;
        const uint64_t got = transAllocate(testTable(), 16, Plenty, fallingMemory, &fellTo);
        EXPECT_EQ(got & (got - 1), 0u) << fall;
        EXPECT_GE(got, transEntriesFor(MinHashMB)) << fall;
        EXPECT_GE(got, before) << fall;
        EXPECT_LE(got, asked) << fall;
        EXPECT_EQ(testTable().mask, got - 1);
        EXPECT_EQ(testTable().size, got + 4);
        EXPECT_EQ(fellTo, got < asked ? Fallen : MemoryUnknown) << fall;
        EXPECT_GT(readings, 0) << fall;
        for (uint64_t i = 0; i < testTable().size; ++i) {
            const TransEntry e = transRead(testTable(), i);
            ASSERT_EQ(e.keyLow | e.keyHigh | static_cast<uint32_t>(e.move) | e.date, 0u) << fall << ": entry " << i;
        }
        setKey(keyOf(99, 98) | testTable().mask);
        transStore(testTable(), positionKey(pos), 0x777, 4, 1, 1);
        EXPECT_EQ(transMove(testTable(), positionKey(pos)), 0x777);
        before = got;
    }
    EXPECT_LT(transEntriesFor(MinHashMB), asked);
    // Early falls keep less than the whole, a reading that never falls the whole.
    transFree(testTable());
    readingsBeforeTheFall = 1;
    readings = 0;
    EXPECT_LT(transAllocate(testTable(), 16, Plenty, fallingMemory), asked);
    readingsBeforeTheFall = 1000;
    readings = 0;
    EXPECT_EQ(transAllocate(testTable(), 32, Plenty, fallingMemory), transEntriesFor(32));
    transAllocate(testTable(), 16);
}

TEST_F(Trans, DatesWrapAndAgesCountSearchesBack) {
    setDate(testTable(), 255);
    EXPECT_EQ(testTable().age[255], 0);
    EXPECT_EQ(testTable().age[254], 1);
    EXPECT_EQ(testTable().age[0], 255);
    nextDate(testTable());
    EXPECT_EQ(testTable().currentDate, 0);
    EXPECT_EQ(testTable().age[0], 0);
    EXPECT_EQ(testTable().age[255], 1);
    EXPECT_EQ(testTable().age[1], 255);
}

TEST_F(Trans, ProbeMatchesBothHalvesAndRefreshesTheDate) {
    setKey(keyOf(777, 1));
    transStore(testTable(), positionKey(pos), 0x4321, 12, 5, 30000);
    nextDate(testTable());
    setKey(keyOf(777, 2));  // same bucket, other high half
    EXPECT_FALSE(probed());
    EXPECT_EQ(transMove(testTable(), positionKey(pos)), NoMove);
    setKey(keyOf(777, 1));
    EXPECT_EQ(transMove(testTable(), positionKey(pos)), 0x4321);
    EXPECT_EQ(transRead(testTable(), 777).date, 0);  // transMove leaves the entry alone
    const std::optional<TransEntry> e = probed();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->date, 1);
    EXPECT_EQ(e->lowerBound, 5);
    EXPECT_EQ(e->lowerDepth, 12);
    EXPECT_EQ(e->upperBound, 30000);
    EXPECT_EQ(e->upperDepth, 0);
}

TEST_F(Trans, BoundsAndMoveAreReplacedEachOnItsOwn) {
    setKey(keyOf(4242, 9));
    transStore(testTable(), positionKey(pos), 0x1111, 20, 100, 30000);       // a deep lower bound
    transStore(testTable(), positionKey(pos), NoMove, 8, -30000, 50);        // a shallow upper bound: the lower stays
    std::optional<TransEntry> e = probed();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->lowerBound, 100);
    EXPECT_EQ(e->lowerDepth, 20);
    EXPECT_EQ(e->upperBound, 50);
    EXPECT_EQ(e->upperDepth, 8);
    EXPECT_EQ(e->move, 0x1111);               // a store with move 0 keeps the move
    EXPECT_EQ(e->moveDepth, 20);
    transStore(testTable(), positionKey(pos), 0x2222, 8, 60, 30000);         // shallower lower bound and move: both kept
    e = probed();
    EXPECT_EQ(e->lowerBound, 100);
    EXPECT_EQ(e->move, 0x1111);
    EXPECT_EQ(e->deepest, 20);
    transStore(testTable(), positionKey(pos), 0x3333, 24, 70, 70);           // deeper: everything replaced
    e = probed();
    EXPECT_EQ(e->lowerBound, 70);
    EXPECT_EQ(e->upperBound, 70);
    EXPECT_EQ(e->move, 0x3333);
    EXPECT_EQ(e->deepest, 24);
}

TEST_F(Trans, VictimIsTheOldestThenTheShallowestThenTheFirst) {
    const uint32_t low = 96;  // bucket at 96
    // Same search, deepest 10, 5, 5, 7: the first of the two shallowest goes.
    const int depths[4] = {10, 5, 5, 7};
    // Four keys of one bucket, placed by hand: entry low + i holds the key (low, i + 1).
    for (int i = 0; i < 4; ++i) {
        TransEntry e{};
        e.keyLow = low;
        e.keyHigh = static_cast<uint32_t>(i + 1);
        e.deepest = static_cast<uint8_t>(depths[i]);
        e.date = static_cast<uint16_t>(testTable().currentDate);
        transWrite(testTable(), low + i, e);
    }
    setKey(keyOf(low, 99));
    transStore(testTable(), positionKey(pos), 0x5555, 4, 1, 2);
    EXPECT_EQ(transRead(testTable(), low + 1).keyHigh, 99u);
    EXPECT_EQ(transRead(testTable(), low + 1).move, 0x5555);
    EXPECT_EQ(transRead(testTable(), low + 1).moveDepth, 4);
    EXPECT_EQ(transRead(testTable(), low + 1).lowerDepth, 4);
    EXPECT_EQ(transRead(testTable(), low + 1).upperDepth, 4);
    EXPECT_EQ(transRead(testTable(), low + 2).keyHigh, 3u);

    // An entry of an earlier search goes before any current one, however deep it is.
    nextDate(testTable());
    for (int i = 0; i < 4; ++i) editEntry(low + i, [](TransEntry& e) { e.date = static_cast<uint16_t>(testTable().currentDate); });
    editEntry(low + 3, [](TransEntry& e) {
        e.date = static_cast<uint16_t>(testTable().currentDate - 1);
        e.deepest = 200;
    });
    setKey(keyOf(low, 100));
    transStore(testTable(), positionKey(pos), NoMove, 6, -30000, 30000);
    EXPECT_EQ(transRead(testTable(), low + 3).keyHigh, 100u);
    EXPECT_EQ(transRead(testTable(), low + 3).moveDepth, 0);   // no move, no bounds: their depths are 0
    EXPECT_EQ(transRead(testTable(), low + 3).lowerDepth, 0);
    EXPECT_EQ(transRead(testTable(), low + 3).upperDepth, 0);
    EXPECT_EQ(transRead(testTable(), low + 3).deepest, 6);
}

TEST_F(Trans, TheLastBucketStaysInsideTheArray) {
    const uint32_t low = static_cast<uint32_t>(testTable().mask);
    for (uint32_t h = 1; h <= 4; ++h) {
        setKey(keyOf(low, h));
        transStore(testTable(), positionKey(pos), static_cast<Move>(h), 4, 0, 0);
    }
    for (uint32_t h = 1; h <= 4; ++h) {
        setKey(keyOf(low, h));
        EXPECT_EQ(transMove(testTable(), positionKey(pos)), static_cast<Move>(h));
    }
    EXPECT_EQ(transRead(testTable(), testTable().mask + 3).keyHigh, 4u);  // the bucket's last entry
}

TEST_F(Trans, MateScoresAreStoredAsDistancesFromTheNode) {
    // At ply 5 the side to move mates with its third ply: 30000 - 8 from the root.
    EXPECT_EQ(scoreToTrans(30000 - 8, 5), 30000 - 3);
    EXPECT_EQ(scoreFromTrans(30000 - 3, 7), 30000 - 10);
    EXPECT_EQ(scoreToTrans(-(30000 - 8), 5), -(30000 - 3));
    EXPECT_EQ(scoreFromTrans(-(30000 - 3), 7), -(30000 - 10));
    EXPECT_EQ(scoreToTrans(MateBound, 5), MateBound);  // not a mate score
    EXPECT_EQ(scoreFromTrans(-MateBound, 9), -MateBound);
    EXPECT_EQ(scoreToTrans(123, 40), 123);
}

TEST_F(Trans, PrincipalVariationFollowsValidStoredMoves) {
    setTestStart();
    const Move e4 = makeMoveWord(E4, E2, Pawn);
    const Move e5 = makeMoveWord(E5, E7, Pawn);
    const Move nf3 = makeMoveWord(F3, G1, Knight);
    UndoRecord u1, u2, u3;
    makeMove<White>(pos, u1, e4);
    transStore(testTable(), positionKey(pos), e5, 4, 0, 0);
    makeMove<Black>(pos, u2, e5);
    transStore(testTable(), positionKey(pos), nf3, 4, 0, 0);
    makeMove<White>(pos, u3, nf3);
    // A stored move that is not valid here (no black knight on b1) ends the line.
    transStore(testTable(), positionKey(pos), makeMoveWord(C3, B1, Knight), 4, 0, 0);
    unmakeMove<White>(pos, u3, nf3);
    unmakeMove<Black>(pos, u2, e5);
    unmakeMove<White>(pos, u1, e4);
    const HashKey before = positionKey(pos);

    Move line[34];
    for (Move& m : line) m = 77;
    readPrincipalVariation(testTable(), pos, 0, e4, line);
    EXPECT_EQ(line[0], e4);
    EXPECT_EQ(line[1], e5);
    EXPECT_EQ(line[2], nf3);
    EXPECT_EQ(line[3], NoMove);
    EXPECT_EQ(positionKey(pos), before);
    EXPECT_EQ(pos.keys, 0);
}

TEST_F(Trans, PrincipalVariationStopsAtARepetition) {
    setTestStart();
    // Nf3 Nf6 Ng1 Ng8 and round again: the fourth move repeats the start, and the game would
    // be drawn there by the engine's rule.
    const Move cycle[5] = {makeMoveWord(F3, G1, Knight), makeMoveWord(F6, G8, Knight), makeMoveWord(G1, F3, Knight),
                           makeMoveWord(G8, F6, Knight), makeMoveWord(F3, G1, Knight)};
    storeLine<White>(cycle, 5);
    Move line[34];
    readPrincipalVariation(testTable(), pos, 0, cycle[0], line);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(line[i], cycle[i]) << i;
    EXPECT_EQ(line[4], NoMove);
}

TEST_F(Trans, PrincipalVariationStopsAtTheFiftyMoveLimit) {
    ASSERT_TRUE(setTestPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    pos.rule50moves = 99;
    const Move line2[2] = {makeMoveWord(A2, A1, Rook), makeMoveWord(D8, E8, King)};
    storeLine<White>(line2, 2);
    Move line[34];
    readPrincipalVariation(testTable(), pos, 0, line2[0], line);
    EXPECT_EQ(line[0], line2[0]);
    EXPECT_EQ(line[1], NoMove);
    pos.rule50moves = 98;
    readPrincipalVariation(testTable(), pos, 0, line2[0], line);
    EXPECT_EQ(line[1], line2[1]);
}

TEST_F(Trans, PrincipalVariationStopsAfter33Moves) {
    setTestStart();
    const std::vector<Move> quiet = longQuietLine();
    storeLine<White>(quiet.data(), static_cast<int>(quiet.size()));
    Move line[34];
    readPrincipalVariation(testTable(), pos, 0, quiet[0], line);
    for (int i = 0; i < 33; ++i) ASSERT_EQ(line[i], quiet[i]) << i;
    EXPECT_EQ(line[33], NoMove);
}

}  // namespace
