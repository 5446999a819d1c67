#include "net/ZebCrc32.h"

#include <gtest/gtest.h>

TEST(ZebCrc32, CheckValueAndEmptyInput)
{
    CZebCrc32 crc;
    EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc.Compute("123456789", 0), 0u);
    EXPECT_EQ(crc.Compute(nullptr, 9), 0u);
}

TEST(ZebCrc32, TableIsTheReflectedIeeeTable)
{
    CZebCrc32 crc;
    for (DWORD i = 0; i < 256; ++i) {
        DWORD c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        ASSERT_EQ(crc.GetTable()[i], c) << i;
    }
}
