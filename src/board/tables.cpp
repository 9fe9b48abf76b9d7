// The start-up tables: hash keys, rank masks and king-zone tables.
#include "board/tables.h"

// Fills the large lookup tables once at start-up. One generator, restarted on each run, feeds all
// the hash keys through randomKey, so the sequence of draws decides their values. The rank masks
// and king zones come from plain loops over the compile-time geometry tables. In the king-zone
// tables 0 means no square, which is unambiguous because square 0 is off the board.
uint8_t lowestRank[65536];
uint8_t highestRank[65536];

uint8_t kingZoneKnight[256][256];
uint8_t kingZoneBishop[256][256];
uint8_t kingZoneRook[256][256];
uint8_t kingZoneQueen1[256][256];
uint8_t kingZoneQueen2[256][256];

HashKey squareKeys[23][256];
HashKey enpassantKeys[256];
HashKey sideKey;
HashKey materialKeys[22][16];

namespace {

// The C library's rand with its default seed, reproduced so that the keys are the same
// on every platform.
uint32_t randomState = 1;

// The product wraps modulo 2^32. From state 1 the next state is 2745024, whose upper bits give 41.
int nextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

bool adjacent(int a, int b) { return distance[a - b] == 1; }

// The square next to king that a slider on from reaches first along o, or 0.
int rayResult(int from, int king, int o) {
    if (!onBoard[from + o]) return 0;
    for (int t = from + o;; t += o) {
        if (t == king) return 0;
        if (adjacent(t, king)) return t;
        if (!onBoard[t + o]) return 0;
    }
}

void fillKeys() {
    randomState = 1;
    constexpr int squareCodes[12] = {9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22};
    constexpr int materialCodes[10] = {9, 10, 11, 12, 13, 17, 18, 19, 20, 21};
    // The order of the draws fixes every key; it must not change.
    for (int s = 0; s < 256; s++) {
        for (int c : squareCodes) squareKeys[c][s] = randomKey();
        enpassantKeys[s] = randomKey();
    }
    // Takes no draw of its own, so the material keys follow directly. Index 0 is NoSquare.
    sideKey = enpassantKeys[0];
    // Codes 14 and 22, the kings, get no material key.
    for (int i = 0; i < 16; i++)
        for (int c : materialCodes) materialKeys[c][i] = randomKey();
}

void fillRankMasks() {
    for (int mask = 0; mask < 65536; mask++) {
        // These starting values are the result for an empty mask: low 11, high 4. A mask with bits
        // 5 and 6 gives 5 and 6.
        int low = 11, high = 4, found = 0;
        for (int r = 4; r <= 11; r++) {
            if (!(mask & (1 << r))) continue;
            if (!found) low = r;
            found = 1;
            high = r;
        }
        lowestRank[mask] = static_cast<uint8_t>(low);
        highestRank[mask] = static_cast<uint8_t>(high);
    }
}

void fillKingZones() {
    for (int from = 0; from < 256; from++) {
        for (int king = 0; king < 256; king++) {
            int knight = 0, bishop = 0, rook = 0, queen1 = 0, queen2 = 0, found = 0;
            if (onBoard[from] && onBoard[king]) {
                for (int j : knightJumps) {
                    int t = from + j;
                    // The board test must come first, since distance covers only differences of
                    // real squares.
                    if (onBoard[t] && adjacent(t, king)) knight = t;
                }
                for (int o : bishopDirections)
                    if (int r = rayResult(from, king, o)) bishop = r;
                for (int o : rookDirections)
                    if (int r = rayResult(from, king, o)) rook = r;
                for (int o : queenDirections) {
                    int r = rayResult(from, king, o);
                    if (!r) continue;
                    // With three hits the middle one is dropped: for king = from + 32, queen1 is
                    // from + 15 and queen2 from + 17.
                    if (found == 0) queen1 = r;
                    else queen2 = r;
                    found++;
                }
            }
            kingZoneKnight[from][king] = static_cast<uint8_t>(knight);
            kingZoneBishop[from][king] = static_cast<uint8_t>(bishop);
            kingZoneRook[from][king] = static_cast<uint8_t>(rook);
            kingZoneQueen1[from][king] = static_cast<uint8_t>(queen1);
            kingZoneQueen2[from][king] = static_cast<uint8_t>(queen2);
        }
    }
}

}  // namespace

HashKey randomKey() {
    HashKey key = 0;
    // Each draw supplies one hex digit, lowest first. The cast comes before the shift because
    // shifts reach 60 bits.
    for (int i = 0; i < 16; i++) key |= static_cast<HashKey>(nextRandom() & 15) << (4 * i);
    return key;
}

void initTables() {
    fillKeys();
    fillRankMasks();
    fillKingZones();
}
