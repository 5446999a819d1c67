/*
 * Compresses data, restores it and compares the bytes, then feeds the decompressor input it must
 * refuse. The length passed to ZUncompress works both ways: it goes in as the expected size and
 * comes back as the restored size, or as 0 on failure. Both functions return arrays that the
 * caller frees with delete[].
 */
#include "engine/core/Compression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/EngineBench.h"

using enginebench::TempProgramFolder;

namespace {

TEST(CompressionTest, RoundTripsAndAnswersExactLengths)
{
    TempProgramFolder folder;
    std::string big(100000, 'x');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>(i);
    // The explicit length 4 keeps the zero bytes; built from the pointer alone, the last string
    // would be empty.
    const std::string inputs[] = {"abc", big, std::string("\0\0\0\xFF", 4)};
    for (const std::string& in : inputs) {
        uint32_t zlen = 0;
        uint8_t* z = ZCompress(&zlen, reinterpret_cast<const uint8_t*>(in.data()), static_cast<uint32_t>(in.size()));
        ASSERT_NE(z, nullptr);
        uint32_t len = static_cast<uint32_t>(in.size());
        uint8_t* back = ZUncompress(&len, z, zlen);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(len, in.size());
        EXPECT_EQ(std::memcmp(back, in.data(), in.size()), 0);
        delete[] z;
        delete[] back;
    }
    uint32_t zlen = 0;
    uint8_t* z = ZCompress(&zlen, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(zlen, 11u);
    delete[] z;
}

TEST(CompressionTest, EmptyInputEndsAndDamagedInputIsAFailure)
{
    TempProgramFolder folder;
    uint32_t zlen = 99;
    uint8_t* z = ZCompress(&zlen, nullptr, 0);
    ASSERT_NE(z, nullptr);
    EXPECT_GT(zlen, 0u);
    uint32_t len = 0;
    uint8_t* back = ZUncompress(&len, z, zlen);
    // An empty result is still a real array and null is kept for failure, so a caller must test
    // the pointer, not the length.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(len, 0u);
    delete[] back;
    const uint32_t emptyLen = zlen;

    // A cut stream, a corrupted one, one longer than expected, and no input at all.
    std::string text(1000, 'q');
    uint8_t* good = ZCompress(&zlen, reinterpret_cast<const uint8_t*>(text.data()), 1000);
    std::vector<uint8_t> corrupt(good, good + zlen);
    corrupt[zlen / 2] ^= 0x55;
    corrupt[zlen - 1] ^= 0x55;
    // The fourth field-free detail is the size limit: the third case allows 999 bytes for a
    // 1000-byte text. The last cuts one byte off the empty stream, which fails even though no
    // output is expected.
    struct Case {
        const uint8_t* data;
        uint32_t size;
        uint32_t expected;
    } cases[] = {{good, zlen / 2, 1000},
                 {corrupt.data(), zlen, 1000},
                 {good, zlen, 999},
                 {nullptr, 0, 1000},
                 {z, emptyLen - 1, 0}};
    int i = 0;
    for (const Case& c : cases) {
        uint32_t n = c.expected;
        uint8_t* out = ZUncompress(&n, c.data, c.size);
        EXPECT_EQ(out, nullptr) << i;
        EXPECT_EQ(n, 0u) << i;
        ++i;
        delete[] out;
    }
    delete[] good;
    delete[] z;
    EXPECT_EQ(ZCompress(nullptr, nullptr, 0), nullptr);
}

} // namespace
