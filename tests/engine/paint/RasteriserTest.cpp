/*
 * Holds the rasteriser to exact pixel values. A test builds a small image and a Surface with known
 * contents, sends a DrawParams through Draw to RasterizeSprite, and compares the words that come
 * back with values worked out by hand or with ReferenceBlend and ReferenceRotate, which state the
 * rules one pixel at a time. Counting the changed pixels catches writes beside the expected ones.
 * The scaler and the bounds and clip helpers are also called on their own. The box cache test
 * keeps one cache over its whole run of draws, so there the order of the steps decides the result.
 */
#include "engine/paint/Rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GeometryBlock.h"
#include "tests/support/EngineBench.h"
#include "tests/support/TestImages.h"

using testimages::MakeIndexed;
using testimages::MakeRgba;
using testimages::OwnedImage;

namespace {


struct Surface {
    Surface(int w, int h, uint32_t fill) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}
    // Points into px without owning it. Giving px new contents may move them, so Draw asks for a
    // fresh target each time.
    RasterTarget Target() { return {px.data(), width, height}; }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    // A pixel drawn in the fill's own value goes uncounted, so the count means something only when
    // the drawn colours differ from the fill.
    int Changed(uint32_t fill) const
    {
        int n = 0;
        for (uint32_t p : px) n += p != fill;
        return n;
    }
    int width;
    int height;
    std::vector<uint32_t> px;
};

// cx, cy is the centre: the box starts at cx - (w + 1) / 2, so 3 pixels at cx 2 start at 0, and so
// do 2 pixels at cx 1. Scene and screen places are the same here, and the clip fields stay 0,
// which does not matter without OBJECT_FLAG_CLIP.
DrawParams Params(int cx, int cy, int w, int h, double angle = 0, uint32_t flags = 0)
{
    DrawParams p{};
    p.angle = angle;
    p.screenX = p.sceneX = cx;
    p.screenY = p.sceneY = cy;
    p.width = w;
    p.height = h;
    p.radius = SpriteRadius(w, h);
    p.flags = flags;
    return p;
}

// Takes the parameters by value because RasterizeSprite gets a pointer and may write to them. A
// negative srcW or srcH stands for the image record's own width or height.
void Draw(Surface& s, ImageRecord& r, DrawParams p, double alpha = 1.0, uint32_t matte = RASTER_NO_MATTE,
          int srcX = 0, int srcY = 0, int srcW = -1, int srcH = -1)
{
    RasterTarget t = s.Target();
    RasterizeSprite(t, &p, r, srcX, srcY, srcW < 0 ? r.width : srcW, srcH < 0 ? r.height : srcH, alpha, matte);
}

// Distinct opaque pixels: blue byte 16 x y + x + 1.
std::vector<uint32_t> Numbered(int w, int h, uint32_t alpha = 0xFF)
{
    // The values are distinct up to 16 columns; in a wider image x 16 of row 0 and x 0 of row 1
    // both give 17.
    std::vector<uint32_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.push_back(alpha << 24 | static_cast<uint32_t>(16 * y + x + 1));
    return v;
}

// One source pixel drawn over one destination pixel.
struct BlendCase {
    const char* what;
    bool paletted;
    uint32_t flags;     // image flags
    uint32_t source;    // 32-bit: the word; paletted: index | alpha << 8
    uint32_t dest;
    double alpha;
    uint32_t matte;
    uint32_t drawFlags;
    uint32_t expected;
};

// Each row draws a single pixel, so the expected word can be worked out by hand. At alpha 0.5 the
// weight is 127, as 0.5 x 255 is cut to an integer. An opaque pixel of an alpha image then gets
// 255 x 127 >> 8 = 126, and blue comes to (200 x 126 + 100 x 129) >> 8 = 148, 0x94; without an
// alpha channel the weight stays 127 and the result is 149, 0x95.
TEST(RasteriserTest, BlendRulesOfOnePixel)
{
    const uint32_t KEY = IMAGE_FLAG_COLOR_KEY, ALPHA = IMAGE_FLAG_ALPHA;
    // A matte's top byte is a threshold, the rest the colour behind. Red at alpha 128 on white
    // gives (255 x 128 + 255 x 127) >> 8 = 254 for red and 255 x 127 >> 8 = 126 for the others. An
    // alpha equal to the threshold is drawn for a paletted image and not for a 32-bit one, and a
    // 32-bit pixel above it shows its own colour at full weight: red 255 x 255 >> 8 = 254 and no
    // blue from the matte.
    const BlendCase cases[] = {
        {"opaque source copied", false, 0, 0xFF112233u, 0xFF808080u, 1.0, RASTER_NO_MATTE, 0, 0xFF112233u},
        {"keyed pixel skipped", false, KEY, 0x00FF00FFu, 0xFF808080u, 1.0, RASTER_NO_MATTE, 0, 0xFF808080u},
        {"keyed source copies all four bytes", false, KEY, 0x7F112233u, 0xFF808080u, 1.0, RASTER_NO_MATTE, 0,
         0x7F112233u},
        {"half alpha, no alpha channel: (S*127 + D*128) >> 8", false, 0, 0xFF0000C8u, 0xFF000064u, 0.5,
         RASTER_NO_MATTE, 0, 0xFF000095u},
        {"half alpha of an opaque alpha pixel: a' = 126", false, ALPHA, 0xFF0000C8u, 0xFF000064u, 0.5,
         RASTER_NO_MATTE, 0, 0xFF000094u},
        {"alpha onto a transparent pixel copies colour and alpha", false, ALPHA, 0x80AABBCCu, 0, 1.0,
         RASTER_NO_MATTE, 0, 0x80AABBCCu},
        {"the same at half alpha", false, ALPHA, 0x80AABBCCu, 0, 0.5, RASTER_NO_MATTE, 0, 0x3FAABBCCu},
        {"destination alpha becomes the larger", false, ALPHA, 0xC80000C8u, 0x64000064u, 1.0, RASTER_NO_MATTE, 0,
         0xC80000B1u},
        {"alpha 0 of the source is not drawn", false, ALPHA, 0x00FFFFFFu, 0xFF000001u, 1.0, RASTER_NO_MATTE, 0,
         0xFF000001u},
        {"global alpha 0 draws nothing", false, 0, 0xFF112233u, 0xFF808080u, 0.0, RASTER_NO_MATTE, 0, 0xFF808080u},
        {"matte white: index and alpha against white, opaque", true, ALPHA, 1 | 128 << 8, 0, 1.0, 0x00FFFFFFu, 0,
         0xFFFE7E7Eu},
        {"matte threshold inclusive for index and alpha", true, ALPHA, 1 | 128 << 8, 0, 1.0, 0x80FFFFFFu, 0,
         0xFFFE7E7Eu},
        {"below the threshold is not drawn", true, ALPHA, 1 | 127 << 8, 0x12345678u, 1.0, 0x80FFFFFFu, 0,
         0x12345678u},
        {"matte threshold exclusive for 32-bit alpha", false, ALPHA, 0x80FF0000u, 0x12345678u, 1.0, 0x80FFFFFFu, 0,
         0x12345678u},
        {"above the threshold blends against the matte", false, ALPHA, 0x81FF0000u, 0, 1.0, 0x800000FFu, 0,
         0xFFFE0000u},
        {"masked: not over a pixel below 255", false, ALPHA, 0xFF0000C8u, 0xFE000064u, 1.0, RASTER_NO_MATTE,
         OBJECT_FLAG_MASKED, 0xFE000064u},
        {"masked: blended over an opaque pixel", false, ALPHA, 0x800000C8u, 0xFF000064u, 1.0, RASTER_NO_MATTE,
         OBJECT_FLAG_MASKED, 0xFF000095u},
        {"transparent index skipped", true, KEY, 3, 0xFF808080u, 1.0, RASTER_NO_MATTE, 0, 0xFF808080u},
        {"other index drawn opaque from the palette", true, KEY, 1, 0x00808080u, 1.0, RASTER_NO_MATTE, 0,
         0xFFFF0000u},
        {"index at half alpha", true, 0, 2, 0xFF000064u, 0.5, RASTER_NO_MATTE, 0, 0xFF007E95u},
        {"index at half alpha against a matte", true, 0, 2, 0xFF000064u, 0.5, 0x00000000u, 0, 0xFF007E63u},
    };
    // Palette: 0 black, 1 red, 2 green 255 blue 200, 3 white (the transparent index in keyed cases).
    const std::vector<uint8_t> palette = {0, 0, 0, 255, 0, 0, 0, 255, 200, 255, 255, 255};
    for (const BlendCase& c : cases) {
        OwnedImage image;
        if (c.paletted) {
            std::vector<uint8_t> bytes = {uint8_t(c.source)};
            if (c.flags & IMAGE_FLAG_ALPHA) bytes.push_back(uint8_t(c.source >> 8));
            // 256 cannot equal a one-byte index, so it keys nothing.
            MakeIndexed(image.get(), 1, 1, bytes, palette, c.flags, (c.flags & IMAGE_FLAG_COLOR_KEY) ? 3 : 256);
        } else {
            MakeRgba(image.get(), 1, 1, {c.source}, c.flags);
        }
        Surface s(3, 3, c.dest);
        Draw(s, *image, Params(1, 1, 1, 1, 0, c.drawFlags), c.alpha, c.matte);
        EXPECT_EQ(s.At(0, 0), c.expected) << c.what << std::hex << " got 0x" << s.At(0, 0);
        EXPECT_EQ(s.Changed(c.dest), s.At(0, 0) != c.dest ? 1 : 0) << c.what;
    }
}

// The normal blend of one pixel of a source with alpha, written out as the rule states it.
uint32_t ReferenceBlend(uint32_t s, uint32_t d, double alpha)
{
    uint32_t sa = s >> 24;
    if (sa == 0) return d;
    // Full strength takes the source alpha as it is. Sent through the product, 255 would become
    // 255 x 255 >> 8 = 254.
    uint32_t a = alpha >= 1 ? sa : (sa * static_cast<uint32_t>(alpha * 255)) >> 8;
    uint32_t da = d >> 24;
    if (da == 0) return (s & 0xFFFFFFu) | (a << 24);
    uint32_t out = std::max(da, a) << 24;
    // The weights add up to 255 but the shift divides by 256, so a channel cannot leave its byte
    // and loses a little: 255 on 255 gives 254.
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a)) >> 8) << shift;
    return out;
}

TEST(RasteriserTest, WideAlphaBlendsMatchTheRuleOnEveryPixel)
{
    // Rows long enough for the four-pixel path, with an odd tail; alphas of 0, 255 and between on both sides.
    uint32_t seed = 12345;
    // A linear congruential generator that wraps at 32 bits. The low bits of such a generator
    // repeat soon, so the lowest eight are dropped.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto alphaOf = [&next]() {
        uint32_t r = next() % 4;
        return r == 0 ? 0u : r == 1 ? 255u : next() & 0xFF;
    };
    const int W = 37, H = 5;
    std::vector<uint32_t> src, dst;
    for (int i = 0; i < W * H; ++i) {
        src.push_back(alphaOf() << 24 | (next() & 0xFFFFFF));
        dst.push_back(alphaOf() << 24 | (next() & 0xFFFFFF));
    }
    for (double alpha : {1.0, 0.5, 0.2}) {
        OwnedImage image;
        MakeRgba(image.get(), W, H, src, IMAGE_FLAG_ALPHA);
        Surface s(W, H, 0);
        s.px = dst;
        // The centre (19, 3) puts the box at (0, 0), so pixel i of the image falls on pixel i of
        // the surface.
        Draw(s, *image, Params((W + 1) / 2, (H + 1) / 2, W, H), alpha);
        for (int i = 0; i < W * H; ++i)
            ASSERT_EQ(s.px[i], ReferenceBlend(src[i], dst[i], alpha)) << "alpha " << alpha << " pixel " << i;
    }
    // A keyed image without alpha channel at full strength: every pixel with a non-zero alpha byte is copied.
    OwnedImage keyed;
    MakeRgba(keyed.get(), W, H, src, IMAGE_FLAG_COLOR_KEY);
    Surface s(W, H, 0);
    s.px = dst;
    Draw(s, *keyed, Params((W + 1) / 2, (H + 1) / 2, W, H));
    // Compares whole words: the copy brings the source's alpha byte along, even one between 0 and
    // 255.
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(s.px[i], (src[i] >> 24) ? src[i] : dst[i]) << "keyed pixel " << i;
}

TEST(RasteriserTest, PlacementAndClipEdges)
{
    struct Case {
        const char* what;
        int cx, cy;
        uint32_t flags;
        RECT clip;     // scene coordinates
        int sceneDx;   // scene x minus screen x
        std::vector<std::pair<int, int>> drawn;  // destination pixels that change, each taking src (x - corner)
        int cornerX, cornerY;
    };
    const Case cases[] = {
        {"inside", 2, 2, 0, {}, 0, {{0, 0}, {2, 2}, {0, 2}}, 0, 0},
        {"cut at the top-left", 0, 0, 0, {}, 0, {{0, 0}}, -2, -2},
        {"cut at the bottom-right", 5, 5, 0, {}, 0, {{3, 3}, {4, 4}}, 3, 3},
        {"clip rectangle", 2, 2, OBJECT_FLAG_CLIP, {1, 1, 3, 2}, 0, {{1, 1}, {2, 1}}, 0, 0},
        {"clip rectangle follows the scene offset", 2, 2, OBJECT_FLAG_CLIP, {2, 1, 4, 2}, 1, {{1, 1}, {2, 1}}, 0, 0},
        {"clip outside the destination", 2, 2, OBJECT_FLAG_CLIP, {6, 6, 9, 9}, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        OwnedImage image;
        MakeRgba(image.get(), 3, 3, Numbered(3, 3));
        Surface s(5, 5, 0xFF000000u);
        DrawParams p = Params(c.cx, c.cy, 3, 3, 0, c.flags);
        // Moves the scene x only. The clip from 2 to 4 then covers screen columns 1 and 2, since
        // screen x + 1 is what is compared with it.
        p.sceneX += c.sceneDx;
        p.clipLeft = c.clip.left;
        p.clipTop = c.clip.top;
        p.clipRight = c.clip.right;
        p.clipBottom = c.clip.bottom;
        Draw(s, *image, p);
        int expectedCount = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                int sx = x - c.cornerX, sy = y - c.cornerY;
                bool inSprite = sx >= 0 && sy >= 0 && sx < 3 && sy < 3;
                if (!inSprite) continue;
                bool clipped = (c.flags & OBJECT_FLAG_CLIP) &&
                               !(x + c.sceneDx >= c.clip.left && x + c.sceneDx < c.clip.right && y >= c.clip.top &&
                                 y < c.clip.bottom);
                if (clipped) continue;
                ++expectedCount;
                EXPECT_EQ(s.At(x, y), 0xFF000000u | (16 * sy + sx + 1)) << c.what << " at " << x << "," << y;
            }
        EXPECT_EQ(s.Changed(0xFF000000u), expectedCount) << c.what;
        for (auto [x, y] : c.drawn) EXPECT_NE(s.At(x, y), 0xFF000000u) << c.what << " at " << x << "," << y;
    }
}

TEST(RasteriserTest, SourceRectanglesAreCutToTheImage)
{
    OwnedImage image;
    MakeRgba(image.get(), 3, 2, Numbered(3, 2), 0, 1);
    {
        // Wider than the image at the box's own size: the two columns from x 1 that exist are drawn.
        Surface s(6, 6, 0);
        // The corner is (3 - 2, 3 - 1) = (1, 2). Source columns 1 and 2 exist and column 3 does
        // not, so the third drawn column stays empty: 2 columns x 2 rows make 4 pixels.
        Draw(s, *image, Params(3, 3, 3, 2), 1.0, RASTER_NO_MATTE, 1, 0, 3, 2);
        EXPECT_EQ(s.At(1, 2), 0xFF000002u);
        EXPECT_EQ(s.At(2, 2), 0xFF000003u);
        EXPECT_EQ(s.At(3, 2), 0u);
        EXPECT_EQ(s.Changed(0), 4);
    }
    {
        // A source x at the width, or a source y below the rows, draws nothing.
        Surface s(6, 6, 0);
        Draw(s, *image, Params(3, 3, 3, 2), 1.0, RASTER_NO_MATTE, 3, 0, 3, 2);
        Draw(s, *image, Params(3, 3, 3, 2), 1.0, RASTER_NO_MATTE, 0, 2, 3, 2);
        EXPECT_EQ(s.Changed(0), 0);
    }
    {
        // The box asks for three rows of a two-row image at its own size: only the rows there are drawn.
        Surface s(6, 6, 0);
        Draw(s, *image, Params(3, 3, 3, 3), 1.0, RASTER_NO_MATTE, 0, 0, 3, 3);
        EXPECT_EQ(s.Changed(0), 6);
    }
    {
        // Frames are stacked: frame 1 starts at row height x 1.
        OwnedImage frames;
        MakeRgba(frames.get(), 2, 1, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}, 0, 2);
        Surface s(4, 4, 0);
        Draw(s, *frames, Params(1, 1, 2, 1), 1.0, RASTER_NO_MATTE, 0, 1, 2, 1);
        EXPECT_EQ(s.At(0, 0), 0xFF000003u);
        EXPECT_EQ(s.At(1, 0), 0xFF000004u);
    }
}

// Positions are in 1024ths of a pixel. For 32-bit images 3 to 5 goes 512, 1024, 1536, 2048, 2560,
// that is columns 0, 1, 1, 2, 2; for paletted ones 0, 614, 1228, 1842, 2456, that is 0, 0, 1, 1,
// 2. The two kinds step differently, so a change to one must not be carried over to the other.
TEST(RasteriserTest, NearestScalingTakesTheStatedColumns)
{
    struct Case {
        const char* what;
        int sw, dw;
        bool paletted;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {"3 to 5, 32-bit: step 512 from 512", 3, 5, false, {0, 1, 1, 2, 2}},
        {"4 to 2, 32-bit: first and last", 4, 2, false, {0, 3}},
        {"1 to 3, 32-bit", 1, 3, false, {0, 0, 0}},
        {"3 to 5, paletted: step 614 from 0", 3, 5, true, {0, 0, 1, 1, 2}},
        {"4 to 2, paletted", 4, 2, true, {0, 2}},
    };
    std::vector<uint8_t> palette;
    // Entry i has blue i + 1, the same word as column i of Numbered, so one expectation serves
    // both kinds of image.
    for (int i = 0; i < 4; ++i) palette.insert(palette.end(), {0, 0, uint8_t(i + 1)});
    for (const Case& c : cases) {
        OwnedImage image;
        if (c.paletted) {
            std::vector<uint8_t> bytes;
            for (int i = 0; i < c.sw; ++i) bytes.push_back(uint8_t(i));
            MakeIndexed(image.get(), uint16_t(c.sw), 1, bytes, palette, 0, 256);
        } else {
            MakeRgba(image.get(), uint16_t(c.sw), 1, Numbered(c.sw, 1));
        }
        Surface s(c.dw + 2, 3, 0);
        Draw(s, *image, Params((c.dw + 1) / 2, 1, c.dw, 1));
        for (int x = 0; x < c.dw; ++x)
            EXPECT_EQ(s.At(x, 0), 0xFF000000u | uint32_t(c.columns[x] + 1)) << c.what << " column " << x;
    }
    // The scaler itself, from a rectangle inside a wider buffer.
    std::vector<uint32_t> buf = Numbered(4, 2);
    // The caller owns the returned array, which the unique_ptr frees with delete[]. The rectangle
    // starts at (1, 1) in rows of 4, so its pixels are 18, 19 and 20.
    std::unique_ptr<uint32_t[]> out(ScaleRgbaNearest(buf.data(), 4, 1, 1, 3, 1, 5, 1));
    ASSERT_TRUE(out);
    const uint32_t want[] = {18, 19, 19, 20, 20};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], 0xFF000000u | want[i]);
    EXPECT_EQ(ScaleRgbaNearest(buf.data(), 4, 0, 0, 4, 2, 0, 3), nullptr);
}

TEST(RasteriserTest, BilinearScalingBlendsInteriorPixelsAndKeepsEdges)
{
    // 3 x 3 to 5 x 5: step half a pixel; pixel (3, 2) lies halfway between source (1, 1) and (2, 1).
    std::vector<uint32_t> px = Numbered(3, 3);
    px[1 * 3 + 1] = 0xFF000064u;
    px[1 * 3 + 2] = 0xFF0000C9u;
    OwnedImage image;
    MakeRgba(image.get(), 3, 3, px);
    Surface s(6, 6, 0);
    Draw(s, *image, Params(3, 3, 5, 5, 0, OBJECT_FLAG_SMOOTH_SCALE));
    EXPECT_EQ(s.At(3, 2), 0xFF000096u);  // (100 x 128 + 201 x 128) >> 8
    EXPECT_EQ(s.At(2, 2), 0xFF000064u);  // on the source pixel
    EXPECT_EQ(s.At(0, 0), px[0]);        // edge: nearest
    EXPECT_EQ(s.At(4, 4), px[8]);
}

TEST(RasteriserTest, RotationByExactQuarterTurnsMapsWholePixels)
{
    OwnedImage image;
    MakeRgba(image.get(), 3, 3, Numbered(3, 3));
    auto src = [](int x, int y) { return 0xFF000000u | uint32_t(16 * y + x + 1); };
    {
        // 90 degrees: radius 2, corner (x - 2, y - 2); destination (i, 2) takes the source's right column.
        Surface s(5, 5, 0);
        // With u and v counted from the centre, 90 degrees reads source (2 - v, 2 + u). The square
        // has side 2r = 4, so v runs from -2 to 1: v 0 gives column 2, v 1 gives column 1, and
        // column 0 would need v 2, outside the square. That leaves 2 rows of 3 pixels.
        Draw(s, *image, Params(2, 2, 3, 3, 90));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.At(i, 2), src(2, i)) << i;
            EXPECT_EQ(s.At(i, 3), src(1, i)) << i;
        }
        EXPECT_EQ(s.Changed(0), 6);
    }
    {
        Surface s(5, 5, 0);
        // 180 degrees reads source (2 - u, 2 - v) with u and v up to 1, so columns and rows 1 and
        // 2 appear and the first of each is lost: 4 pixels.
        Draw(s, *image, Params(2, 2, 3, 3, 180));
        EXPECT_EQ(s.At(2, 2), src(2, 2));
        EXPECT_EQ(s.At(3, 3), src(1, 1));
        EXPECT_EQ(s.Changed(0), 4);
    }
    {
        // A source without alpha below one degree is drawn unrotated, at the unrotated place.
        Surface a(5, 5, 0), b(5, 5, 0);
        Draw(a, *image, Params(2, 2, 3, 3, 0.5));
        Draw(b, *image, Params(2, 2, 3, 3, 0));
        EXPECT_EQ(a.px, b.px);
    }
    {
        // A source with alpha turns at any angle other than 0: the square of side 2r.
        OwnedImage withAlpha;
        MakeRgba(withAlpha.get(), 3, 3, Numbered(3, 3), IMAGE_FLAG_ALPHA);
        Surface a(5, 5, 0), b(5, 5, 0);
        Draw(a, *withAlpha, Params(2, 2, 3, 3, 0.5));
        Draw(b, *withAlpha, Params(2, 2, 3, 3, 0));
        EXPECT_NE(a.px, b.px);
    }
}

// Rotation written out pixel by pixel over the whole square, as the mapping states it. A source without an
// alpha channel (opaque) is copied where its alpha byte is not 0.
std::vector<uint32_t> ReferenceRotate(const std::vector<uint32_t>& src, int w, int h, double angle, bool smooth,
                                      int size, int cx, int cy, uint32_t fill, bool opaque = false)
{
    std::vector<uint32_t> out(static_cast<size_t>(size) * size, fill);
    int r = SpriteRadius(w, h);
    int64_t scale = smooth ? 65536 : 1024;
    int64_t c, sn;
    // Quarter turns are set by hand. Computed, the sine of 90 degrees comes out a hair under 1 and
    // the cast cuts it to 1023 or 65535, which shifts pixels that should map whole.
    if (angle == 90) c = 0, sn = scale;
    else if (angle == 180) c = -scale, sn = 0;
    else if (angle == 270) c = 0, sn = -scale;
    else {
        // The constant is slightly below pi / 180 and the cast cuts towards zero. Both are part of
        // the mapping: a more exact value could move a sample over a pixel border and break the
        // match.
        c = static_cast<int64_t>(std::cos(angle * 0.01745327777777778) * scale);
        sn = static_cast<int64_t>(std::sin(angle * 0.01745327777777778) * scale);
    }
    for (int j = 0; j < 2 * r; ++j)
        for (int i = 0; i < 2 * r; ++i) {
            int dx = cx - r + i, dy = cy - r + j;
            if (dx < 0 || dy < 0 || dx >= size || dy >= size) continue;
            int64_t u = i - r, v = j - r;
            uint32_t* d = &out[static_cast<size_t>(dy) * size + dx];
            if (!smooth) {
                // The shift rounds down, also below zero, so -1 becomes -1 and not 0. For sy the
                // minus stays outside the shift: folding it in would round the other way and move
                // samples by a row.
                int64_t sx = ((u * c - v * sn) >> 10) + (w + 1) / 2;
                int64_t sy = (h + 1) / 2 - ((-u * sn - v * c) >> 10);
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                // A source without an alpha channel is copied and not blended, since a blend at
                // 255 would cost it a level (255 becomes 254).
                const uint32_t texel = src[sy * w + sx];
                if (opaque)
                    *d = (texel >> 24) ? texel | 0xFF000000u : *d;
                else
                    *d = ReferenceBlend(texel, *d, 1.0);
                continue;
            }
            // (w + 1) << 15 is half of w + 1 in 16.16 and keeps the half that the nearest mapping
            // drops: for w 6 the centre is 3.5 here and 3 there.
            int64_t px = (u * c - v * sn) + (static_cast<int64_t>(w + 1) << 15);
            int64_t py = (static_cast<int64_t>(h + 1) << 15) - (-u * sn - v * c);
            int64_t ix = px >> 16, iy = py >> 16;
            if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
            uint32_t sample;
            // A bilinear sample reads the pixel to the right and the row below, so border pixels
            // go through SampleRgbaEdge. Sampling and blending use the rasteriser's own functions;
            // what the smooth branch checks independently is the mapping.
            if (ix == 0 || iy == 0 || ix == w - 1 || iy == h - 1)
                sample = SampleRgbaEdge(src.data(), w, w, h, int(ix), int(iy));
            else
                sample = SampleRgbaBilinear(src[iy * w + ix], src[iy * w + ix + 1], src[(iy + 1) * w + ix],
                                            src[(iy + 1) * w + ix + 1], uint32_t(px >> 8) & 0xFF,
                                            uint32_t(py >> 8) & 0xFF);
            BlendRgbaPixel(d, sample, 255);
        }
    return out;
}

// The sizes are odd, even and one pixel wide, as the centre (w + 1) / 2 falls differently for odd
// and even ones. A 1 x 4 image is all border, so its smooth turns take the edge sample throughout.
TEST(RasteriserTest, RotationAtManyAnglesMatchesTheMappingPixelForPixel)
{
    for (auto [w, h] : {std::pair{7, 5}, {6, 9}, {1, 4}}) {
        std::vector<uint32_t> src;
        for (int i = 0; i < w * h; ++i) src.push_back(0xFF000000u | uint32_t(i * 37 + 11) * 0x010203u % 0xFFFFFF);
        OwnedImage image;
        MakeRgba(image.get(), uint16_t(w), uint16_t(h), src, IMAGE_FLAG_ALPHA);
        for (double angle : {1.0, 17.0, 30.0, 45.0, 89.5, 90.0, 135.0, 180.0, 200.0, 270.0, 333.0, -60.0}) {
            for (bool smooth : {false, true}) {
                Surface s(16, 16, 0xFF102030u);
                Draw(s, *image, Params(8, 7, w, h, angle, smooth ? OBJECT_FLAG_SMOOTH_ROTATE : 0));
                std::vector<uint32_t> want = ReferenceRotate(src, w, h, angle, smooth, 16, 8, 7, 0xFF102030u);
                ASSERT_EQ(s.px, want) << w << "x" << h << " at " << angle << (smooth ? " smooth" : "");
            }
        }
    }
}

TEST(RasteriserTest, SmoothRotationBlendsSamplesAndKeepsAnOpaqueDestinationOpaque)
{
    OwnedImage image;
    MakeRgba(image.get(), 3, 3, Numbered(3, 3), IMAGE_FLAG_ALPHA);
    Surface s(5, 5, 0xFF0000FFu);
    // A smooth turn scales the alpha even at full strength, unlike the plain blend: a is 254, so
    // the old colour keeps a weight of 1. The destination's alpha of 255 is the larger and
    // remains.
    Draw(s, *image, Params(2, 2, 3, 3, 90, OBJECT_FLAG_SMOOTH_ROTATE));
    // Source (1, 1) lands at (1, 3); a = 255 x 255 >> 8 = 254: (S x 254 + D x 1) >> 8.
    uint32_t blue = (18 * 254 + 255 * 1) >> 8;
    EXPECT_EQ(s.At(1, 3), 0xFF000000u | blue);
    // Over a transparent destination the sample's colour is copied with alpha a.
    Surface t(5, 5, 0);
    Draw(t, *image, Params(2, 2, 3, 3, 90, OBJECT_FLAG_SMOOTH_ROTATE), 0.5);
    EXPECT_EQ(t.At(1, 3), (uint32_t(255 * 127 >> 8) << 24) | 18u);
}

// Covered pixels take the destination's colour inverted, not the image's: 0x102030 becomes
// 0xEFDFCF, with alpha raised from 0 to 255.
TEST(RasteriserTest, InvertFlagInvertsWhereAKeyedImageCovers)
{
    OwnedImage image;
    MakeRgba(image.get(), 2, 2, {0xFF000001u, 0x00FF00FFu, 0xFF000001u, 0xFF000001u}, IMAGE_FLAG_COLOR_KEY);
    Surface s(3, 3, 0x00102030u);
    Draw(s, *image, Params(1, 1, 2, 2, 0, OBJECT_FLAG_INVERT));
    EXPECT_EQ(s.At(0, 0), 0xFFEFDFCFu);
    EXPECT_EQ(s.At(1, 0), 0x00102030u);  // keyed
    EXPECT_EQ(s.At(1, 1), 0xFFEFDFCFu);
    // Without a colour key the flag draws the image normally.
    OwnedImage plain;
    MakeRgba(plain.get(), 2, 2, {1, 2, 3, 4});
    Surface t(3, 3, 0);
    Draw(t, *plain, Params(1, 1, 2, 2, 0, OBJECT_FLAG_INVERT));
    EXPECT_EQ(t.At(0, 0), 1u);
}

// A paletted test image and the same pixels as 32-bit words with alpha (a keyed index has alpha 0).
struct PalettedPair {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> words;
};

// key is the transparent index; 256 stands for none, as no index reaches it. The palette must have
// at least one entry, since the index is taken modulo their number.
PalettedPair MakePalettedPair(int w, int h, bool withAlpha, const std::vector<uint8_t>& palette, uint32_t key)
{
    PalettedPair p;
    for (int i = 0; i < w * h; ++i) {
        uint8_t index = static_cast<uint8_t>((i * 7 + 3) % (palette.size() / 3));
        uint8_t alpha = withAlpha ? static_cast<uint8_t>((i * 53 + 17) % 256) : 255;
        if (withAlpha && i % 5 == 0) alpha = 255;
        p.bytes.push_back(index);
        if (withAlpha) p.bytes.push_back(alpha);
        uint32_t colour = (uint32_t(palette[3 * index]) << 16) | (uint32_t(palette[3 * index + 1]) << 8) |
                          palette[3 * index + 2];
        // A keyed index keeps its colour but gets alpha 0, which is what the 32-bit reference
        // skips.
        p.words.push_back(index == key ? colour : colour | (uint32_t(alpha) << 24));
    }
    return p;
}

TEST(RasteriserTest, PalettedRotationMatchesTheMappingPixelForPixel)
{
    const std::vector<uint8_t> palette = {0,   0,  0,  255, 0,   0,  0,  255, 200, 255, 255,
                                          255, 12, 34, 56,  200, 10, 90, 1,   2,   3};
    const uint32_t KEY = 2;
    for (bool withAlpha : {false, true}) {
        for (auto [w, h] : {std::pair{7, 5}, {4, 6}}) {
            PalettedPair pair = MakePalettedPair(w, h, withAlpha, palette, KEY);
            OwnedImage image;
            MakeIndexed(image.get(), uint16_t(w), uint16_t(h), pair.bytes, palette,
                        IMAGE_FLAG_COLOR_KEY | (withAlpha ? IMAGE_FLAG_ALPHA : 0), KEY);
            for (double angle : {30.0, 90.0, 135.0, 200.0, 270.0, -60.0}) {
                Surface s(16, 16, 0xFF102030u);
                Draw(s, *image, Params(8, 7, w, h, angle));
                std::vector<uint32_t> want =
                    ReferenceRotate(pair.words, w, h, angle, false, 16, 8, 7, 0xFF102030u, !withAlpha);
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(s.px[i], want[i]) << w << "x" << h << " at " << angle
                                                << (withAlpha ? " with alpha" : "") << ", pixel " << i % 16 << ","
                                                << i / 16 << std::hex << ": 0x" << s.px[i] << " for 0x" << want[i];
            }
        }
    }
}

TEST(RasteriserTest, MaskedPalettedAlphaBlendsOnlyOverOpaquePixels)
{
    const std::vector<uint8_t> palette = {10, 20, 30, 200, 100, 50, 255, 255, 255};
    const int w = 6, h = 3;
    PalettedPair pair = MakePalettedPair(w, h, true, palette, 256);
    OwnedImage image;
    MakeIndexed(image.get(), w, h, pair.bytes, palette, IMAGE_FLAG_ALPHA, 256);
    for (double alpha : {1.0, 0.5}) {
        Surface s(w, h, 0);
        // One pixel in three gets alpha 254, just short of what the mask asks for. The largest
        // colour, 17 x 0x0A0B0C, still fits 24 bits and leaves the alpha byte alone.
        for (int i = 0; i < w * h; ++i)
            s.px[i] = (i % 3 == 0 ? 0xFE000000u : 0xFF000000u) | uint32_t(i * 0x0A0B0C);
        const std::vector<uint32_t> before = s.px;
        Draw(s, *image, Params(w / 2, h / 2 + 1, w, h, 0, OBJECT_FLAG_MASKED), alpha);
        for (int i = 0; i < w * h; ++i) {
            uint32_t d = before[i], src = pair.words[i];
            uint32_t sa = src >> 24;
            // Starts from the old pixel, which changes only where the destination is fully opaque
            // and the source alpha is not 0.
            uint32_t want = d;
            if ((d >> 24) == 255 && sa != 0) {
                uint32_t a = alpha >= 1 ? sa : (sa * uint32_t(alpha * 255)) >> 8;
                want = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    want |= ((((src >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a)) >> 8) << shift;
            }
            EXPECT_EQ(s.px[i], want) << i << " at alpha " << alpha << std::hex << ": 0x" << s.px[i];
        }
    }
}

TEST(RasteriserTest, InvertFlagOnAPalettedImageInvertsWhereItsIndicesCover)
{
    const std::vector<uint8_t> palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t flags;
        std::vector<bool> inverted; // of the 2 x 2 pixels
    } cases[] = {
        {"keyed indices", {0, 3, 1, 2}, IMAGE_FLAG_COLOR_KEY, {true, false, true, true}},
        {"keyed indices with alpha: alpha 0 does not cover",
         {0, 255, 3, 255, 1, 0, 2, 10},
         IMAGE_FLAG_COLOR_KEY | IMAGE_FLAG_ALPHA,
         {true, false, false, true}},
    };
    // Index 3 is the key. In the second case the bytes are pairs of index and alpha: (1, 0) does
    // not cover, while (2, 10) does and inverts in full, however low its alpha.
    for (const Case& c : cases) {
        OwnedImage image;
        MakeIndexed(image.get(), 2, 2, c.bytes, palette, c.flags, 3);
        // A matte does not change what the inversion covers.
        for (uint32_t matte : {RASTER_NO_MATTE, 0x80FFFFFFu}) {
            Surface s(2, 2, 0x00102030u);
            Draw(s, *image, Params(1, 1, 2, 2, 0, OBJECT_FLAG_INVERT), 1.0, matte);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(s.px[i], c.inverted[i] ? 0xFFEFDFCFu : 0x00102030u) << c.what << " pixel " << i;
        }
    }
}

TEST(RasteriserTest, PalettedImageWithoutPaletteDrawsNothingAndLogs)
{
    enginebench::EngineBench bench;
    OwnedImage image;
    MakeIndexed(image.get(), 1, 1, {0}, {}, 0, 256);
    delete[] image->palette;
    // Set to null after the delete, so that the draw meets a missing palette and not freed memory.
    image->palette = nullptr;
    Surface s(3, 3, 0);
    Draw(s, *image, Params(1, 1, 1, 1));
    EXPECT_EQ(s.Changed(0), 0);
    EXPECT_NE(bench.ErrorLogText().find("256color pic without rgbquad!"), std::string::npos);
}

TEST(RasteriserTest, ShortPaletteReadsAsBlackBeyondItsEntries)
{
    OwnedImage image;
    // Three bytes make one entry, so index 200 lies far beyond the palette's end. It has to come
    // out as opaque black rather than as whatever is in memory there.
    MakeIndexed(image.get(), 2, 1, {0, 200}, {10, 20, 30}, 0, 256);
    Surface s(3, 3, 0x00FFFFFFu);
    Draw(s, *image, Params(1, 1, 2, 1));
    EXPECT_EQ(s.At(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(s.At(1, 0), 0xFF000000u);
}

TEST(RasteriserTest, SpriteBoundsAndClip)
{
    DrawParams p = Params(100, 50, 11, 6);
    RECT r = GetSpriteBounds(&p);
    EXPECT_EQ(r.left, 94);
    EXPECT_EQ(r.top, 47);
    EXPECT_EQ(r.right, 105);
    EXPECT_EQ(r.bottom, 53);
    p.angle = 30;
    // A radius of 0 makes the call work it out and store it in p, so the parameters are written
    // to. Turned, the bounds are the centre plus and minus 6 both ways: 94 to 106 and 44 to 56.
    p.radius = 0;
    r = GetSpriteBounds(&p);
    EXPECT_EQ(p.radius, 6);
    EXPECT_EQ(r.left, 94);
    EXPECT_EQ(r.bottom, 56);

    uint32_t px[4];
    RasterTarget t{px, 2, 2};
    p.clipLeft = -5;
    p.clipTop = 1;
    p.clipRight = 9;
    p.clipBottom = 9;
    // The rectangle is applied though OBJECT_FLAG_CLIP is not set, so the flag is the caller's
    // concern. It is cut to the 2 x 2 target: -5 becomes 0 and 9 becomes 2.
    RECT c = GetSpriteClip(t, p);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 1);
    EXPECT_EQ(c.right, 2);
    EXPECT_EQ(c.bottom, 2);
}

// Two registered pictures (and one record outside the image cache) scaled behind boxes that move, grow and
// come back, each draw through one box cache against the same draw without it: a box kept for one picture,
// place, size, source rectangle or scaling is never given to another.
TEST(RasteriserTest, KeptScaledBoxesAreTheBoxesTheirDrawsWouldMake)
{
    OwnedImage table, felt, canvas;
    MakeRgba(table.get(), 40, 24, Numbered(40, 24));
    MakeRgba(felt.get(), 40, 24, Numbered(40, 24, 0xFF));
    // Inverts the green byte, so a box kept for one picture and handed to the other would show at
    // once.
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            reinterpret_cast<uint32_t*>(felt->pixels)[y * 40 + x] ^= 0x00FF00u;
    MakeRgba(canvas.get(), 40, 24, Numbered(40, 24));
    table->imageId = 2;
    felt->imageId = 3;
    canvas->imageId = CANVAS_IMAGE_ID;
    struct Step {
        ImageRecord* image;
        int srcX, srcY, srcW, srcH; // the source rectangle
        int w, h;                   // drawn size, centred at (40, 30)
        uint32_t flags;
        RECT clip; // the box drawn
    };
    const uint32_t SMOOTH = OBJECT_FLAG_SMOOTH_SCALE | OBJECT_FLAG_CLIP;
    // sign and other have the same 14 x 7 size in different places, wide has sign's corner and
    // another width, right and lower are sign moved by 4 columns or 2 rows. A cache that compared
    // too little would mix them up.
    const RECT sign{20, 20, 34, 27}, other{50, 36, 64, 43}, wide{20, 20, 40, 27}, right{24, 20, 38, 27},
        lower{20, 22, 34, 29};
    // The order is part of the test. A box is noted at its first draw, made again and kept at its
    // second, and copied from the third on. Four steps are copies; the rest differ from a kept box
    // in some respect or have not been drawn often enough. Inserting or moving a step can change
    // the count checked below.
    const Step steps[] = {
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign}, // seen
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign}, // made again and kept
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign}, // copied
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, other},
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, wide},
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, right},
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, lower},
        {table.get(), 0, 0, 40, 24, 72, 50, SMOOTH, sign},           // another size
        {table.get(), 2, 1, 38, 23, 70, 50, SMOOTH, sign},           // another source rectangle
        {table.get(), 0, 0, 40, 24, 70, 50, OBJECT_FLAG_CLIP, sign}, // nearest
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign},           // copied
        {felt.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign},            // another picture, in the place of "other"
        {felt.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign},
        {canvas.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign}, // never kept
        {canvas.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign},
        {canvas.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign},
        {felt.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign},   // copied
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, other}, // put out by the felt: seen again
        {table.get(), 0, 0, 40, 24, 70, 50, SMOOTH, sign},  // copied
    };
    ScaledBoxCache boxes;
    Surface kept(80, 60, 0xFF000000u), made(80, 60, 0xFF000000u);
    int n = 0;
    for (const Step& st : steps) {
        // What the box holds before the draw must not matter.
        std::fill(kept.px.begin(), kept.px.end(), 0xFF101010u + static_cast<uint32_t>(n));
        // Both surfaces get the same background, and another one at each step, so a box that
        // carried old background along would differ.
        std::fill(made.px.begin(), made.px.end(), 0xFF101010u + static_cast<uint32_t>(n));
        DrawParams p = Params(40, 30, st.w, st.h, 0, st.flags);
        p.clipLeft = st.clip.left;
        p.clipTop = st.clip.top;
        p.clipRight = st.clip.right;
        p.clipBottom = st.clip.bottom;
        RasterTarget withBoxes = kept.Target();
        withBoxes.boxes = &boxes;
        DrawParams q = p;
        RasterizeSprite(withBoxes, &p, *st.image, st.srcX, st.srcY, st.srcW, st.srcH, 1.0, RASTER_NO_MATTE);
        RasterizeSprite(made.Target(), &q, *st.image, st.srcX, st.srcY, st.srcW, st.srcH, 1.0, RASTER_NO_MATTE);
        EXPECT_EQ(kept.px, made.px) << "step " << n;
        ++n;
    }
    // Needed beside the pixel comparison: a cache that kept nothing would draw the right pixels
    // too.
    EXPECT_EQ(boxes.Hits(), 4u);
    // Once cleared (an image record is freed), nothing kept or seen counts.
    boxes.Clear();
    DrawParams p = Params(40, 30, 70, 50, 0, SMOOTH);
    p.clipLeft = sign.left;
    p.clipTop = sign.top;
    p.clipRight = sign.right;
    p.clipBottom = sign.bottom;
    RasterTarget withBoxes = kept.Target();
    withBoxes.boxes = &boxes;
    // The table's sign box had been kept, so without Clear this draw would be a hit. After it the
    // first draw is seen anew and the second made again, neither a copy. Clear leaves the counter
    // as it was, so it still reads 4.
    RasterizeSprite(withBoxes, &p, *table, 0, 0, 40, 24, 1.0, RASTER_NO_MATTE);
    RasterizeSprite(withBoxes, &p, *table, 0, 0, 40, 24, 1.0, RASTER_NO_MATTE);
    EXPECT_EQ(boxes.Hits(), 4u);
}

}  // namespace
