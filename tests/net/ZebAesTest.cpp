/*
 * Checks the AES block cipher against known vectors, then the filter that runs it over whole
 * buffers. Hex turns vector text into bytes, which pass through SetKey, EncryptBlock and
 * DecryptBlock on one object. The filter tests call the static Transform with flag bits that name
 * AES and the direction, and one of them ties the two layers together by comparing filter output
 * with single blocks.
 */
#include "net/ZebAes.h"
#include "net/CodecStageHeader.h"
#include "net/ZebAesFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes two digits per byte and stops when either is missing, so an odd last digit is dropped.
std::vector<BYTE> Hex(const char* text)
{
    std::vector<BYTE> out;
    for (const char* p = text; p[0] && p[1]; p += 2)
        out.push_back(static_cast<BYTE>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

} // namespace

TEST(ZebAes, Fips197AppendixC1)
{
    struct Case {
        DWORD bits;
        const char* key;
        const char* cipher;
    } cases[] = {
        {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    std::vector<BYTE> plain = Hex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        CZebAes aes;
        // The key vector is a temporary that dies with this statement, so SetKey must have taken
        // what it needs before the block calls below.
        ASSERT_TRUE(aes.SetKey(Hex(c.key).data(), c.bits));
        BYTE out[16], back[16];
        ASSERT_TRUE(aes.EncryptBlock(plain.data(), out));
        EXPECT_EQ(std::vector<BYTE>(out, out + 16), Hex(c.cipher)) << c.bits;
        ASSERT_TRUE(aes.DecryptBlock(out, back));
        EXPECT_EQ(std::vector<BYTE>(back, back + 16), plain) << c.bits;
    }
}

TEST(ZebAes, RefusesUnsupportedKeys)
{
    CZebAes aes;
    BYTE key[16] = {}, block[16] = {};
    EXPECT_FALSE(aes.SetKey(key, 64));
    EXPECT_FALSE(aes.SetKey(nullptr, 128));
    // Both keys were refused, so the object still has no key to encrypt with.
    EXPECT_FALSE(aes.EncryptBlock(block, block));
}

TEST(ZebAesFilter, OutputIsAlwaysOneBlockMore)
{
    BYTE key[16] = {1, 2, 3};
    struct Case {
        // The output length is (in / 16 + 1) * 16: 15 bytes give 16, but 16 give 32, because a
        // full last block is still followed by another one.
        DWORD in, out;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {48, 64}};
    for (const Case& c : cases) {
        std::vector<BYTE> in(c.in, 0xA5), out(c.out + 16, 0xEE);
        DWORD n = 0;
        // A null output pointer asks for the length alone; the second call then writes the data.
        ASSERT_TRUE(
            CZebAesFilter::Transform(key, 128, in.data(), c.in, nullptr, &n, CODEC_FLAG_AES | CODEC_MODE_ENCODE));
        EXPECT_EQ(n, c.out);
        ASSERT_TRUE(
            CZebAesFilter::Transform(key, 128, in.data(), c.in, out.data(), &n, CODEC_FLAG_AES | CODEC_MODE_ENCODE));
        EXPECT_EQ(out[c.out], 0xEE) << "wrote past the output length";
        std::vector<BYTE> back(c.out + 16);
        DWORD nBack = 0;
        ASSERT_TRUE(CZebAesFilter::Transform(key, 128, out.data(), c.out, back.data(), &nBack,
                                             CODEC_FLAG_AES | CODEC_MODE_DECODE));
        EXPECT_EQ(std::vector<BYTE>(back.begin(), back.begin() + c.in), in);
        // The tail is the remainder followed by zeros.
        for (DWORD i = c.in; i < c.out; ++i)
            EXPECT_EQ(back[i], 0) << i;
    }
}

TEST(ZebAesFilter, TailBlockIsZeroPaddedRemainder)
{
    std::vector<BYTE> key = Hex("000102030405060708090a0b0c0d0e0f");
    std::vector<BYTE> in = Hex("00112233445566778899aabbccddeeff");
    BYTE out[32];
    DWORD n = 0;
    ASSERT_TRUE(CZebAesFilter::Transform(key.data(), 128, in.data(), 16, out, &n, CODEC_FLAG_AES | CODEC_MODE_ENCODE));
    ASSERT_EQ(n, 32u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 16), Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    CZebAes aes;
    aes.SetKey(key.data(), 128);
    BYTE zero[16] = {}, zeroCt[16];
    aes.EncryptBlock(zero, zeroCt);
    // With 16 input bytes the remainder is empty, so the tail is an all-zero block. It matches
    // that block encrypted alone, which shows that the block before it has no influence.
    EXPECT_EQ(std::vector<BYTE>(out + 16, out + 32), std::vector<BYTE>(zeroCt, zeroCt + 16));
}

TEST(ZebAesFilter, RefusesWithoutKindBitOrWithRaggedCiphertext)
{
    BYTE key[16] = {}, in[32] = {}, out[64];
    DWORD n = 0;
    EXPECT_FALSE(CZebAesFilter::Transform(key, 128, in, 16, out, &n, CODEC_MODE_ENCODE));
    EXPECT_FALSE(CZebAesFilter::Transform(key, 128, in, 16, out, &n, CODEC_FLAG_AES));
    // Encoding accepts 17 bytes, but ciphertext must be a multiple of 16.
    EXPECT_FALSE(CZebAesFilter::Transform(key, 128, in, 17, out, &n, CODEC_FLAG_AES | CODEC_MODE_DECODE));
    EXPECT_FALSE(CZebAesFilter::Transform(nullptr, 128, in, 16, out, &n, CODEC_FLAG_AES | CODEC_MODE_ENCODE));
}
