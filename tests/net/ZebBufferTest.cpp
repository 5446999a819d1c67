#include "net/ZebBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ZebBuffer, GrowsInWholeKibAndNeverShrinks)
{
    CZebBuffer buf;
    EXPECT_EQ(buf.GetSize(), 0u);
    std::vector<BYTE> bytes(1500, 7);
    ASSERT_TRUE(buf.Append(bytes.data(), 1));
    EXPECT_EQ(buf.GetCapacity(), 1024u);
    ASSERT_TRUE(buf.Append(bytes.data(), 1500));
    EXPECT_EQ(buf.GetCapacity(), 2048u);
    buf.Reset();
    EXPECT_EQ(buf.GetSize(), 0u);
    EXPECT_EQ(buf.GetCapacity(), 2048u);
}

TEST(ZebBuffer, ReadCutsToSizeAndRefusesBeyondCapacity)
{
    CZebBuffer buf;
    buf.Append("abcdef", 6);
    BYTE out[4096] = {};
    EXPECT_EQ(buf.Read(out, 2000), 0u);
    EXPECT_EQ(buf.GetSize(), 6u);
    EXPECT_EQ(buf.Read(out, 2), 2u);
    EXPECT_EQ(std::memcmp(out, "ab", 2), 0);
    EXPECT_EQ(buf.Read(out, 100), 4u);
    EXPECT_EQ(std::memcmp(out, "cdef", 4), 0);
    EXPECT_EQ(buf.GetSize(), 0u);
}

TEST(ZebBuffer, PrependPutsBytesInFront)
{
    CZebBuffer buf;
    buf.Append("world", 5);
    buf.Prepend("hello ", 6);
    ASSERT_EQ(buf.GetSize(), 11u);
    EXPECT_EQ(std::memcmp(buf.GetData(), "hello world", 11), 0);
    EXPECT_EQ(buf.Discard(6), 6u);
    EXPECT_EQ(std::memcmp(buf.GetData(), "world", 5), 0);
}

TEST(ZebBuffer, GrowsGeometricallyAndTakesFromTheFrontWithoutMoving)
{
    // A burst arriving in 4 KiB reads: an exact regrowth on every append would copy the whole content each time.
    CZebBuffer buf;
    std::vector<BYTE> block(4096);
    size_t nGrowths = 0, nCapacity = 0;
    for (int i = 0; i < 4096; ++i) {
        block[0] = static_cast<BYTE>(i);
        ASSERT_TRUE(buf.Append(block.data(), block.size()));
        if (buf.GetCapacity() != nCapacity) ++nGrowths;
        nCapacity = buf.GetCapacity();
        EXPECT_EQ(nCapacity % 1024, 0u);
    }
    EXPECT_LE(nGrowths, 16u);
    ASSERT_EQ(buf.GetSize(), 4096u * 4096u);

    // Units taken from the front leave the rest where it is.
    const BYTE* pBefore = buf.GetData();
    EXPECT_EQ(buf.Discard(4096), 4096u);
    EXPECT_EQ(buf.GetData(), pBefore + 4096);
    EXPECT_EQ(buf.GetData()[0], 1);
    BYTE out[4096];
    EXPECT_EQ(buf.Read(out, 4096), 4096u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(buf.GetData(), pBefore + 8192);
    EXPECT_EQ(buf.GetData()[0], 2);
}

TEST(ZebBuffer, AFifoFedAndDrainedStaysSmallAndKeepsItsOrder)
{
    CZebBuffer buf;
    std::vector<BYTE> block(4096);
    BYTE next = 0, expect = 0;
    for (int i = 0; i < 2000; ++i) {
        for (BYTE& b : block)
            b = next++;
        ASSERT_TRUE(buf.Append(block.data(), block.size()));
        // Drained in units that do not divide the reads, so a partial unit always stays behind.
        while (buf.GetSize() >= 1000) {
            BYTE unit[1000];
            ASSERT_EQ(buf.Read(unit, sizeof(unit)), sizeof(unit));
            for (BYTE b : unit)
                ASSERT_EQ(b, expect++);
        }
    }
    EXPECT_LE(buf.GetCapacity(), 16384u);
}

TEST(ZebBuffer, TurnsOfManyReadsDrainedAfterEachKeepTheBufferNearTwiceATurn)
{
    // The socket reads up to seventeen blocks in a turn before the units are taken, and the partial unit left
    // behind is often longer than what the turn's start had taken from the front.
    CZebBuffer buf;
    std::vector<BYTE> block(4096);
    BYTE next = 0, expect = 0;
    for (int turn = 0; turn < 3000; ++turn) {
        const int nReads = turn % 5 == 0 ? 17 : 1 + (turn * 7) % 17;
        for (int r = 0; r < nReads; ++r) {
            for (BYTE& b : block)
                b = next++;
            ASSERT_TRUE(buf.Append(block.data(), block.size()));
        }
        while (buf.GetSize() >= 1000) {
            BYTE unit[1000];
            ASSERT_EQ(buf.Read(unit, sizeof(unit)), sizeof(unit));
            for (BYTE b : unit)
                ASSERT_EQ(b, expect++);
        }
    }
    // A turn is at most 17 blocks and a partial unit: the block's doubling stops at the first size above twice that.
    EXPECT_LE(buf.GetCapacity(), 128u << 10);
}

TEST(ZebBuffer, BytesOfTheBufferItselfCanBeAddedAgain)
{
    CZebBuffer buf;
    buf.Append("abcd", 4);
    buf.Discard(1);
    ASSERT_TRUE(buf.Append(buf.GetData(), 3));
    ASSERT_TRUE(buf.Prepend(buf.GetData(2), 2));
    ASSERT_EQ(buf.GetSize(), 8u);
    EXPECT_EQ(std::memcmp(buf.GetData(), "dbbcdbcd", 8), 0);
    ASSERT_TRUE(buf.Assign(buf.GetData(4), 4));
    EXPECT_EQ(std::memcmp(buf.GetData(), "dbcd", 4), 0);
    std::vector<BYTE> big(5000, 1);
    ASSERT_TRUE(buf.Append(big.data(), big.size()));
    ASSERT_TRUE(buf.Append(buf.GetData(), buf.GetSize())); // grows while it reads itself
    EXPECT_EQ(buf.GetSize(), 10008u);
    EXPECT_EQ(std::memcmp(buf.GetData(5004), "dbcd", 4), 0);
}
