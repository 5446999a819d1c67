#include "platform/base/LargeBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr size_t MIB = size_t{1} << 20;

bool AllZero(const LargeBuffer& b)
{
    return std::all_of(b.Data(), b.Data() + b.Size(), [](uint8_t v) { return v == 0; });
}

struct SizeCase {
    size_t nBytes;
    bool bMapped;
    size_t nAlignment;
};

class LargeBufferSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Every size is zeroed, writable to its last byte and starts on a cache line; the large ones are mappings of their
// own, also when the size is no whole number of pages.
TEST_P(LargeBufferSizeTest, IsZeroedWritableAndAligned)
{
    const SizeCase c = GetParam();
    LargeBuffer b(c.nBytes);
    ASSERT_FALSE(b.Empty());
    EXPECT_EQ(b.Size(), c.nBytes);
    EXPECT_EQ(b.Mapped(), c.bMapped);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % c.nAlignment, 0u);
    EXPECT_TRUE(AllZero(b));
    std::memset(b.Data(), 0xA5, b.Size());
    EXPECT_EQ(b.Data()[b.Size() - 1], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeBufferSizeTest,
                         ::testing::Values(SizeCase{1, false, 64}, SizeCase{4095, false, 64},
                                           SizeCase{LargeBuffer::MAPPED_FROM - 1, false, 64},
                                           SizeCase{LargeBuffer::MAPPED_FROM, true, 4096},
                                           SizeCase{5 * MIB + 3, true, 4096}));

TEST(LargeBufferTest, NothingAskedIsEmpty)
{
    LargeBuffer b(0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Size(), 0u);
}

TEST(LargeBufferTest, ASizeNoMemoryHoldsIsEmpty)
{
    LargeBuffer b(SIZE_MAX - 100);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Size(), 0u);
}

// A buffer made where a written one was freed is zero again, small or large.
TEST(LargeBufferTest, MadeAgainAfterAWrittenOneIsZero)
{
    for (size_t n : {size_t{4096}, 5 * MIB}) {
        for (int round = 0; round < 3; ++round) {
            LargeBuffer b(n);
            ASSERT_FALSE(b.Empty());
            EXPECT_TRUE(AllZero(b)) << n << " bytes, round " << round;
            std::memset(b.Data(), 0xFF, b.Size());
        }
    }
}

TEST(LargeBufferTest, MovingHandsTheMemoryOver)
{
    LargeBuffer a(3 * MIB);
    a.Data()[7] = 42;
    const uint8_t* p = a.Data();
    LargeBuffer b(std::move(a));
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(b.Data(), p);
    EXPECT_EQ(b.Data()[7], 42);
    LargeBuffer c(100);
    c = std::move(b);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(c.Data(), p);
    EXPECT_TRUE(c.Mapped());
    c.Reset();
    EXPECT_TRUE(c.Empty());
    EXPECT_FALSE(c.Mapped());
}

}  // namespace

namespace {

// Made ready on a thread of its own, a buffer still reads zero, takes writes while that runs, moves and is freed
// (which waits for it); heap memory and a second call are left alone.
TEST(LargeBufferTest, APrefaultedBufferIsTheSameBuffer)
{
    for (size_t n : {size_t{4096}, 6 * MIB + 5}) {
        LargeBuffer b(n);
        b.Prefault();
        b.Prefault();
        b.Data()[0] = 1;
        b.Data()[n - 1] = 2;
        LargeBuffer moved(std::move(b));
        EXPECT_EQ(moved.Data()[0], 1);
        EXPECT_EQ(moved.Data()[n - 1], 2);
        EXPECT_TRUE(std::all_of(moved.Data() + 1, moved.Data() + n - 1, [](uint8_t v) { return v == 0; })) << n;
        LargeBuffer other(2 * MIB);
        other.Prefault();
        other = std::move(moved);
        EXPECT_EQ(other.Size(), n);
    }
}

}  // namespace
