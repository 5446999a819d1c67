// Every format the paint module decodes, read from files that ImageMagick writes from known pixels.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/PpsImage.h"
#include "engine/paint/PaintModule.h"
#include "tests/support/EngineBench.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestPaintModule.h"

using testimages::OwnedImage;
using testimages::TestPaintModule;

namespace {

// Each pixel table below holds W * H = 12 values, and the raw files are described to ImageMagick
// with this size, so they must change together.
constexpr int W = 4;
constexpr int H = 3;

// Pixels as 0xAARRGGBB, row by row from the top.
using Pixels = std::vector<uint32_t>;

// Ten different colours, few enough for a 16-colour palette. Values such as 0x123456 differ in
// each channel, so a swapped red and blue shows up.
const Pixels OPAQUE = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,  //
                       0xFF000000u, 0xFF808080u, 0xFFFFFF00u, 0xFF00FFFFu,  //
                       0xFFFF0000u, 0xFFFF0000u, 0xFF123456u, 0xFF654321u};
// Alpha runs from 0 over 0x01, 0x40, 0x80 and 0xC0 to 0xFF. The pixel with alpha 0 is still blue,
// which shows whether a decoder keeps the colour of clear pixels.
const Pixels WITH_ALPHA = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0x40FFFFFFu,  //
                           0xFF000000u, 0xFF808080u, 0xC0FFFF00u, 0xFF00FFFFu,  //
                           0x01FF0000u, 0xFFFF0000u, 0xFF123456u, 0xFF654321u};
// Few colours and one fully transparent pixel: a GIF keeps it as a transparent index.
const Pixels KEYED = {0xFFFF0000u, 0xFF00FF00u, 0x00000000u, 0xFFFF0000u,  //
                      0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,  //
                      0xFFFFFFFFu, 0xFF000000u, 0xFF0000FFu, 0xFF00FF00u};
// Pure black and white only, since WBMP stores one bit per pixel.
const Pixels MONO = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu,  //
                     0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u,  //
                     0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu};

class ImageDecodeTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so without the tool the whole fixture is
    // skipped, including the test of the engine's own format.
    void SetUp() override
    {
        if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    }
    std::string Path(const std::string& name) const { return bench.Folder().Path() + name; }

    // Writes the pixels as raw RGBA and has ImageMagick turn them into `name` with the given options.
    std::vector<uint8_t> Make(const Pixels& px, const std::string& name, const std::string& options, int frames = 1,
                              const Pixels* second = nullptr, const std::string& prefix = "")
    {
        // Each frame becomes a raw file of its own, and all of them are named in one command.
        // `second` replaces the pixels of frame 1 only; further frames repeat `px`.
        std::string inputs;
        for (int f = 0; f < frames; ++f) {
            const Pixels& p = (f == 1 && second) ? *second : px;
            std::string raw = Path("src" + std::to_string(f) + ".rgba");
            std::ofstream out(raw, std::ios::binary);
            for (uint32_t v : p) {
                // Turns 0xAARRGGBB into the byte order R, G, B, A: 0x8000FF00 is written as 00 FF
                // 00 80.
                const char bytes[] = {char(v >> 16), char(v >> 8), char(v), char(v >> 24)};
                out.write(bytes, 4);
            }
            // Closing flushes the data, which must be on disk before the command below reads it.
            out.close();
            // Raw data has no header, so size and depth are given before each file. Delays are in
            // hundredths of a second, so 20 means 200 ms; a single image gets none.
            inputs += (frames > 1 ? (f == 0 ? " -delay 0 " : " -delay 20 ") : " ") + std::string("-size ") +
                      std::to_string(W) + "x" + std::to_string(H) + " -depth 8 rgba:'" + raw + "'";
        }
        // The prefix stands directly before the quoted path, as in PNG8:'...k.png', and forces
        // that output format whatever the extension says.
        std::string cmd = "convert" + inputs + " " + options + " " + prefix + "'" + Path(name) + "' 2>/dev/null";
        // A failed command does not stop the test here; the caller sees an empty vector if no file
        // was written.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(Path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    enginebench::EngineBench bench;
    TestPaintModule paint;
};

// Pixel (x, y) of frame f as 0xAARRGGBB, whatever the record's format.
uint32_t PixelOf(const ImageRecord& r, int f, int x, int y)
{
    // Frames are stacked from top to bottom. In a 4 by 3 image, pixel (2, 1) of frame 1 is at (3 +
    // 1) * 4 + 2 = 18.
    size_t at = (static_cast<size_t>(f) * r.height + y) * r.width + x;
    if (!(r.flags & IMAGE_FLAG_PALETTED)) {
        uint32_t v;
        std::memcpy(&v, r.pixels + at * 4, 4);
        return v;
    }
    bool alpha = (r.flags & IMAGE_FLAG_ALPHA) != 0;
    uint8_t index = r.pixels[at * (alpha ? 2 : 1)];
    // Without an alpha byte, the pixel is clear only when its index is the colour key, and fully
    // opaque otherwise.
    uint32_t a = alpha ? r.pixels[at * 2 + 1] : (index == r.colorKey ? 0 : 255);
    const uint8_t* e = r.palette + 3 * index;
    return (a << 24) | (e[0] << 16) | (e[1] << 8) | e[2];
}

// Takes the largest difference of the four channels, not their sum: 0xFF102030 against 0xFF122A30
// differs by 2 and 10, so the result is 10. The casts to int keep a negative difference from
// wrapping.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Compares one frame with the table. With `colourOfClearToo` false, a pixel expected to be clear
// needs only alpha 0, because a keyed palette may store any colour at its transparent index.
void ExpectPixels(const ImageRecord& r, const Pixels& want, int frame = 0, int tolerance = 0, bool colourOfClearToo = true)
{
    ASSERT_EQ(r.width, W);
    ASSERT_EQ(r.height, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t got = PixelOf(r, frame, x, y), expected = want[static_cast<size_t>(y) * W + x];
            if (!colourOfClearToo && (expected >> 24) == 0) {
                EXPECT_EQ(got >> 24, 0u) << x << "," << y;
                continue;
            }
            EXPECT_LE(ChannelDistance(got, expected), tolerance)
                << "frame " << frame << " at " << x << "," << y << std::hex << ": 0x" << got << " for 0x" << expected;
        }
}

// A flag in neither mask is left open: the ".mng" case, for example, accepts a paletted record as
// well as a direct one.
struct FormatCase {
    const char* prefix;  // ImageMagick's output format, when the extension is not enough
    const char* file;
    const char* extension;
    const char* options;
    const Pixels* source;
    uint32_t flagsSet;    // flags the record must have
    uint32_t flagsClear;  // flags it must not have
    int tolerance;
};

TEST_F(ImageDecodeTest, EachFormatDecodesToTheSamePixels)
{
    const uint32_t KEY = IMAGE_FLAG_COLOR_KEY, ALPHA = IMAGE_FLAG_ALPHA, PAL = IMAGE_FLAG_PALETTED;
    // The lossless formats must match exactly. JPEG may differ by up to 24 per channel, and even
    // that needs top quality and 1x1 sampling, so that neighbouring pixels don't share their
    // colour.
    const FormatCase cases[] = {
        {"", "a.png", ".png", "-define png:color-type=6", &WITH_ALPHA, ALPHA, PAL | KEY, 0},
        {"PNG8:", "k.png", ".png", "", &KEYED, PAL | KEY, ALPHA, 0},
        {"", "o.png", ".png", "-alpha off -define png:color-type=2", &OPAQUE, 0, ALPHA | KEY | PAL, 0},
        {"BMP3:", "o.bmp", ".bmp", "-alpha off -type truecolor", &OPAQUE, 0, ALPHA | KEY | PAL, 0},
        {"BMP3:", "p4.bmp", ".bmp", "-alpha off -type palette", &OPAQUE, PAL, ALPHA | KEY, 0},
        {"BMP2:", "c.bmp", ".bmp", "-alpha off", &OPAQUE, 0, ALPHA | KEY | PAL, 0},
        {"", "r.tga", ".tga", "-compress RLE", &WITH_ALPHA, ALPHA, KEY | PAL, 0},
        {"", "o.jpg", ".jpg", "-alpha off -quality 100 -sampling-factor 1x1", &OPAQUE, 0, ALPHA | KEY | PAL, 24},
        {"", "o.tga", ".tga", "-alpha off", &OPAQUE, 0, ALPHA | KEY | PAL, 0},
        {"", "a.tga", ".tga", "", &WITH_ALPHA, ALPHA, KEY | PAL, 0},
        {"", "o.tif", ".tif", "-alpha off -compress none", &OPAQUE, 0, ALPHA | KEY | PAL, 0},
        {"", "o.pcx", ".pcx", "-alpha off -type truecolor", &OPAQUE, 0, ALPHA | KEY | PAL, 0},
        {"", "k.gif", ".gif", "", &KEYED, PAL | KEY, ALPHA | IMAGE_FLAG_FRAME_DELAYS, 0},
        {"", "a.ico", ".ico", "", &WITH_ALPHA, ALPHA, PAL, 0},
        {"", "o.mng", ".mng", "-alpha off", &OPAQUE, 0, ALPHA | KEY, 0},
        {"", "m.wbmp", ".wbmp", "", &MONO, PAL, ALPHA | KEY, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = Make(*c.source, c.file, c.options, 1, nullptr, c.prefix);
        ASSERT_FALSE(bytes.empty());
        OwnedImage r;
        // A format that fails is recorded and passed over, so the others are still tested in the
        // same run.
        EXPECT_TRUE(paint.DecodeImage(bytes.data(), static_cast<uint32_t>(bytes.size()), NameHash(c.extension), r.get()));
        if (!r->pixels) continue;
        EXPECT_EQ(r->frameCount, 1);
        EXPECT_EQ(r->flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(r->flags & c.flagsClear, 0u);
        EXPECT_EQ(r->frameDelays, nullptr);
        // The colour of clear pixels is compared except in the cases that require a colour key.
        ExpectPixels(*r, *c.source, 0, c.tolerance, (c.flagsSet & KEY) == 0);
    }
}

// Without a transparent entry, the key must be the value that stands for none. Otherwise PixelOf
// would turn the pixels of some ordinary index clear, and the last check would fail.
TEST_F(ImageDecodeTest, PalettedImageWithoutTransparencyHasNoKey)
{
    std::vector<uint8_t> bytes = Make(OPAQUE, "p.png", "-alpha off -type palette -define png:color-type=3");
    OwnedImage r;
    ASSERT_TRUE(paint.DecodeImage(bytes.data(), static_cast<uint32_t>(bytes.size()), NameHash(".png"), r.get()));
    EXPECT_NE(r->flags & IMAGE_FLAG_PALETTED, 0u);
    EXPECT_EQ(r->flags & IMAGE_FLAG_COLOR_KEY, 0u);
    EXPECT_EQ(r->colorKey, IMAGE_NO_TRANSPARENT_INDEX);
    EXPECT_LE(r->paletteCount, 256);
    ExpectPixels(*r, OPAQUE);
}

TEST_F(ImageDecodeTest, AnimatedGifHasFramesAndDelays)
{
    Pixels second = KEYED;
    // The frames differ in this one pixel, red in the first and blue in the second, so decoding
    // the first frame twice is noticed.
    second[0] = 0xFF0000FFu;
    std::vector<uint8_t> bytes = Make(KEYED, "anim.gif", "", 2, &second);
    OwnedImage r;
    ASSERT_TRUE(paint.DecodeImage(bytes.data(), static_cast<uint32_t>(bytes.size()), NameHash(".gif"), r.get()));
    ASSERT_EQ(r->frameCount, 2);
    EXPECT_NE(r->flags & IMAGE_FLAG_FRAME_DELAYS, 0u);
    ASSERT_NE(r->frameDelays, nullptr);
    EXPECT_EQ(r->frameDelays[0], 40u);  // a delay of 0 plays at 40 ms
    EXPECT_EQ(r->frameDelays[1], 200u);
    // Either pixel form is accepted: 4 * 3 * 2 pixels take 24 bytes as indices and 96 as direct
    // colour.
    EXPECT_EQ(r->pixelBytes, uint32_t(W * H * 2 * ((r->flags & IMAGE_FLAG_PALETTED) ? 1 : 4)));
    ExpectPixels(*r, KEYED, 0, 0, false);
    ExpectPixels(*r, second, 1, 0, false);
}

// The same bytes are offered as three kinds, then null with length 0. One record serves all four
// calls, so its pixels must still be null after the last.
TEST_F(ImageDecodeTest, UndecodableDataFailsCleanly)
{
    const uint8_t junk[] = {0xD7, 0xCD, 0xC6, 0x9A, 1, 2, 3, 4, 5, 6, 7, 8};
    OwnedImage r;
    EXPECT_FALSE(paint.DecodeImage(junk, sizeof(junk), NameHash(".wmf"), r.get()));
    EXPECT_FALSE(paint.DecodeImage(junk, sizeof(junk), NameHash(".png"), r.get()));
    EXPECT_FALSE(paint.DecodeImage(junk, sizeof(junk), NameHash(".txt"), r.get()));
    EXPECT_FALSE(paint.DecodeImage(nullptr, 0, NameHash(".png"), r.get()));
    EXPECT_EQ(r->pixels, nullptr);
    // A PNG cut short is refused too.
    std::vector<uint8_t> bytes = Make(OPAQUE, "cut.png", "");
    // Only the stated length is halved while the buffer stays whole, so the decoder has to go by
    // the length it is given.
    EXPECT_FALSE(paint.DecodeImage(bytes.data(), static_cast<uint32_t>(bytes.size() / 2), NameHash(".png"), r.get()));
}

TEST_F(ImageDecodeTest, OwnFormatDecodesAndThePaletteBlockKindIsRefused)
{
    OwnedImage image;
    testimages::MakeRgba(image.get(), 2, 1, {0x80FF0000u, 0xFF00FF00u}, IMAGE_FLAG_ALPHA);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(image.get(), nullptr, PPS_METHOD_BEST, &size));
    OwnedImage r;
    ASSERT_TRUE(paint.DecodeImage(file.get(), size, NameHash(".pps"), r.get()));
    // Two pixels of 4 bytes each must come back unchanged, so the comparison covers the whole
    // image.
    EXPECT_EQ(0, std::memcmp(r->pixels, image->pixels, 8));

    OwnedImage block;
    testimages::MakeIndexed(block.get(), 2, 1, {0, 1}, {}, 0, 256);
    // The palette is freed and its pointer cleared at once, so the record given to the encoder
    // holds no pointer to freed memory. The flags are then replaced as a whole, not added to.
    delete[] block->palette;
    block->palette = nullptr;
    block->flags = IMAGE_FLAG_PPS_PALETTE_BLOCK;
    const uint8_t zeros[32] = {};
    // The reset frees the earlier encoded image and `size` is overwritten, so the decode below
    // works on the new block alone.
    file.reset(EncodePpsImage(block.get(), zeros, PPS_METHOD_RAW, &size));
    OwnedImage refused;
    EXPECT_FALSE(paint.DecodePps(file.get(), size, refused.get()));
    EXPECT_EQ(refused->pixels, nullptr);
}

}  // namespace
