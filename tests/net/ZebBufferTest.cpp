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
