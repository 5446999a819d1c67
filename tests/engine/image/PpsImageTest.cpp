/*
 * Checks the pps image codec in both directions. Test records are encoded to a byte block, then
 * either decoded again and compared field by field, or inspected at fixed byte offsets to pin the
 * file layout. That layout is little-endian: a 32-byte header, the palette if there is one, then
 * for each frame a 20-byte record followed by its colour or index plane and its alpha plane, and
 * at the very end the hot spot. Further tests patch, cut or hand-write such blocks, to show which
 * files the decoder refuses and what it fills in where a file has no data. Each test builds its
 * own images, so their order does not matter.
 */
#include "engine/image/PpsImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Compression.h"
#include "tests/support/TestImages.h"

using testimages::MakeIndexed;
using testimages::MakeRgba;
using testimages::OwnedImage;
using testimages::SetDelays;

namespace {

// An encoded file and its length. The block is released with delete[] when this goes out of scope,
// so pointers into it, such as the frame record pointers the tests take, must not outlive it.
struct Encoded {
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
};

// Encodes without a separate colour block (the null argument). A failed encode shows as null data,
// so callers assert on data before they read any offset.
Encoded Encode(const ImageRecord* image, uint8_t method)
{
    Encoded e;
    e.data.reset(EncodePpsImage(image, nullptr, method, &e.size));
    return e;
}

// The top byte is widened to unsigned before its shift: as an int, a value of 0x80 or more shifted
// by 24 would land in the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Offset of frame n's record in a file without palette.
uint32_t FrameOffset(const uint8_t* file, uint32_t n, uint32_t start = PPS_HEADER_SIZE)
{
    // Frames have no index table, so the position is found by walking: each step skips a record
    // and the two plane lengths it holds at offsets 8 and 12. For a paletted file, start must also
    // count 3 bytes for each palette entry, or the walk reads lengths from the wrong place.
    uint32_t pos = start;
    for (uint32_t i = 0; i < n; ++i) pos += PPS_FRAME_RECORD_SIZE + Le32(file + pos + 8) + Le32(file + pos + 12);
    return pos;
}

// Compares a decoded record b with its source a. The fatal assertions leave only this helper, not
// the calling test; the one on pixelBytes keeps memcmp from reading past the shorter buffer.
void ExpectSameImage(const ImageRecord& a, const ImageRecord& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.colorKey, b.colorKey);
    ASSERT_EQ(a.pixelBytes, b.pixelBytes);
    EXPECT_EQ(0, std::memcmp(a.pixels, b.pixels, a.pixelBytes));
    EXPECT_EQ(a.paletteCount, b.paletteCount);
    if (a.paletteCount) {
        EXPECT_EQ(0, std::memcmp(a.palette, b.palette, a.paletteCount * 3u));
    }
    EXPECT_EQ(a.hotSpotX, b.hotSpotX);
    EXPECT_EQ(a.hotSpotY, b.hotSpotY);
    // The delay table is looked at only when the flag is set, as the source may have no table to
    // read without it.
    if (a.flags & IMAGE_FLAG_FRAME_DELAYS) {
        ASSERT_NE(b.frameDelays, nullptr);
        for (uint32_t i = 0; i < a.frameCount; ++i) EXPECT_EQ(a.frameDelays[i], b.frameDelays[i]) << "frame " << i;
    }
}

// Three 5 x 4 frames with a gradient, runs and a repeat, so that every coder has something to do.
std::vector<uint32_t> TrueColourFrames(bool alpha)
{
    // Row 0 is one constant colour, which gives the run; the other rows change with x. For example
    // frame 1, x = 2, y = 1 gives green 2 * 40 + 9 = 89 and blue 50 + 2 = 52. Alpha wraps at 256:
    // x = 4, y = 3 gives 261, stored as 5.
    std::vector<uint32_t> px;
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                int g = (f == 2) ? 1 : f;  // frame 2 repeats frame 1
                uint32_t a = alpha ? static_cast<uint32_t>((x * 60 + y * 7) & 0xFF) : 0xFF;
                uint32_t c = (y == 0) ? 0x102030u : static_cast<uint32_t>((x * 40 + g * 9) << 8 | (y * 50 + x));
                px.push_back(a << 24 | c);
            }
    return px;
}

// Fills an empty record with one of four sample pictures, which between them cover true colour and
// paletted pixels, each with and without alpha. Kinds 0 to 2 have several frames, kind 3 has one.
// A value other than 0 to 2 gives the plain indexed picture.
void MakeImageKind(int kind, ImageRecord* r)
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < 6; ++i) palette.insert(palette.end(), {uint8_t(i * 40), uint8_t(255 - i), uint8_t(i)});
    switch (kind) {
    case 0:  // 32-bit with alpha, delays and a hot spot
        MakeRgba(r, 5, 4, TrueColourFrames(true), IMAGE_FLAG_ALPHA | IMAGE_FLAG_HOT_SPOT, 3);
        // The zero in the middle checks that a frame without a delay keeps its place in the table,
        // and the negative hot spot below checks that the sign survives the 16-bit field.
        SetDelays(r, {100, 0, 250});
        r->hotSpotX = -3;
        r->hotSpotY = 7;
        break;
    case 1:  // 32-bit keyed, no alpha channel
        MakeRgba(r, 5, 4, TrueColourFrames(false), IMAGE_FLAG_COLOR_KEY, 3);
        r->colorKey = 0xff00ff;
        break;
    case 2: {  // index and alpha, two frames
        // Pixels are pairs of index and alpha byte. The index grows by one every three pixels and
        // is shifted by one in the second frame, so the frames differ; the transparent index 5
        // does not occur in them.
        std::vector<uint8_t> bytes;
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < 12; ++i) bytes.insert(bytes.end(), {uint8_t((i / 3 + f) % 6), uint8_t(i * 20)});
        MakeIndexed(r, 4, 3, bytes, palette, IMAGE_FLAG_ALPHA | IMAGE_FLAG_COLOR_KEY, 5, 2);
        SetDelays(r, {40, 80});
        break;
    }
    default: {  // plain indices
        std::vector<uint8_t> bytes;
        // Six equal indices and then 0 to 5: a run followed by a stretch without repeats, in one
        // 12-pixel frame.
        for (int i = 0; i < 12; ++i) bytes.push_back(uint8_t(i < 6 ? 2 : i % 6));
        MakeIndexed(r, 4, 3, bytes, palette, 0, IMAGE_NO_TRANSPARENT_INDEX);
        break;
    }
    }
}

TEST(PpsImageTest, EveryKindRoundTripsUnderEveryMethod)
{
    for (int kind = 0; kind < 4; ++kind) {
        for (uint8_t method : {PPS_METHOD_RAW, PPS_METHOD_RLE, PPS_METHOD_RLE_ZLIB, PPS_METHOD_ZLIB, PPS_METHOD_BEST}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " method " + std::to_string(method));
            OwnedImage image;
            MakeImageKind(kind, image.get());
            Encoded e = Encode(image.get(), method);
            ASSERT_TRUE(e.data);
            // The header's field at offset 24 must hold the length of the whole file, the same
            // figure the encoder hands back.
            EXPECT_EQ(Le32(e.data.get() + 24), e.size);
            OwnedImage back;
            EXPECT_EQ(DecodePpsImage(e.data.get(), e.size, back.get()), image->pixelBytes);
            ExpectSameImage(*image, *back);
        }
    }
}

TEST(PpsImageTest, RepeatedFrameIsStoredAsDeltaAndFirstFrameNever)
{
    OwnedImage image;
    MakeImageKind(0, image.get());
    Encoded e = Encode(image.get(), PPS_METHOD_BEST);
    ASSERT_TRUE(e.data);
    // A delta is taken against the frame before, which the first frame does not have. Frame 2 has
    // the same pixels as frame 1, so there the delta flag is expected.
    EXPECT_EQ(Le32(e.data.get() + FrameOffset(e.data.get(), 0)) & PPS_FRAME_DELTA, 0u);
    uint32_t third = FrameOffset(e.data.get(), 2);
    EXPECT_NE(Le32(e.data.get() + third) & PPS_FRAME_DELTA, 0u);
    EXPECT_EQ(Le32(e.data.get() + third + 4), 250u);  // the frame's delay
}

TEST(PpsImageTest, RunOf16384BytesIsOneLongRunAndOneShortRun)
{
    OwnedImage image;
    MakeIndexed(image.get(), 128, 128, std::vector<uint8_t>(16384, 7), {1, 2, 3}, 0, IMAGE_NO_TRANSPARENT_INDEX);
    Encoded e = Encode(image.get(), PPS_METHOD_RLE);
    ASSERT_TRUE(e.data);
    // The palette has a single entry, so the frame record starts 3 bytes after the header.
    const uint8_t* rec = e.data.get() + PPS_HEADER_SIZE + 3;
    ASSERT_EQ(Le32(rec + 8), 5u);
    EXPECT_EQ(Le32(rec + 12), 0u);
    // A long segment keeps the low six bits of its count above a two-bit kind and the next eight
    // bits in a second byte, so it reaches 63 + 255 * 64 = 16383 at most. The one byte left over
    // becomes a short run, whose count fits in the first byte. That makes 3 + 2 = 5 bytes, the
    // plane length checked above.
    const uint8_t expected[] = {(63 << 2) | 2, 16383 >> 6, 7, (1 << 2) | 0, 7};
    EXPECT_EQ(0, std::memcmp(rec + PPS_FRAME_RECORD_SIZE, expected, sizeof(expected)));
}

TEST(PpsImageTest, AFileWrittenByteByByteHasItsColoursInOrderAndItsLongSegments)
{
    // 170 x 1 pixels with alpha, run-length coded: a run of 100 and a literal of 70, each a long segment, in both
    // planes. The colour plane holds blue, green, red of each pixel in that order.
    std::vector<uint8_t> a = {(100 & 63) << 2 | 2, 100 >> 6, 0x11, 0x22, 0x33, (70 & 63) << 2 | 3, 70 >> 6};
    // The alpha plane is split like the colour plane but has one byte per pixel. Kind 2 in the low
    // bits is a long run and 3 a long literal; 100 is stored as 36 + 1 * 64, and 70 as 6 + 1 * 64.
    std::vector<uint8_t> b = {(100 & 63) << 2 | 2, 100 >> 6, 0xFF, (70 & 63) << 2 | 3, 70 >> 6};
    for (int i = 1; i <= 70; ++i) {
        a.insert(a.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
        b.push_back(uint8_t(3 * i + 1));
    }
    std::vector<uint8_t> file = {'p', 'p', 's', PPS_METHOD_RLE};
    auto Put = [&file](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(uint8_t(v >> (8 * i)));
    };
    // The planes take 7 + 210 = 217 and 5 + 70 = 75 bytes, so the file is 52 + 292 = 344 bytes
    // long.
    const uint32_t fileSize = PPS_HEADER_SIZE + PPS_FRAME_RECORD_SIZE + uint32_t(a.size() + b.size());
    Put(IMAGE_FLAG_ALPHA, 4);
    Put(1, 2);   // frames
    Put(170, 2); // width
    Put(1, 2);   // height
    Put(0, 2);
    Put(0, 4);       // colour key
    Put(170 * 4, 4); // pixel bytes
    Put(fileSize, 4);
    Put(0, 2); // palette entries
    Put(0, 2);
    Put(PPS_FRAME_ALPHA, 4);
    Put(0, 4); // delay
    Put(uint32_t(a.size()), 4);
    Put(uint32_t(b.size()), 4);
    // The frame's decoded size, 680 bytes: it counts four bytes per pixel, alpha included,
    // although colour and alpha lie in separate planes.
    Put(170 * 4, 4);
    file.insert(file.end(), a.begin(), a.end());
    file.insert(file.end(), b.begin(), b.end());
    // Ties the header and record size constants to the fields written one by one above; a field
    // added to either layout without a change here stops the test before decoding.
    ASSERT_EQ(file.size(), fileSize);

    OwnedImage image;
    ASSERT_EQ(DecodePpsImage(file.data(), fileSize, image.get()), 170u * 4);
    auto Pixel = [&image](int x) {
        uint32_t v;
        std::memcpy(&v, image->pixels + 4 * x, 4);
        return v;
    };
    // Pixels 0 and 99 are the two ends of the run, and pixel 100 is the first of the literal. A
    // count wrong by one therefore shows at the border between the segments.
    EXPECT_EQ(Pixel(0), 0xFF332211u);
    EXPECT_EQ(Pixel(99), 0xFF332211u);
    for (uint32_t i = 1; i <= 70; ++i)
        ASSERT_EQ(Pixel(99 + int(i)), (3 * i + 1) << 24 | (3 * i & 0xFF) << 16 | (2 * i & 0xFF) << 8 | i) << i;

    // The encoder writes the same bytes.
    Encoded e = Encode(image.get(), PPS_METHOD_RLE);
    // Equal sizes first, so that a difference in how the segments were split is reported before
    // the byte comparison.
    ASSERT_EQ(e.size, fileSize);
    EXPECT_EQ(std::vector<uint8_t>(e.data.get(), e.data.get() + e.size), file);
}

TEST(PpsImageTest, PalettedWithoutAlphaUnderZlibHasOneStreamAndNoAlphaPlane)
{
    OwnedImage image;
    MakeImageKind(3, image.get());
    Encoded e = Encode(image.get(), PPS_METHOD_ZLIB);
    ASSERT_TRUE(e.data);
    // Six palette entries of 3 bytes lie between the header and the record.
    const uint8_t* rec = e.data.get() + PPS_HEADER_SIZE + 6 * 3;
    EXPECT_EQ(Le32(rec) & PPS_FRAME_PALETTED, PPS_FRAME_PALETTED);
    EXPECT_EQ(Le32(rec + 12), 0u);
    // The expected plain size, one byte for each of the 4 x 3 pixels. It is passed by address and
    // checked again after the call.
    uint32_t length = 12;
    std::unique_ptr<uint8_t[]> plain(ZUncompress(&length, rec + PPS_FRAME_RECORD_SIZE, Le32(rec + 8)));
    ASSERT_TRUE(plain);
    ASSERT_EQ(length, 12u);
    EXPECT_EQ(0, std::memcmp(plain.get(), image->pixels, 12));
}

TEST(PpsImageTest, HotSpotIsStoredYThenX)
{
    OwnedImage image;
    MakeRgba(image.get(), 1, 1, {0xFF123456u}, IMAGE_FLAG_HOT_SPOT);
    image->hotSpotX = 10;
    image->hotSpotY = 20;
    Encoded e = Encode(image.get(), PPS_METHOD_RAW);
    ASSERT_TRUE(e.data);
    // Two 16-bit values, low byte first, in the last four bytes of the file. With 20 for y and 10
    // for x, swapped fields cannot pass.
    const uint8_t expected[] = {20, 0, 10, 0};
    EXPECT_EQ(0, std::memcmp(e.data.get() + e.size - 4, expected, 4));
}

TEST(PpsImageTest, SingleFrameHasDelayZeroAndStillGetsADelayTable)
{
    OwnedImage image;
    MakeRgba(image.get(), 2, 1, {0xFF000001u, 0xFF000002u});
    SetDelays(image.get(), {500});
    Encoded e = Encode(image.get(), PPS_METHOD_BEST);
    ASSERT_TRUE(e.data);
    // The 500 set above is dropped by the encoder for a picture of one frame, so this is a change
    // the round trip does not undo. The decoder still supplies a table, with a zero in it.
    EXPECT_EQ(Le32(e.data.get() + PPS_HEADER_SIZE + 4), 0u);
    OwnedImage back;
    ASSERT_NE(DecodePpsImage(e.data.get(), e.size, back.get()), 0u);
    ASSERT_NE(back->frameDelays, nullptr);
    EXPECT_EQ(back->frameDelays[0], 0u);
}

TEST(PpsImageTest, APaletteBlockImageIsFreedWithItsBlock)
{
    // Its palette is the record's as a paletted image's is: freeing the record frees it (the leak checker of the
    // sanitizers' run tells otherwise).
    OwnedImage block;
    MakeIndexed(block.get(), 2, 1, {0, 1}, {}, 0, 256);
    // The record owns its palette, so it is released before the pointer is cleared; otherwise the
    // array would leak. Replacing the flags then turns the indexed picture into a palette block
    // one, whose 32 colour bytes are passed to the encoder separately.
    delete[] block->palette;
    block->palette = nullptr;
    block->flags = IMAGE_FLAG_PPS_PALETTE_BLOCK;
    uint8_t colours[32];
    for (int i = 0; i < 32; ++i) colours[i] = static_cast<uint8_t>(i * 7);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(block.get(), colours, PPS_METHOD_RAW, &size));
    ASSERT_TRUE(file);
    // A bare record instead of an OwnedImage, because the test itself makes the freeing call and
    // then checks that the palette pointer was cleared.
    ImageRecord back{};
    ASSERT_NE(DecodePpsImage(file.get(), size, &back), 0u);
    ASSERT_NE(back.palette, nullptr);
    EXPECT_EQ(0, std::memcmp(back.palette, colours, sizeof colours));
    FreeImageRecord(&back);
    EXPECT_EQ(back.palette, nullptr);
}

// A fresh directory for one test, removed with everything in it when the object goes out of scope.
// Files read back from it must be read before then.
class TempDir {
public:
    TempDir()
    {
        // A writable array, not a pointer to a literal: mkdtemp replaces the X characters in place
        // and returns the same buffer, which is copied into m_path.
        char tmpl[] = "/tmp/vesk-pps-XXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PpsImageTest, SaveWritesExactlyTheFileSizeAndRefusesOtherBlocks)
{
    OwnedImage image;
    MakeImageKind(0, image.get());
    Encoded e = Encode(image.get(), PPS_METHOD_BEST);
    ASSERT_TRUE(e.data);
    std::vector<uint8_t> block(e.data.get(), e.data.get() + e.size);
    block.resize(block.size() + 50, 0xEE);  // whatever follows the file is not written
    TempDir dir;
    // The call gets no length, so the block's own header must tell it where the file ends; the 50
    // extra bytes would show in the size of the written file.
    ASSERT_NE(SavePpsFile(block.data(), dir.File("a.pps").c_str()), 0);
    std::vector<uint8_t> written = ReadAll(dir.File("a.pps"));
    ASSERT_EQ(written.size(), e.size);
    EXPECT_EQ(0, std::memcmp(written.data(), e.data.get(), e.size));

    // With its first magic byte changed the block is refused, and the refusal must come before the
    // target is opened: no empty file may stay behind.
    block[0] = 'x';
    EXPECT_EQ(SavePpsFile(block.data(), dir.File("b.pps").c_str()), 0);
    EXPECT_FALSE(std::ifstream(dir.File("b.pps")).good());
}

TEST(PpsImageTest, EveryTruncationIsRefused)
{
    for (int kind = 0; kind < 4; ++kind) {
        OwnedImage image;
        MakeImageKind(kind, image.get());
        Encoded e = Encode(image.get(), PPS_METHOD_BEST);
        ASSERT_TRUE(e.data);
        for (uint32_t n = 0; n < e.size; ++n) {
            // A copy of exactly n bytes, so that the sanitizer sees any read past them.
            std::vector<uint8_t> cut(e.data.get(), e.data.get() + n);
            OwnedImage out;
            EXPECT_EQ(DecodePpsImage(cut.data(), n, out.get()), 0u) << "kind " << kind << " length " << n;
            // A refused file must leave no pixels in the record, even when the cut lies in a late
            // frame and the earlier ones were complete.
            EXPECT_EQ(out->pixels, nullptr);
        }
    }
}

// Files that lie about their contents; each patch is applied to a good 32-bit file with alpha.
TEST(PpsImageTest, InconsistentFilesAreRefused)
{
    struct Patch {
        const char* what;
        void (*apply)(std::vector<uint8_t>& f);
    };
    auto put32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    // The table holds plain function pointers, and only a lambda without captures converts to one.
    // A static can be used inside such a lambda without capturing it, which is why the helper is
    // copied here.
    static decltype(put32) s_put32 = put32;
    // Offsets below the header size are header fields: 10 width, 20 pixel bytes, 24 file size. In
    // the frame record, 8 is the first plane's length and 16 the frame's decoded size. The plane
    // length 0xFFFFFFF0 is chosen to wrap: added to the plane's start at 52 in 32 bits it gives
    // 36, which looks like a place inside the file. The last patch flips bits in the middle of the
    // first compressed plane.
    const Patch patches[] = {
        {"magic", [](std::vector<uint8_t>& f) { f[1] = 'q'; }},
        {"file size beyond the data", [](std::vector<uint8_t>& f) { s_put32(f, 24, uint32_t(f.size() + 1)); }},
        {"pixel bytes larger than the frames", [](std::vector<uint8_t>& f) { s_put32(f, 20, Le32(&f[20]) + 4); }},
        {"zero width", [](std::vector<uint8_t>& f) { f[10] = f[11] = 0; }},
        {"frame bytes larger than a frame",
         [](std::vector<uint8_t>& f) { s_put32(f, PPS_HEADER_SIZE + 16, Le32(&f[PPS_HEADER_SIZE + 16]) * 2); }},
        {"plane reaching past the end", [](std::vector<uint8_t>& f) { s_put32(f, PPS_HEADER_SIZE + 8, 0xFFFFFFF0u); }},
        {"damaged zlib plane", [](std::vector<uint8_t>& f) { f[PPS_HEADER_SIZE + 20 + 12 + 1] ^= 0x55; }},
    };
    OwnedImage image;
    MakeImageKind(0, image.get());
    Encoded e = Encode(image.get(), PPS_METHOD_ZLIB);
    ASSERT_TRUE(e.data);
    for (const Patch& p : patches) {
        // Each patch gets a new copy, so a refusal can come from that one change alone.
        std::vector<uint8_t> f(e.data.get(), e.data.get() + e.size);
        p.apply(f);
        OwnedImage out;
        EXPECT_EQ(DecodePpsImage(f.data(), static_cast<uint32_t>(f.size()), out.get()), 0u) << p.what;
    }
}

TEST(PpsImageTest, PaletteOfMoreThan256EntriesIsRefused)
{
    OwnedImage image;
    MakeImageKind(3, image.get());
    Encoded e = Encode(image.get(), PPS_METHOD_RAW);
    ASSERT_TRUE(e.data);
    std::vector<uint8_t> f(e.data.get(), e.data.get() + e.size);
    f[28] = 0x2C;  // 300 entries
    f[29] = 0x01;
    // Room for 300 entries of 3 bytes, and the file size field is updated to match. The palette
    // then fits in the file, so the count itself is what must be refused. Two bytes of the size
    // are enough, as the file stays far below 65536 bytes.
    f.resize(f.size() + 900);
    f[24] = uint8_t(f.size());
    f[25] = uint8_t(f.size() >> 8);
    OwnedImage out;
    EXPECT_EQ(DecodePpsImage(f.data(), static_cast<uint32_t>(f.size()), out.get()), 0u);
}

TEST(PpsImageTest, UnknownMethodDecodesToBlankFrames)
{
    OwnedImage image;
    MakeRgba(image.get(), 2, 2, {1, 2, 3, 4}, IMAGE_FLAG_ALPHA);
    Encoded e = Encode(image.get(), 2);
    ASSERT_TRUE(e.data);
    // For a method it does not know the encoder writes the header and the frame record but no
    // planes. Decoding still succeeds, with all 16 bytes of the 2 x 2 picture zero.
    EXPECT_EQ(e.size, PPS_HEADER_SIZE + PPS_FRAME_RECORD_SIZE);
    OwnedImage out;
    ASSERT_EQ(DecodePpsImage(e.data.get(), e.size, out.get()), 16u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(out->pixels[i], 0);
}

}  // namespace

namespace {

// A file whose frame is twice as tall as its planes' streams: the picture of `rows` rows is encoded, then its
// header and frame record say 2 * rows.
std::vector<uint8_t> TallerThanItsStreams(const ImageRecord& image, uint8_t method)
{
    // Works for one frame without a palette, as the record is patched directly after the header,
    // and for a doubled height below 256, as only the low byte is set. The streams and the file
    // size stay as they were. The pixel total and the frame's own size are both doubled: 16 x 8
    // pixels become 16 * 8 * 4 * 2 = 1024 bytes.
    Encoded e = Encode(&image, method);
    std::vector<uint8_t> f(e.data.get(), e.data.get() + e.size);
    const uint32_t frameBytes = uint32_t(image.width) * image.height * 4 * 2;
    f[12] = uint8_t(image.height * 2);
    f[13] = 0;
    for (int i = 0; i < 4; ++i) {
        f[20 + i] = uint8_t(frameBytes >> (8 * i));
        f[PPS_HEADER_SIZE + 16 + i] = uint8_t(frameBytes >> (8 * i));
    }
    return f;
}

}  // namespace

// What a frame's streams do not reach is blank (no colour; transparent, or opaque where the picture has no alpha
// plane), never what the memory held before.
TEST(PpsImageTest, AFrameLongerThanItsStreamsIsBlankPastThem)
{
    struct Case {
        const char* what;
        uint8_t method;
        uint32_t flags;
        uint32_t blank;  // a pixel past the streams, as its four bytes in order
    };
    const Case cases[] = {
        {"run-length with alpha", PPS_METHOD_RLE, IMAGE_FLAG_ALPHA, 0x00000000u},
        {"zlib with alpha", PPS_METHOD_ZLIB, IMAGE_FLAG_ALPHA, 0x00000000u},
        {"zlib without alpha", PPS_METHOD_ZLIB, 0, 0xFF000000u},
        {"best without alpha", PPS_METHOD_BEST, 0, 0xFF000000u},
        {"raw", PPS_METHOD_RAW, IMAGE_FLAG_ALPHA, 0x00000000u},
    };
    const uint16_t w = 16, rows = 8;
    std::vector<uint32_t> pixels(size_t{w} * rows);
    // Every pixel has alpha 0x80, since 127 * 0x010203 = 0x7FFF7D stays out of the top byte. A
    // picture without the alpha flag must come back with 0xFF there, which shows that the decoder
    // sets it and does not carry the source's alpha through.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u | uint32_t(i * 0x010203u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedImage image;
        MakeRgba(image.get(), w, rows, pixels, c.flags);
        std::vector<uint8_t> f = TallerThanItsStreams(*image.get(), c.method);
        OwnedImage out;
        ASSERT_EQ(DecodePpsImage(f.data(), uint32_t(f.size()), out.get()), uint32_t(w) * rows * 2 * 4);
        ASSERT_EQ(out->height, rows * 2);
        const auto* got = reinterpret_cast<const uint32_t*>(out->pixels);
        const auto* had = reinterpret_cast<const uint32_t*>(image->pixels);
        const uint32_t opaque = (c.flags & IMAGE_FLAG_ALPHA) ? 0 : 0xFF000000u;
        // The first half must still be the encoded picture, with alpha forced to opaque where
        // there is no alpha plane; the loop after it covers the half no stream reaches.
        for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(got[i], had[i] | opaque) << "pixel " << i;
        for (size_t i = pixels.size(); i < pixels.size() * 2; ++i) ASSERT_EQ(got[i], c.blank) << "pixel " << i;
    }
}
