// Large blocks: as big as asked, cleared when asked, on either side of the large page's size.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "board/large_pages.h"

TEST(LargePages, BlocksAreWholeAndCleared) {
    constexpr size_t MiB = size_t{1} << 20;
    for (size_t size : {size_t{1}, size_t{4096}, 2 * MiB - 1, 2 * MiB, 5 * MiB + 3}) {
        unsigned char* block = static_cast<unsigned char*>(allocateLargeCleared(size));
        ASSERT_NE(block, nullptr) << size;
        size_t nonZero = 0;
        for (size_t i = 0; i < size; ++i) nonZero += block[i] != 0;
        EXPECT_EQ(nonZero, 0u) << size;
        // Every byte is the block's own: the last one too (the sanitizers' build sees past it).
        std::memset(block, 0xA5, size);
        EXPECT_EQ(block[size - 1], 0xA5) << size;
        freeLarge(block);
    }
}
