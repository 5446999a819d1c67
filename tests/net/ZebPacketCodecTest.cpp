/*
 * Runs CZebPacketCodec both ways over in-memory buffers and checks the wire layout. Encoding wraps
 * the plain bytes in a zip stage and that in a cipher stage; decoding peels them off in the
 * opposite order and leaves the result in the same buffer. A stage is a 20-byte header of five
 * little-endian words (flags, original length, two zeros, stored length) followed by its data.
 * Helpers build stages by hand, so that a test can predict the encoder's output or lie about a
 * length.
 */
#include "net/ZebPacketCodec.h"
#include "net/CodecStageHeader.h"
#include "net/WireBytes.h"
#include "net/ZebAes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const BYTE KEY[16] = {0x3c, 0x11, 0x9a, 0x42, 0x07, 0xe5, 0x60, 0x2b, 0xd4, 0x88, 0x1f, 0x73, 0xaa, 0x05, 0xc6, 0x9e};

std::vector<BYTE> Words(std::initializer_list<DWORD> words)
{
    std::vector<BYTE> out(words.size() * 4);
    size_t i = 0;
    for (DWORD w : words)
        WriteLE32(&out[4 * i++], w);
    return out;
}

std::vector<BYTE> Bytes(const CZebBuffer& b)
{
    return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetSize());
}

CZebBuffer Buffer(const std::vector<BYTE>& bytes)
{
    CZebBuffer b;
    b.Append(bytes.data(), bytes.size());
    return b;
}

// Both lengths are written as given and not taken from the data, which lets a caller build a
// header that contradicts what follows it.
std::vector<BYTE> Stage(DWORD flags, DWORD original, const std::vector<BYTE>& data, DWORD stored)
{
    std::vector<BYTE> out = Words({flags, original, 0, 0, stored});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace

TEST(ZebPacketCodec, VersionRequestGives84Bytes)
{
    std::vector<BYTE> plain = Words({0, 201001, 0, 0, 0, 0, 0});
    ASSERT_EQ(plain.size(), 28u);
    CZebBuffer buf = Buffer(plain);
    CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
    ASSERT_TRUE(codec.Process(buf, CODEC_MODE_ENCODE));
    ASSERT_EQ(buf.GetSize(), 84u);
    std::vector<BYTE> out = Bytes(buf);
    // The 28 plain bytes and a 20-byte zip header make 48. That is already a multiple of 16, yet a
    // whole block is added, giving 64 bytes of ciphertext and, with the cipher header, 84 in all.
    // The original length stays 48 so that the decoder can drop the padding.
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 20), Words({0x100, 48, 0, 0, 64}));

    // The ciphertext covers the stored zip stage and one block of zeros.
    std::vector<BYTE> zip = Stage(0, 28, plain, 28);
    ASSERT_EQ(zip.size(), 48u);
    zip.resize(64, 0);
    CZebAes aes;
    aes.SetKey(KEY, 128);
    std::vector<BYTE> expect(64);
    aes.EncryptBlocks(zip.data(), expect.data(), 4);
    EXPECT_EQ(std::vector<BYTE>(out.begin() + 20, out.end()), expect);

    ASSERT_TRUE(codec.Process(buf, CODEC_MODE_DECODE));
    EXPECT_EQ(Bytes(buf), plain);
}

TEST(ZebPacketCodec, RoundTripsEveryStageSetting)
{
    std::vector<BYTE> plain(20000);
    // Values climb slowly and wrap at 256 (0, 0, 1, 1, 2 and so on), so the data repeats itself
    // and must shrink to less than half when compressed.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<BYTE>(i * 7 / 13);
    struct Case {
        DWORD cipher, compress;
    } cases[] = {{CODEC_FLAG_AES, 0}, {CODEC_FLAG_AES, CODEC_FLAG_ZLIB}, {0, CODEC_FLAG_ZLIB}, {0, 0}};
    for (const Case& c : cases) {
        CZebPacketCodec sender(KEY, 128, c.cipher, c.compress);
        CZebBuffer buf = Buffer(plain);
        ASSERT_TRUE(sender.Process(buf, CODEC_MODE_ENCODE));
        // The cipher stage's header is written even when nothing is encrypted; its flags word is
        // then 0.
        EXPECT_EQ(ReadLE32(buf.GetData()), c.cipher);
        if (c.compress) {
            EXPECT_LT(buf.GetSize(), plain.size() / 2);
        }
        // The receiver's own settings do not matter: it follows the stage flags.
        CZebPacketCodec receiver(KEY, 128, CODEC_FLAG_AES, 0);
        ASSERT_TRUE(receiver.Process(buf, CODEC_MODE_DECODE)) << c.cipher << " " << c.compress;
        EXPECT_EQ(Bytes(buf), plain);
    }
}

TEST(ZebPacketCodec, DecodeRefusesBrokenStages)
{
    std::vector<BYTE> plain = Words({0, 210200, 0, 0, 0, 0, 4, 77});
    CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
    CZebBuffer good = Buffer(plain);
    CZebPacketCodec zipper(KEY, 128, 0, CODEC_FLAG_ZLIB);
    ASSERT_TRUE(zipper.Process(good, CODEC_MODE_ENCODE));
    std::vector<BYTE> zipped = Bytes(good); // [0 cipher stage][0x400 zip stage][deflate]
    // The deflate data starts after two headers of 20 bytes each.
    std::vector<BYTE> deflated(zipped.begin() + 40, zipped.end());
    DWORD nDeflated = static_cast<DWORD>(deflated.size());
    std::vector<BYTE> ct(48, 0x11);
    // A well-formed cipher stage over a stored zip stage, to lie about.
    std::vector<BYTE> inner = Stage(0, 32, plain, 32);
    inner.resize(64, 0);
    std::vector<BYTE> validCt(64);
    CZebAes aes;
    aes.SetKey(KEY, 128);
    aes.EncryptBlocks(inner.data(), validCt.data(), 4);

    // Each refused row breaks one rule. Stored lengths must match the data exactly, so one byte
    // either way fails; 32 bytes may not inflate into a claimed 31; original length 49 or 65
    // cannot exceed the 48 or 64 bytes present; ciphertext of 47 bytes is not whole blocks. The
    // accepted rows show that the surrounding construction is sound.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool ok;
    } cases[] = {
        {"stored cipher and zip stages", Stage(0, 48, Stage(0, 32, plain, 32), 52), true},
        {"zip stage as sent", zipped, true},
        {"zip stored length one short", Stage(0, 0, Stage(0x400, 32, deflated, nDeflated - 1), 0), false},
        {"zip stored length one long", Stage(0, 0, Stage(0x400, 32, deflated, nDeflated + 1), 0), false},
        {"inflates beyond its original length", Stage(0, 0, Stage(0x400, 31, deflated, nDeflated), 0), false},
        {"zip stage of the wrong kind", Stage(0, 0, Stage(0x100, 32, deflated, nDeflated), 0), false},
        {"cipher stored length differs", Stage(0x100, 40, ct, 64), false},
        {"cipher original beyond stored", Stage(0x100, 49, ct, 48), false},
        {"cipher stage as sent", Stage(0x100, 52, validCt, 64), true},
        {"cipher stage claiming a byte more than it holds", Stage(0x100, 65, validCt, 64), false},
        {"cipher ragged ciphertext", Stage(0x100, 40, std::vector<BYTE>(47, 1), 47), false},
        {"cipher empty ciphertext", Stage(0x100, 0, {}, 0), false},
        {"short cipher header", Words({0x100, 4}), false},
        {"short zip header", Stage(0, 8, Words({0, 1}), 8), false},
    };
    for (const Case& c : cases) {
        CZebBuffer buf = Buffer(c.bytes);
        // One codec serves all rows, so a refused packet must not disturb the decoding of the
        // next.
        BOOL ok = codec.Process(buf, CODEC_MODE_DECODE);
        EXPECT_EQ(ok != 0, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(Bytes(buf), plain) << c.what;
        }
    }
}

TEST(ZebPacketCodec, ZipStreamIsSyncFlushedAndUnfinished)
{
    std::vector<BYTE> plain(70000, 'x');
    std::vector<BYTE> out;
    ASSERT_TRUE(ZlibCompressBytes(plain.data(), static_cast<DWORD>(plain.size()), out));
    // A sync flush ends on the empty stored block 00 00 ff ff; a finished stream would end on an Adler-32.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(std::vector<BYTE>(out.end() - 4, out.end()), (std::vector<BYTE>{0x00, 0x00, 0xff, 0xff}));
    std::vector<BYTE> back;
    // The stream has no final block, so inflating succeeds without an end-of-stream mark. The last
    // argument caps the output: 70000 just fits, and 69999 is refused, not cut short.
    ASSERT_TRUE(ZlibUncompressBytes(out.data(), static_cast<DWORD>(out.size()), back, 70000));
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(ZlibUncompressBytes(out.data(), static_cast<DWORD>(out.size()), back, 69999));
}
