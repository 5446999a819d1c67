// The image library wrapper against damaged headers (refused before the library decodes them), and its row
// readers against its pixel readers on a paletted image with partial transparency.

#include <gtest/gtest.h>

#include <zlib.h>

#if defined(__SANITIZE_ADDRESS__)
// The address checker's allocator calls these at every allocation and release (g++ ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/LibraryImage.h"
#include "engine/paint/PaintModule.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestPaintModule.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(VESK_FIXTURES_DIR) + "/damaged/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An input of one of the library's formats, and whether it is valid.
struct FormatCase {
    const char* what;
    Bytes bytes;
    uint32_t format;
    bool valid;
};

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// 55 bytes or so that declare 64509 x 1023 pixels: inside the size caps, far beyond what the bytes can hold.
Bytes TinyBmp()
{
    Bytes b(55, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, 64509);
    Put32(b, 22, 1023);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    return b;
}

Bytes TinyTga(uint8_t type)
{
    Bytes b(55, 0x11);
    std::memset(b.data(), 0, 18);
    b[2] = type;
    Put16(b, 12, 64509);
    Put16(b, 14, 1023);
    b[16] = 32;
    return b;
}

Bytes TinyIco()
{
    Bytes b(62, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 1);
    Put32(b, 6 + 8, 40);
    Put32(b, 6 + 12, 22);
    Put32(b, 22, 40);
    Put32(b, 26, 64509);
    Put32(b, 30, 2 * 1023);
    Put16(b, 34, 1);
    Put16(b, 36, 32);
    return b;
}

// A one-plane PCX whose scan line is longer than the bitmap row it is read into.
Bytes LongLinePcx()
{
    Bytes b(128 + 64, 0x11);
    std::memset(b.data(), 0, 128);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8;
    Put16(b, 8, 3); // 4 x 2 pixels
    Put16(b, 10, 1);
    b[65] = 1;
    Put16(b, 66, 200);
    return b;
}

// A run-length PCX whose declared lines need far more data than it has.
Bytes TinyPcx()
{
    Bytes b(128 + 60, 0xC1);
    std::memset(b.data(), 0, 128);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 1;
    Put16(b, 8, 1024);
    Put16(b, 10, 224);
    b[65] = 4;
    Put16(b, 66, 130);
    return b;
}

// A MNG whose second chunk claims far more bytes than the file holds.
Bytes LyingMng()
{
    Bytes b = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 28, 'M', 'H', 'D', 'R'};
    b.resize(b.size() + 28 + 4, 0);
    b[16 + 3] = 4; // 4 x 3 frames
    b[16 + 7] = 3;
    b.insert(b.end(), {0x7F, 0xFF, 0xFF, 0xF0, 'I', 'H', 'D', 'R', 0, 0, 0, 4});
    return b;
}

// A PNG chunk of type with data, its length declared as the data's unless given, its check value over what it holds.
void AppendPngChunk(Bytes& png, const char* type, const Bytes& data, uint32_t declared = UINT32_MAX)
{
    const uint32_t length = declared == UINT32_MAX ? static_cast<uint32_t>(data.size()) : declared;
    for (int s = 24; s >= 0; s -= 8)
        png.push_back(static_cast<uint8_t>(length >> s));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    for (int s = 24; s >= 0; s -= 8)
        png.push_back(static_cast<uint8_t>(crc >> s));
}

// A paletted PNG of 4 x 2 pixels with the given bit depth and an alpha table of partial values.
Bytes PalettedPng(int depth, const std::vector<uint8_t>& indices, const std::vector<uint8_t>& alphas)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendPngChunk(png, "IHDR", {0, 0, 0, 4, 0, 0, 0, 2, uint8_t(depth), 3, 0, 0, 0});
    Bytes palette;
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5)});
    AppendPngChunk(png, "PLTE", palette);
    AppendPngChunk(png, "tRNS", alphas);
    Bytes raw;
    for (int y = 0; y < 2; ++y) {
        raw.push_back(0);
        if (depth == 8)
            raw.insert(raw.end(), indices.begin() + 4 * y, indices.begin() + 4 * y + 4);
        else
            for (int x = 0; x < 4; x += 2)
                raw.push_back(static_cast<uint8_t>(indices[4 * y + x] << 4 | indices[4 * y + x + 1]));
    }
    uLongf n = compressBound(raw.size());
    Bytes z(n);
    compress(z.data(), &n, raw.data(), raw.size());
    z.resize(n);
    AppendPngChunk(png, "IDAT", z);
    AppendPngChunk(png, "IEND", {});
    return png;
}

} // namespace

// A run-length targa of width x height pixels, 16 or 24 bits, from its packets (a packet: its header byte and its
// bytes).
Bytes RleTga(uint16_t width, uint16_t height, uint8_t bits, const std::vector<Bytes>& packets)
{
    Bytes b(18, 0);
    b[2] = 10;
    Put16(b, 12, width);
    Put16(b, 14, height);
    b[16] = bits;
    for (const Bytes& p : packets)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// The run-length stream of a targa is walked before the library sees it: a run that crosses the end of a row
// (the library writes it past its bitmap) or a stream shorter than its rows (read past its buffer) is refused,
// a stream that gives each row its pixels decodes.
TEST(LibraryImageTest, RunLengthTargasAreCheckedWhole)
{
    const Bytes red{0x00, 0x00, 0xFF}, blue{0xFF, 0x00, 0x00};
    auto run = [](uint8_t count, const Bytes& pixel) {
        Bytes p{static_cast<uint8_t>(0x80 | (count - 1))};
        p.insert(p.end(), pixel.begin(), pixel.end());
        return p;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool valid;
    } cases[] = {
        {"two rows of one run each", RleTga(4, 2, 24, {run(4, red), run(4, blue)}), true},
        {"a raw packet and a run in a row", RleTga(4, 1, 24, {Bytes{0x01, 0, 0, 0xFF, 0, 0, 0xFF}, run(2, blue)}), true},
        {"one run of 128 over 64 rows of 1 x 16 bits", RleTga(1, 64, 16, {run(128, Bytes{0x1F, 0x00})}), false},
        {"a run across the end of a row", RleTga(4, 2, 24, {run(2, red), run(4, blue), run(2, red)}), false},
        {"more pixels than the image", RleTga(4, 1, 24, {run(4, red), run(4, blue)}), true}, // the rest is never read
        {"a stream shorter than its rows", RleTga(4, 4, 24, {run(4, red), run(4, blue)}), false},
        {"a packet cut off", RleTga(4, 1, 24, {Bytes{0x03, 0, 0, 0xFF, 0, 0}}), false},
    };
    for (const Case& c : cases) {
        LibraryImage image(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), LIBRARY_FORMAT_TGA);
        EXPECT_EQ(image.IsValid(), c.valid) << c.what;
    }
}

TEST(LibraryImageTest, DamagedHeadersAreRefusedBeforeDecoding)
{
    const FormatCase cases[] = {
        {"two-frame GIF inside its screen", ReadFixture("gif-frame-inside.gif"), LIBRARY_FORMAT_GIF, true},
        {"second GIF frame past the screen's edge", ReadFixture("gif-frame-overhang.gif"), LIBRARY_FORMAT_GIF, false},
        {"GIF frame far outside its screen", ReadFixture("gif-segv.gif"), LIBRARY_FORMAT_GIF, false},
        {"ICO header of 4352 bits per pixel", ReadFixture("ico-bitcount.ico"), LIBRARY_FORMAT_ICO, false},
        {"ICO of negative size", ReadFixture("ico-negative-size.ico"), LIBRARY_FORMAT_ICO, false},
        {"55-byte BMP of 64509 x 1023", ReadFixture("bmp-slow.bmp"), LIBRARY_FORMAT_BMP, false},
        {"bottom-up BMP of 64509 x 1023", TinyBmp(), LIBRARY_FORMAT_BMP, false},
        {"ICO of 64509 x 1023", TinyIco(), LIBRARY_FORMAT_ICO, false},
        {"plain TGA of 64509 x 1023", TinyTga(2), LIBRARY_FORMAT_TGA, false},
        {"run-length TGA of 64509 x 1023", TinyTga(10), LIBRARY_FORMAT_TGA, false},
        {"run-length TGA of 1 x 64 with one run of 128", RleTga(1, 64, 16, {Bytes{0xFF, 0x1F, 0x00}}), LIBRARY_FORMAT_TGA,
         false},
        {"MNG chunk longer than the file", LyingMng(), LIBRARY_FORMAT_MNG, false},
        {"MNG without its end chunk",
         Bytes{0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0, 'M', 'H', 'D', 'R', 0, 0, 0, 0},
         LIBRARY_FORMAT_MNG, false},
        {"PCX line longer than its bitmap row", LongLinePcx(), LIBRARY_FORMAT_PCX, false},
        {"PCX of 1025 x 225 four-plane lines in 60 bytes", TinyPcx(), LIBRARY_FORMAT_PCX, false},
    };
    testimages::TestPaintModule paint;
    for (const FormatCase& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        LibraryImage image(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.format);
        EXPECT_EQ(image.IsValid(), c.valid) << c.what;
        static const char* EXTENSIONS[18] = {"", ".bmp", ".gif", ".jpg", ".png", ".ico", ".tif", ".tga"};
        EXTENSIONS[LIBRARY_FORMAT_MNG] = ".mng";
        EXTENSIONS[LIBRARY_FORMAT_PCX] = ".pcx";
        testimages::OwnedImage record;
        EXPECT_EQ(paint.DecodeImage(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()),
                                    NameHash(EXTENSIONS[c.format]), record.get()) != 0,
                  c.valid)
            << c.what;
        if (c.valid) {
            EXPECT_EQ(record->width, 9);
            EXPECT_EQ(record->frameCount, 2);
        }
    }
}

// The largest block allocated while watching, as the address checker's allocator tells it (no figure without it).
#if defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<bool> g_watchingBlocks{false};
std::atomic<size_t> g_largestBlock{0};
void NoteBlock(const volatile void*, size_t size)
{
    if (!g_watchingBlocks) return;
    for (size_t was = g_largestBlock; size > was && !g_largestBlock.compare_exchange_weak(was, size);) {
    }
}
void NoteFree(const volatile void*) {}
} // namespace
#endif

// A PNG whose chunk declares more bytes than the file holds is refused before the library sees it: the library
// allocates a chunk's declared length before reading it (2 GB for a text chunk in a file of a few hundred bytes),
// whether the chunk comes before the pixels, after them, or in a PNG stored in an icon. The same chunks declared
// as long as they are decode.
TEST(LibraryImageTest, PngChunksMustLieInTheFile)
{
    const Bytes png = PalettedPng(8, {0, 1, 2, 3, 15, 14, 1, 0}, {0, 64, 128, 255, 200});
    const Bytes text = {'d', 'a', 't', 'e', ':', 'c', 'r', 'e', 'a', 't', 'e', 0, '2', '0', '2', '6'};
    // png with a text chunk (declaring declared bytes) before the chunk of type before.
    const auto withText = [&](const char* before, uint32_t declared) {
        Bytes b = png;
        const auto at = std::search(b.begin(), b.end(), before, before + 4) - 4;
        Bytes chunk;
        AppendPngChunk(chunk, "tEXt", text, declared);
        b.insert(at, chunk.begin(), chunk.end());
        return b;
    };
    // An icon of one entry holding the PNG file.
    const auto icon = [](const Bytes& entry) {
        Bytes b = {0, 0, 1, 0, 1, 0, 4, 2, 0, 0, 1, 0, 32, 0};
        b.resize(22, 0);
        Put32(b, 14, static_cast<uint32_t>(entry.size()));
        Put32(b, 18, 22);
        b.insert(b.end(), entry.begin(), entry.end());
        return b;
    };
    const FormatCase cases[] = {
        {"a paletted PNG", png, LIBRARY_FORMAT_PNG, true},
        {"a text chunk after the pixels", withText("IEND", UINT32_MAX), LIBRARY_FORMAT_PNG, true},
        {"a text chunk before the pixels", withText("IDAT", UINT32_MAX), LIBRARY_FORMAT_PNG, true},
        {"a text chunk after the pixels declaring 2 GB", withText("IEND", 0x7E000025), LIBRARY_FORMAT_PNG, false},
        {"a text chunk before the pixels declaring 2 GB", withText("IDAT", 0x7E000025), LIBRARY_FORMAT_PNG, false},
        {"a text chunk declaring one byte past the file", withText("IEND", static_cast<uint32_t>(text.size() + 25)),
         LIBRARY_FORMAT_PNG, false},
        {"an icon's PNG with a text chunk declaring 2 GB", icon(withText("IEND", 0x7E000025)), LIBRARY_FORMAT_ICO,
         false},
        {"no signature", Bytes(png.begin() + 1, png.end()), LIBRARY_FORMAT_PNG, false},
    };
#if defined(__SANITIZE_ADDRESS__)
    static const bool s_hooked = __sanitizer_install_malloc_and_free_hooks(NoteBlock, NoteFree) != 0;
    EXPECT_TRUE(s_hooked);
#endif
    for (const FormatCase& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        g_largestBlock = 0;
        g_watchingBlocks = true;
#endif
        {
            LibraryImage image(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.format);
            EXPECT_EQ(image.IsValid(), c.valid) << c.what;
        }
#if defined(__SANITIZE_ADDRESS__)
        g_watchingBlocks = false;
        EXPECT_LT(g_largestBlock.load(), size_t{1} << 24) << c.what;
#endif
    }
}

// A GIF of a screen of width x height with frames images of one pixel each in its corner.
Bytes GifOfScreens(uint16_t width, uint16_t height, int frames)
{
    Bytes b{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0};
    Put16(b, 6, width);
    Put16(b, 8, height);
    for (int i = 0; i < frames; ++i) {
        // At 0, 0, one pixel, a local table of two colours; codes of 3 bits: clear, colour 0, end.
        const Bytes image{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 2, 2, 0x44, 0x01, 0};
        b.insert(b.end(), image.begin(), image.end());
    }
    b.push_back(0x3B);
    return b;
}

// What a GIF costs is its screen once for every frame it plays back: that is what is bounded, whatever the frames'
// own size.
TEST(LibraryImageTest, GifsAreBoundedByTheScreensTheyPlayBack)
{
    struct Case {
        uint16_t width, height;
        int frames;
        bool valid;
    } cases[] = {
        {64, 64, 3, true},
        {4097, 4096, 1, false},
        {2048, 4096, 3, false},
        {25604, 769, 1, false},
        {1024, 1024, 17, false},
    };
    for (const Case& c : cases) {
        const Bytes gif = GifOfScreens(c.width, c.height, c.frames);
        LibraryImage image(gif.data(), static_cast<uint32_t>(gif.size()), LIBRARY_FORMAT_GIF);
        EXPECT_EQ(image.IsValid(), c.valid) << c.width << " x " << c.height << ", " << c.frames << " frames";
    }
    const Bytes small = GifOfScreens(64, 64, 3);
    testimages::TestPaintModule paint;
    testimages::OwnedImage record;
    ASSERT_NE(paint.DecodeImage(small.data(), static_cast<uint32_t>(small.size()), NameHash(".gif"), record.get()), 0u);
    EXPECT_EQ(record->width, 64);
    EXPECT_EQ(record->frameCount, 3);
}

TEST(LibraryImageTest, RowsOfPalettedImagesMatchTheirPixels)
{
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 15, 14, 1, 0};
    const std::vector<uint8_t> alphas = {0, 64, 128, 255, 200};
    for (int depth : {4, 8}) {
        Bytes png = PalettedPng(depth, indices, alphas);
        LibraryImage image(png.data(), static_cast<uint32_t>(png.size()), LIBRARY_FORMAT_PNG);
        ASSERT_TRUE(image.IsValid()) << depth;
        ASSERT_TRUE(image.AlphaIsValid()) << depth;
        uint8_t rowIndices[4], rowAlphas[4];
        uint32_t colors[4];
        EXPECT_FALSE(image.GetRowColors(0, colors));
        for (uint32_t y = 0; y < 2; ++y) {
            ASSERT_TRUE(image.GetRowIndices(y, rowIndices, rowAlphas));
            for (uint32_t x = 0; x < 4; ++x) {
                // Rows count from the bottom.
                uint8_t want = indices[(1 - y) * 4 + x];
                EXPECT_EQ(rowIndices[x], want) << depth << " " << x << "," << y;
                EXPECT_EQ(rowIndices[x], image.GetPixelIndex(x, y));
                EXPECT_EQ(rowAlphas[x], want < alphas.size() ? alphas[want] : 255);
                EXPECT_EQ(rowAlphas[x], image.AlphaGet(x, y));
            }
        }
        EXPECT_FALSE(image.GetRowIndices(2, rowIndices, rowAlphas));
    }
}
