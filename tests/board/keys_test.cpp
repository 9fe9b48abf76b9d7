// The hash keys: generator, draw order and the keys of known positions.
#include <gtest/gtest.h>

#include "board/make.h"
#include "board/position.h"
#include "support/test_position.h"

namespace {

TEST(Keys, FirstDrawAndSideKey) {
    ensureTables();
    EXPECT_EQ(squareKeys[9][0], 0xB9B11902E6C14E39ull);
    EXPECT_EQ(sideKey, 0x4718B705AD965F38ull);
    // The side key is the en-passant key of index 0. Square 0 means "no en passant", so code that
    // XORs an en-passant key must test the square first, or it would flip the side to move.
    EXPECT_EQ(sideKey, enpassantKeys[0]);
}

TEST(Keys, StartPosition) {
    setTestStart();
    EXPECT_EQ(pos.pawnKey, 0xCA5C3F6ACC014E4Full);
    EXPECT_EQ(pos.pieceKey, 0x63EE382066FA1518ull);
    // This equals pawnKey ^ pieceKey; in the top byte, CA ^ 63 = A9.
    EXPECT_EQ(positionKey(pos), 0xA9B2074AAAFB5B57ull);
    EXPECT_EQ(pos.materialKey, 0x768D6E4E6F636B12ull);
}

TEST(Keys, AfterE2E4) {
    setTestStart();
    const HashKey start = positionKey(pos);
    UndoRecord undo;
    makeMove<White>(pos, undo, makeMoveWord(E4, E2, Pawn));
    EXPECT_EQ(positionKey(pos), 0x3C43DCD5E732118Dull);
    EXPECT_EQ(pos.enpassantSquare, 0);
    EXPECT_EQ(pos.rule50moves, 0);
    EXPECT_EQ(pos.keys, 1);
    EXPECT_EQ(pos.keyHistory[0], start);
}

}  // namespace
