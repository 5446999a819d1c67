// The rasteriser's SSE2, AVX2 and AVX-512 paths against its scalar path, the per-pixel rule: random images, sizes,
// source rectangles, places, clips, angles, scales, alphas and destinations, on every path this machine runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/paint/Rasteriser.h"
#include "engine/scene/GeometryBlock.h"
#include "engine/text/GlyphSource.h"
#include "engine/text/TextRenderer.h"
#include "tests/support/TestImages.h"

using testimages::MakeRgba;
using testimages::OwnedImage;

namespace {

// Puts the process back on its own path, whatever the test forced.
class PathGuard {
public:
    // Reads the path at the moment it is made, so it has to stand in a test before the first
    // SetRasterPath or DrawOn; made later, it would save a forced path and hand that to the tests
    // that follow.
    PathGuard() : m_saved(GetRasterPath()) {}
    ~PathGuard() { SetRasterPath(m_saved); }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    RasterPath m_saved;
};

const char* NameOf(RasterPath path)
{
    switch (path) {
    case RasterPath::SCALAR:
        return "scalar";
    case RasterPath::SSE2:
        return "SSE2";
    case RasterPath::AVX2:
        return "AVX2";
    case RasterPath::AVX512:
        return "AVX-512";
    }
    return "?";
}

enum class Source { OPAQUE, KEYED, ALPHA, ALPHA_KEYED };
enum class Turn { NONE, ANY, QUARTER, BELOW_ONE_DEGREE };

// One family of draws; every case of it is random within these bounds.
struct Family {
    const char* what;
    Source source;
    bool scaled;
    Turn turn;
    uint32_t flags; // drawing flags every case of the family has
};

// The rows share one random sequence per test, so adding, removing or moving a row gives the
// families after it other cases. A failure comes back for a fixed seed only while the rows before
// it stay the same.
const Family FAMILIES[] = {
    {"plain copy", Source::OPAQUE, false, Turn::NONE, 0},
    {"keyed copy", Source::KEYED, false, Turn::NONE, 0},
    {"alpha blend", Source::ALPHA, false, Turn::NONE, 0},
    {"alpha blend of a keyed image", Source::ALPHA_KEYED, false, Turn::NONE, 0},
    {"masked alpha", Source::ALPHA, false, Turn::NONE, OBJECT_FLAG_MASKED},
    {"nearest scaling, opaque", Source::OPAQUE, true, Turn::NONE, 0},
    {"nearest scaling, keyed", Source::KEYED, true, Turn::NONE, 0},
    {"nearest scaling, alpha", Source::ALPHA, true, Turn::NONE, 0},
    {"bilinear scaling, opaque", Source::OPAQUE, true, Turn::NONE, OBJECT_FLAG_SMOOTH_SCALE},
    {"bilinear scaling, alpha", Source::ALPHA, true, Turn::NONE, OBJECT_FLAG_SMOOTH_SCALE},
    {"nearest rotation, alpha", Source::ALPHA, false, Turn::ANY, 0},
    {"nearest rotation, keyed", Source::KEYED, false, Turn::ANY, 0},
    {"quarter turns", Source::ALPHA, false, Turn::QUARTER, 0},
    {"below one degree", Source::KEYED, false, Turn::BELOW_ONE_DEGREE, 0},
    {"smooth rotation, alpha", Source::ALPHA, false, Turn::ANY, OBJECT_FLAG_SMOOTH_ROTATE},
    {"smooth rotation, opaque", Source::OPAQUE, false, Turn::ANY, OBJECT_FLAG_SMOOTH_ROTATE},
    {"scaled and turned", Source::ALPHA, true, Turn::ANY, 0},
    {"scaled bilinearly and turned smoothly", Source::ALPHA, true, Turn::ANY,
     OBJECT_FLAG_SMOOTH_SCALE | OBJECT_FLAG_SMOOTH_ROTATE},
    {"inverted where keyed", Source::KEYED, false, Turn::NONE, OBJECT_FLAG_INVERT},
};

// One generator feeds sizes, places and pixels alike, so an extra call shifts what follows. The
// word sequence of mt19937 is fixed by the C++ standard, but the way uniform_int_distribution uses
// it is not: the same seed may give other cases with another standard library.
class Random {
public:
    explicit Random(uint32_t seed) : m_gen(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_gen); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    uint32_t Word() { return m_gen(); }
    // Alpha bytes in runs, so that whole groups of transparent and of opaque pixels occur beside mixed ones.
    std::vector<uint32_t> Pixels(size_t n, Source source)
    {
        std::vector<uint32_t> px(n);
        uint32_t alpha = 255;
        for (size_t i = 0; i < n; ++i) {
            // A new run starts at 15 pixels in 100, so runs are around six or seven pixels long.
            // Of the four picks one gives 0, one 255 and two a random level.
            if (Chance(15)) {
                int pick = Int(0, 3);
                alpha = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint32_t>(Int(0, 255));
            }
            uint32_t a = alpha;
            if (source == Source::OPAQUE) a = 255;
            if (source == Source::KEYED) a = alpha < 128 ? 0 : 255;
            // Changes a and not alpha, so the run goes on after this pixel. It also gives keyed
            // images bytes other than 0 and 255, for the rule that a keyed copy takes whatever is
            // not 0.
            if (source != Source::OPAQUE && Chance(5)) a = static_cast<uint32_t>(Int(0, 255)); // a lone odd pixel
            px[i] = (a << 24) | (Word() & 0xFFFFFFu);
        }
        return px;
    }

private:
    std::mt19937 m_gen;
};

struct Case {
    int imageW, imageH, frames;
    int srcX, srcY, srcW, srcH;
    DrawParams params;
    double alpha;
    uint32_t matte;
    int destW, destH;
};

// Order matters: the source rectangle sets the box, scaling may replace it, and the place and
// radius are worked out from the final size. The clip fields stay 0 when no clip is picked, since
// the case starts zeroed.
Case MakeCase(Random& rnd, const Family& family)
{
    Case c{};
    c.imageW = rnd.Int(1, 70);
    c.imageH = rnd.Int(1, 40);
    c.frames = rnd.Chance(20) ? 2 : 1;
    c.srcX = rnd.Chance(30) ? rnd.Int(0, c.imageW - 1) : 0;
    c.srcY = rnd.Chance(30) ? rnd.Int(0, c.imageH * c.frames - 1) : 0;
    // Sometimes past the image's edge, to be cut.
    c.srcW = rnd.Chance(20) ? rnd.Int(1, c.imageW + 5) : c.imageW - c.srcX;
    // Not lessened by srcY, unlike the width by srcX: one frame of 40 rows read from row 30 asks
    // for rows 30 to 69, and those from 40 on do not exist.
    c.srcH = rnd.Chance(20) ? rnd.Int(1, c.imageH + 5) : c.imageH;
    c.destW = rnd.Int(8, 90);
    c.destH = rnd.Int(8, 60);
    DrawParams& p = c.params;
    p.width = c.srcW;
    p.height = c.srcH;
    if (family.scaled) {
        p.width = rnd.Int(1, 100);
        p.height = rnd.Int(1, 70);
    }
    switch (family.turn) {
    case Turn::NONE:
        p.angle = 0;
        break;
    case Turn::ANY:
        p.angle = rnd.Int(-36000, 36000) / 100.0;
        break;
    case Turn::QUARTER:
        p.angle = 90.0 * rnd.Int(1, 3);
        break;
    case Turn::BELOW_ONE_DEGREE:
        p.angle = rnd.Int(-99, 99) / 100.0;
        break;
    }
    // Anywhere from well inside to mostly off the destination.
    p.screenX = rnd.Int(-p.width / 2, c.destW + p.width / 2);
    p.screenY = rnd.Int(-p.height / 2, c.destH + p.height / 2);
    // The clip rectangle is held in scene coordinates, so a scene x that differs from the screen x
    // moves the clipped area sideways on the destination.
    p.sceneX = p.screenX + (rnd.Chance(20) ? rnd.Int(-5, 5) : 0);
    p.sceneY = p.screenY;
    p.radius = SpriteRadius(p.width, p.height);
    p.flags = family.flags;
    if (rnd.Chance(25)) {
        p.flags |= OBJECT_FLAG_CLIP;
        p.clipLeft = rnd.Int(-10, c.destW);
        p.clipTop = rnd.Int(-10, c.destH);
        // Measured from the left edge, so the rectangle is never inside out; it can be empty, or
        // reach past the destination.
        p.clipRight = p.clipLeft + rnd.Int(0, c.destW);
        p.clipBottom = p.clipTop + rnd.Int(0, c.destH);
    }
    int pickAlpha = rnd.Int(0, 9);
    c.alpha = pickAlpha < 6 ? 1.0 : pickAlpha < 8 ? 0.5 : rnd.Int(1, 99) / 100.0;
    c.matte = RASTER_NO_MATTE;
    if (rnd.Chance(10)) c.matte = (static_cast<uint32_t>(rnd.Int(0, 255)) << 24) | (rnd.Word() & 0xFFFFFFu);
    return c;
}

std::string Describe(const Family& family, const Case& c, RasterPath path)
{
    std::ostringstream out;
    const DrawParams& p = c.params;
    out << family.what << " on " << NameOf(path) << ": image " << c.imageW << "x" << c.imageH << "x" << c.frames
        << ", source " << c.srcX << "," << c.srcY << " " << c.srcW << "x" << c.srcH << ", drawn " << p.width << "x"
        << p.height << " at " << p.screenX << "," << p.screenY << " angle " << p.angle << " flags 0x" << std::hex
        << p.flags << std::dec << " clip " << p.clipLeft << "," << p.clipTop << "-" << p.clipRight << ","
        << p.clipBottom << ", alpha " << c.alpha << ", matte 0x" << std::hex << c.matte << std::dec << ", dest "
        << c.destW << "x" << c.destH;
    return out.str();
}

// Has to agree with the alpha bytes Pixels makes. A KEYED image gets no alpha flag, so its alpha
// byte decides whether a pixel is drawn, not how strongly.
uint32_t ImageFlags(Source source)
{
    switch (source) {
    case Source::OPAQUE:
        return 0;
    case Source::KEYED:
        return IMAGE_FLAG_COLOR_KEY;
    case Source::ALPHA:
        return IMAGE_FLAG_ALPHA;
    case Source::ALPHA_KEYED:
        return IMAGE_FLAG_ALPHA | IMAGE_FLAG_COLOR_KEY;
    }
    return 0;
}

// Draws onto a copy of dest, so that the paths start from the same pixels. The forced path stays
// set afterwards; the caller's PathGuard undoes it.
std::vector<uint32_t> DrawOn(RasterPath path, const std::vector<uint32_t>& dest, const Case& c, const ImageRecord& image)
{
    // A refused path would leave the one before in force and compare it with itself, so the
    // refusal is reported.
    EXPECT_TRUE(SetRasterPath(path));
    std::vector<uint32_t> out = dest;
    RasterTarget target{out.data(), c.destW, c.destH};
    // RasterizeSprite takes the parameters by pointer and may fill in fields, as GetSpriteBounds
    // does with the radius; the copy keeps the case as it was made.
    DrawParams p = c.params;
    RasterizeSprite(target, &p, image, c.srcX, c.srcY, c.srcW, c.srcH, c.alpha, c.matte);
    return out;
}

// The first pixel where two drawings differ, or -1.
int FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Goes by the length of a, so b must be at least as long; the callers pass two drawings of one
    // destination size.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return -1;
}

// SSE2 is taken without asking, since the first test holds it to be present. The wider two are
// left out where the machine lacks them, so there is less to compare there instead of a failure.
std::vector<RasterPath> FastPaths()
{
    std::vector<RasterPath> paths = {RasterPath::SSE2};
    for (RasterPath path : {RasterPath::AVX2, RasterPath::AVX512})
        if (CanUseRasterPath(path)) paths.push_back(path);
    return paths;
}

// Has to see the path the process began with. Run after other tests, it relies on their guards
// having put that path back.
TEST(RasterPathsTest, TheProcessStartsOnTheWidestPathItCanRun)
{
    EXPECT_TRUE(CanUseRasterPath(RasterPath::SCALAR));
    EXPECT_TRUE(CanUseRasterPath(RasterPath::SSE2));
    const bool avx2 = CanUseRasterPath(RasterPath::AVX2), avx512 = CanUseRasterPath(RasterPath::AVX512);
    EXPECT_TRUE(avx2 || !avx512);
    EXPECT_EQ(FastestRasterPath(), avx512 ? RasterPath::AVX512 : avx2 ? RasterPath::AVX2 : RasterPath::SSE2);
    EXPECT_EQ(GetRasterPath(), FastestRasterPath());
    PathGuard guard;
    for (RasterPath path : {RasterPath::AVX2, RasterPath::AVX512}) {
        // On a machine that runs both, the loop checks nothing; elsewhere a refused path must
        // return false and leave the current one alone.
        if (CanUseRasterPath(path)) continue;
        EXPECT_FALSE(SetRasterPath(path)) << NameOf(path);
        EXPECT_EQ(GetRasterPath(), FastestRasterPath());
    }
    EXPECT_TRUE(SetRasterPath(RasterPath::SCALAR));
    EXPECT_EQ(GetRasterPath(), RasterPath::SCALAR);
}

// One image and one destination are drawn by the scalar path first and then by each fast path, and
// compared word for word. 19 families of 150 cases make 2850 draws per path. The first difference
// ends the test, since ASSERT_EQ returns from it.
TEST(RasterPathsTest, EveryFastPathDrawsThePixelsOfTheScalarRule)
{
    PathGuard guard;
    Random rnd(20240613);
    const int CASES_PER_FAMILY = 150;
    for (const Family& family : FAMILIES) {
        for (int n = 0; n < CASES_PER_FAMILY; ++n) {
            Case c = MakeCase(rnd, family);
            OwnedImage image;
            MakeRgba(image.get(), static_cast<uint16_t>(c.imageW), static_cast<uint16_t>(c.imageH),
                     rnd.Pixels(static_cast<size_t>(c.imageW) * c.imageH * c.frames, family.source),
                     ImageFlags(family.source), static_cast<uint16_t>(c.frames));
            std::vector<uint32_t> dest = rnd.Pixels(static_cast<size_t>(c.destW) * c.destH, Source::ALPHA);
            const std::vector<uint32_t> want = DrawOn(RasterPath::SCALAR, dest, c, *image);
            for (RasterPath path : FastPaths()) {
                const std::vector<uint32_t> got = DrawOn(path, dest, c, *image);
                int at = FirstDifference(want, got);
                // The message is built only when the assertion fails, so got[at] is not read at
                // -1. With rows of 50 pixels, a difference at 120 is reported as 20,2.
                ASSERT_EQ(at, -1) << Describe(family, c, path) << "\n  first difference at " << at % c.destW << ","
                                  << at / c.destW << ": 0x" << std::hex << got[at] << " for 0x" << want[at];
            }
        }
    }
}

// A destination whose rows lie further apart than its width: every path draws the rows of the packed
// drawing, and the pixels between the rows stay as they were.
TEST(RasterPathsTest, RowsFurtherApartThanTheWidthGetThePackedDrawing)
{
    PathGuard guard;
    Random rnd(20261227);
    const uint32_t GAP = 0x5A5A5A5Au;
    std::vector<RasterPath> paths = FastPaths();
    // The scalar path is under test here as well: the wanted drawing is its packed one, and it too
    // has to honour the stride.
    paths.insert(paths.begin(), RasterPath::SCALAR);
    for (const Family& family : FAMILIES) {
        for (int n = 0; n < 30; ++n) {
            Case c = MakeCase(rnd, family);
            OwnedImage image;
            MakeRgba(image.get(), static_cast<uint16_t>(c.imageW), static_cast<uint16_t>(c.imageH),
                     rnd.Pixels(static_cast<size_t>(c.imageW) * c.imageH * c.frames, family.source),
                     ImageFlags(family.source), static_cast<uint16_t>(c.frames));
            const std::vector<uint32_t> dest = rnd.Pixels(static_cast<size_t>(c.destW) * c.destH, Source::ALPHA);
            const std::vector<uint32_t> want = DrawOn(RasterPath::SCALAR, dest, c, *image);
            const int stride = c.destW + rnd.Int(1, 20);
            for (RasterPath path : paths) {
                // DrawOn cannot serve here, as it makes a packed target without a stride.
                ASSERT_TRUE(SetRasterPath(path));
                std::vector<uint32_t> padded(static_cast<size_t>(stride) * c.destH, GAP);
                for (int y = 0; y < c.destH; ++y)
                    std::copy_n(dest.begin() + static_cast<ptrdiff_t>(y) * c.destW, c.destW,
                                padded.begin() + static_cast<ptrdiff_t>(y) * stride);
                DrawParams p = c.params;
                RasterizeSprite(RasterTarget{padded.data(), c.destW, c.destH, stride}, &p, *image, c.srcX, c.srcY,
                                c.srcW, c.srcH, c.alpha, c.matte);
                for (int y = 0; y < c.destH; ++y)
                    for (int x = 0; x < stride; ++x) {
                        const uint32_t got = padded[static_cast<size_t>(y) * stride + x];
                        // With a width of 10 and rows 13 apart, x 4 of row 2 is padded[30] and
                        // must equal want[24]; x 11 lies in the gap and must still hold GAP.
                        const uint32_t expected = x < c.destW ? want[static_cast<size_t>(y) * c.destW + x] : GAP;
                        ASSERT_EQ(got, expected) << Describe(family, c, path) << ", rows " << stride << " apart\n  at "
                                                 << x << "," << y;
                    }
            }
        }
    }
}

// Plain copies of rows up to the widest the vector loops take (wider ones go to the library), on either side of
// each size where they split a row differently (masked lanes, two vectors, four, eight, groups of four with the
// last overlapping the one before), at every place within a cache line: each fast path copies the row's pixels
// and nothing beside them.
TEST(RasterPathsTest, PlainCopiesOfEveryRowLengthTheVectorsSplitDifferently)
{
    PathGuard guard;
    Random rnd(33);
    const int WIDTHS[] = {1,   7,   8,   9,   15,  16,  17,  31,  32,  33,  48,  63,  64,  65,  71,  96,
                          127, 128, 129, 191, 192, 193, 200, 255, 256, 257, 320, 384, 448, 449, 511};
    for (int w : WIDTHS) {
        OwnedImage image;
        const int h = 3;
        MakeRgba(image.get(), static_cast<uint16_t>(w), h, rnd.Pixels(static_cast<size_t>(w) * h, Source::OPAQUE), 0);
        // Sixteen places of four bytes each make 64 bytes, so the row's start moves through a
        // whole cache line.
        for (int x0 = 0; x0 < 16; ++x0) {
            Case c{};
            c.imageW = w;
            c.imageH = h;
            c.frames = 1;
            c.srcW = w;
            c.srcH = h;
            // Leaves x0 pixels free on the left and 40 - x0, at least 25, on the right, where a
            // vector that writes too far shows up.
            c.destW = w + 40;
            c.destH = h + 2;
            c.alpha = 1.0;
            c.matte = RASTER_NO_MATTE;
            DrawParams& p = c.params;
            p.width = w;
            p.height = h;
            // The box starts (w + 1) / 2 left of its centre: for 7 pixels at x0 3 the centre is 7
            // and the first column 7 - 4 = 3. In the same way the rows are 1 to 3 of 5, with a
            // free row above and below.
            p.screenX = p.sceneX = x0 + (w + 1) / 2;
            p.screenY = p.sceneY = 1 + (h + 1) / 2;
            p.radius = SpriteRadius(w, h);
            const std::vector<uint32_t> dest = rnd.Pixels(static_cast<size_t>(c.destW) * c.destH, Source::ALPHA);
            const std::vector<uint32_t> want = DrawOn(RasterPath::SCALAR, dest, c, *image);
            // If the scalar path drew nothing, the comparisons below would pass without testing a
            // copy.
            ASSERT_NE(want, dest) << w << " pixels at " << x0;
            for (RasterPath path : FastPaths()) {
                const std::vector<uint32_t> got = DrawOn(path, dest, c, *image);
                const int at = FirstDifference(want, got);
                ASSERT_EQ(at, -1) << w << " pixels at " << x0 << " on " << NameOf(path) << ": first difference at "
                                  << at % c.destW << "," << at / c.destW;
            }
        }
    }
}

TEST(RasterPathsTest, SpritesTooLargeForTheLanesFallBackToTheRule)
{
    // A turned sprite 16400 pixels wide: its 16.16 positions leave 32 bits, so every path takes the
    // per-pixel kernels; only a corner of it lands on the destination.
    PathGuard guard;
    Random rnd(7);
    const int W = 16400, H = 2;
    for (uint32_t flags : {0u, static_cast<uint32_t>(OBJECT_FLAG_SMOOTH_ROTATE)}) {
        OwnedImage image;
        // The alpha flag matters: a source without it is drawn unturned below one degree, and 0.1
        // degrees would not reach the rotation.
        MakeRgba(image.get(), W, H, rnd.Pixels(static_cast<size_t>(W) * H, Source::ALPHA), IMAGE_FLAG_ALPHA);
        Case c{};
        c.imageW = W;
        c.imageH = H;
        c.srcW = W;
        c.srcH = H;
        c.destW = 40;
        c.destH = 40;
        c.alpha = 1.0;
        c.matte = RASTER_NO_MATTE;
        c.params.angle = 0.1;
        c.params.width = W;
        c.params.height = H;
        // Puts the sprite's left end 20 pixels before the destination. There the turn moves it by
        // about 8180 x sin 0.1 degrees, some 14 rows, which is less than the 20 rows on either
        // side of the centre, so the strip still crosses the destination.
        c.params.screenX = c.params.sceneX = W / 2 - 20;
        c.params.screenY = c.params.sceneY = 20;
        c.params.radius = SpriteRadius(W, H);
        c.params.flags = flags;
        std::vector<uint32_t> dest(40 * 40, 0xFF102030u);
        const std::vector<uint32_t> want = DrawOn(RasterPath::SCALAR, dest, c, *image);
        // Makes sure that the strip did land, as two untouched destinations would be equal too.
        EXPECT_NE(want, dest);
        for (RasterPath path : FastPaths()) EXPECT_EQ(DrawOn(path, dest, c, *image), want) << NameOf(path);
    }
}

// Coverage of every kind a font gives, in runs: none, full and any level between, differing with the character.
class RampGlyphs : public GlyphSource {
public:
    // The glyphs follow from the seed and the order of the calls, not from the character: two
    // sources with one seed give the same cells as long as they are asked for the same sizes in
    // the same order.
    explicit RampGlyphs(uint32_t seed) : m_rnd(seed) {}
    void RenderGlyph(const GlyphFont&, const char*, int, uint8_t* cell, int cellWidth, int cellHeight) override
    {
        const std::vector<uint32_t> px = m_rnd.Pixels(static_cast<size_t>(cellWidth) * cellHeight, Source::ALPHA);
        for (size_t i = 0; i < px.size(); ++i) cell[i] = static_cast<uint8_t>(px[i] >> 24);
    }

private:
    Random m_rnd;
};

// Text drawn with the rasteriser's blend on each path gives the pixels of the renderer's own blend, a pixel at a
// time: sizes whose rows the vector loops split differently, glyphs cut at every edge, the style's alpha below
// full, at full and out of its byte, onto transparent, opaque and partly covered pixels.
TEST(RasterPathsTest, GlyphCoverageBlendsAsTheRendererBlendsItAPixelAtATime)
{
    PathGuard guard;
    Random rnd(20261228);
    const char* texts[] = {"Ab", "\xb0\xa1x", "<u>W</u>i", "mm\nmm"};
    for (int n = 0; n < 300; ++n) {
        TextStyle style{};
        style.size = rnd.Int(1, 70);
        style.weight = 400;
        style.wrap = rnd.Chance(50) ? 1 : 0;
        const int alphas[] = {255, 255, 128, 1, 0, 256 + 77};
        style.alpha = alphas[rnd.Int(0, 5)];
        style.color = rnd.Word();
        const int destW = rnd.Int(1, 120), destH = rnd.Int(1, 90);
        const int x = rnd.Int(-40, destW), y = rnd.Int(-40, destH);
        const char* text = texts[rnd.Int(0, 3)];
        // Picked once per case and not inside draw, so that the drawings compared have the same
        // glyphs.
        const uint32_t glyphSeed = rnd.Word();
        const std::vector<uint32_t> dest = rnd.Pixels(static_cast<size_t>(destW) * destH, Source::ALPHA);
        // Builds a renderer from nothing for each drawing, so that nothing an earlier one left in
        // a renderer or in its random state carries over.
        auto draw = [&](CoverageBlend blend, RasterPath path) {
            EXPECT_TRUE(SetRasterPath(path));
            TextRenderer renderer;
            renderer.SetGlyphSource(std::make_unique<RampGlyphs>(glyphSeed));
            renderer.Init();
            renderer.SetCoverageBlend(blend);
            renderer.SetStyle(&style);
            std::vector<uint32_t> pixels = dest;
            renderer.Lock();
            renderer.DrawText(pixels.data(), destW, destH, x, y, text, 0);
            renderer.DrawGlyphAt(pixels.data(), destW, destH, y, x, "Q");
            renderer.Unlock();
            return pixels;
        };
        // A null blend leaves the blending to the renderer itself; this drawing is the reference.
        const std::vector<uint32_t> want = draw(nullptr, RasterPath::SSE2);
        std::vector<RasterPath> paths = FastPaths();
        // The scalar blend is compared as well, since the reference is the renderer's and not the
        // rasteriser's.
        paths.push_back(RasterPath::SCALAR);
        for (RasterPath path : paths) {
            const std::vector<uint32_t> got = draw(&BlendCoverage, path);
            const int at = FirstDifference(want, got);
            ASSERT_EQ(at, -1) << NameOf(path) << " size " << style.size << " alpha " << style.alpha << " at " << x
                              << "," << y << " on " << destW << "x" << destH << ", text " << text
                              << "\n  first difference at " << at % destW << "," << at / destW << ": 0x" << std::hex
                              << got[at] << " for 0x" << want[at];
        }
    }
}

} // namespace
