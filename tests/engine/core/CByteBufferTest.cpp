/*
 * Fills a growable byte buffer and moves its cursor, checking size, capacity and contents along
 * the way. Append writes at the cursor, and Seek and Skip stop it at the end of the data. Reset
 * puts size and cursor back to 0.
 */
#include "engine/core/CByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(CByteBufferTest, GrowsWhenTheDataWouldReachTheCapacity)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    // The capacity must stay above the size: 31 bytes fit in 32, but 32 bytes already double it to
    // 64, and 64 bytes give 128.
    struct Case {
        int32_t n;
        int32_t capacity;
    } cases[] = {{31, 32}, {32, 64}, {64, 128}};
    for (const Case& c : cases) {
        CByteBuffer buf;
        EXPECT_EQ(buf.Append(bytes.data(), c.n), c.n);
        EXPECT_EQ(buf.GetCapacity(), c.capacity) << c.n;
        EXPECT_EQ(std::memcmp(buf.GetData(), bytes.data(), static_cast<size_t>(c.n)), 0);
        // The position just past the last byte still gets a pointer, so an end pointer can be
        // formed; one further gives null.
        EXPECT_EQ(buf.PtrAt(buf.GetSize()), buf.PtrAt(0) + c.n);
        EXPECT_EQ(buf.PtrAt(buf.GetSize() + 1), nullptr);
    }
    CByteBuffer buf;
    for (int i = 0; i < 10; ++i)
        buf.Append(bytes.data() + i * 10, 10);
    EXPECT_EQ(buf.GetSize(), 100);
    EXPECT_EQ(std::memcmp(buf.GetData(), bytes.data(), 100), 0);
}

TEST(CByteBufferTest, SeekSkipAndResetStayInsideTheData)
{
    CByteBuffer buf;
    const char text[] = "abcdefgh";
    buf.Append(text, 8);
    buf.Seek(100);
    EXPECT_EQ(buf.GetCursor(), 8);
    buf.Seek(2);
    EXPECT_EQ(buf.Skip(3), 3);
    EXPECT_EQ(buf.GetCursor(), 5);
    // Skip answers the amount asked for, 50, not the 3 bytes the cursor really moved from 5 to 8.
    EXPECT_EQ(buf.Skip(50), 50);
    EXPECT_EQ(buf.GetCursor(), 8);
    // Writing before the end overwrites and grows the size only by what passes the end.
    buf.Seek(6);
    EXPECT_EQ(buf.Append("XYZ", 3), 9);
    EXPECT_EQ(std::memcmp(buf.GetData(), "abcdefXYZ", 9), 0);
    EXPECT_EQ(buf.PtrAt(-1), nullptr);
    buf.Reset();
    EXPECT_EQ(buf.GetSize(), 0);
    EXPECT_EQ(buf.GetCursor(), 0);
    EXPECT_EQ(buf.GetCapacity(), 32);
    EXPECT_EQ(buf.GetData()[0], 0);
    EXPECT_EQ(buf.Append(nullptr, 4), 0);
}

} // namespace
