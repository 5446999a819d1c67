/*
 * Exercises a pool that carves pieces out of larger blocks and checks the exact sizes left as
 * pieces come and go. A handed-out piece costs an 8-byte header besides its rounded size. The
 * reserved and used byte counters are static and shared by all pools, so both tests read them
 * first and compare against those starting values.
 */
#include "engine/core/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Sizes = std::vector<uint32_t>;

TEST(BlockPoolTest, FirstFitSplitsPiecesAndAddsDoublingBlocks)
{
    int64_t reserved0 = BlockPool::GetReservedBytes();
    int64_t used0 = BlockPool::GetUsedBytes();
    BlockPool pool;
    ASSERT_TRUE(pool.Create(16, 4));
    // Four pieces of 16 bytes with an 8-byte header each: 4 * (16 + 8) = 96. Unused, the block is
    // one free piece of 96 - 8 = 88.
    EXPECT_EQ(pool.GetBlockPayload(0), 96u);
    EXPECT_EQ(pool.GetFreePieceSizes(0), Sizes({88}));
    EXPECT_EQ(BlockPool::GetReservedBytes() - reserved0, 96);

    // An allocation takes 16 + 8 = 24 bytes off the free piece: 88, 64, 40, 16. The fourth fits
    // the last 16 exactly, so no piece is left.
    const Sizes after[] = {{64}, {40}, {16}, {}};
    void* pieces[5];
    for (int i = 0; i < 4; ++i) {
        pieces[i] = pool.Alloc(16);
        ASSERT_NE(pieces[i], nullptr);
        EXPECT_EQ(pool.GetFreePieceSizes(0), after[i]) << i;
    }
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    pieces[4] = pool.Alloc(16);
    ASSERT_NE(pieces[4], nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetBlockPayload(1), 96u);
    // The second block repeats the first size; doubling shows from the next one on, 2 * 96 = 192.
    EXPECT_EQ(pool.GetNextBlockSize(), 192u);
    EXPECT_EQ(BlockPool::GetReservedBytes() - reserved0, 192);
    EXPECT_EQ(BlockPool::GetUsedBytes() - used0, 80);
    // Headers do not count as used: 5 * 16 = 80, so 112 of the 192 bytes read as free.
    EXPECT_EQ(pool.GetFreeBytes(), 192u - 80u);

    // Pieces are distinct, usable and 8-byte aligned.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pieces[i]) % 8, 0u);
        std::memset(pieces[i], i, 16);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(pieces[i])[15], i);

    pool.Free(pieces[1]);
    EXPECT_EQ(pool.GetFreePieceSizes(0), Sizes({16}));
    EXPECT_EQ(pool.Alloc(16), pieces[1]); // the freed piece is found first
    int foreign = 0;
    pool.Free(&foreign); // not the pool's: ignored
    EXPECT_EQ(BlockPool::GetUsedBytes() - used0, 80);

    pool.Reset();
    EXPECT_EQ(BlockPool::GetUsedBytes(), used0);
    EXPECT_EQ(pool.GetFreePieceSizes(0), Sizes({88}));
    EXPECT_EQ(pool.GetFreeBytes(), pool.GetTotalBytes());
    pool.Destroy();
    EXPECT_EQ(BlockPool::GetReservedBytes(), reserved0);
    EXPECT_EQ(pool.Alloc(16), nullptr);
}

TEST(BlockPoolTest, LargeRequestsGetABlockOfTheirOwnAndOddSizesStayAligned)
{
    int64_t reserved0 = BlockPool::GetReservedBytes();
    int64_t used0 = BlockPool::GetUsedBytes();
    {
        BlockPool pool;
        pool.Create(24, 2); // 64 bytes a block
        // Too large for the 64-byte first block, so a second block is added for it.
        void* big = pool.Alloc(500);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(pool.GetBlockPayload(1), 512u); // 500 rounded to 504, plus its header
        EXPECT_TRUE(pool.Owns(big));
        void* odd = pool.Alloc(13);
        void* next = pool.Alloc(13);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % 8, 0u);
        EXPECT_NE(odd, next);
        // Destroying a pool with pieces handed out returns everything to the counters.
    }
    EXPECT_EQ(BlockPool::GetReservedBytes(), reserved0);
    EXPECT_EQ(BlockPool::GetUsedBytes(), used0);
}

} // namespace
