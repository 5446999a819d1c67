#include "engine/paint/CCanvasObject.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/paint/SpareSurfaces.h"
#include "engine/text/GlyphSource.h"
#include "tests/support/HeadlessPaint.h"
#include "tests/support/TestImages.h"

using testimages::Geometry;
using testimages::HeadlessPaint;
using testimages::OwnedImage;

namespace {

// Glyphs as solid boxes one pixel in from the cell's right and bottom, with a log of what was drawn.
class BoxGlyphs : public GlyphSource {
public:
    explicit BoxGlyphs(std::string* log) : m_pLog(log) {}
    void RenderGlyph(const GlyphFont&, const char* character, int length, uint8_t* cell, int cellWidth,
                     int cellHeight) override
    {
        if (m_pLog) m_pLog->append(character, length);
        if (character[0] == ' ') return;
        for (int y = 0; y + 1 < cellHeight; ++y)
            for (int x = 0; x + 1 < cellWidth; ++x) cell[y * cellWidth + x] = 255;
    }

private:
    std::string* m_pLog;
};

class CanvasObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer.SetGlyphSource(std::make_unique<BoxGlyphs>(&drawn));
        renderer.Init();
    }
    void TearDown() override { renderer.Release(); }
    std::unique_ptr<CCanvasObject> Make(int w, int h, COLORREF back = 0xff00ff)
    {
        auto c = std::make_unique<CCanvasObject>();
        EXPECT_TRUE(c->Create(w, h, back, &renderer));
        return c;
    }
    uint32_t Px(CCanvasObject& c, int x, int y) { return c.GetPixels()[y * c.GetSurfaceWidth() + x]; }
    int CountSet(CCanvasObject& c)
    {
        int n = 0;
        for (int i = 0; i < c.GetSurfaceWidth() * c.GetSurfaceHeight(); ++i) n += c.GetPixels()[i] != 0;
        return n;
    }

    enginebench::EngineBench bench;  // logs into a temporary folder
    TextRenderer renderer;
    std::string drawn;
};

TEST_F(CanvasObjectTest, CreationClearsToTheBackColour)
{
    auto keyed = Make(3, 2);
    EXPECT_EQ(CountSet(*keyed), 0);
    EXPECT_EQ(keyed->GetKind(), 3u);
    ImageRefState state;
    keyed->GetImageState(&state);
    EXPECT_EQ(state.imageId, CANVAS_IMAGE_ID);
    EXPECT_EQ(state.matteColor, 0xff00ffu);
    EXPECT_EQ(state.record->flags & ~IMAGE_FLAG_CHANGED, IMAGE_FLAG_COLOR_KEY | IMAGE_FLAG_ALPHA);
    EXPECT_EQ(keyed->GetWidth(), 3.0);
    TextStyle style;
    keyed->GetTextStyle(&style);
    EXPECT_EQ(style.size, 1);
    EXPECT_EQ(style.weight, 400);
    EXPECT_EQ(style.alpha, 255);
    EXPECT_EQ(style.wrap, 1);

    auto black = Make(3, 2, 0x000000);
    EXPECT_EQ(Px(*black, 2, 1), 0xFF000000u);
}

TEST_F(CanvasObjectTest, PixelsAndTheirBounds)
{
    auto c = Make(4, 4);
    c->SetPixel(1, 1, 0xff00ff);
    EXPECT_EQ(Px(*c, 1, 1), 0x00FF00FFu);
    c->SetPixel(2, 1, 0x0000FF);
    EXPECT_EQ(Px(*c, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(c->GetPixel(2, 1), 0x0000FFu);
    c->SetPixel(4, 0, 0x123456);
    c->SetPixel(-1, 0, 0x123456);
    EXPECT_EQ(c->GetPixel(4, 0), 0u);
    EXPECT_EQ(c->GetPixelAlpha(0, 9), 0u);
    c->SetPixelAlpha(2, 1, 0.5);
    EXPECT_EQ(c->GetPixelAlpha(2, 1), 127u);
    c->SetBackColor(0x00FF00);
    c->ClearRect(-3, 3, 99, 99);  // cut to the surface
    EXPECT_EQ(Px(*c, 3, 3), 0xFF00FF00u);
    EXPECT_EQ(Px(*c, 3, 2), 0u);
}

TEST_F(CanvasObjectTest, LinesAndRectangles)
{
    auto c = Make(6, 6);
    c->SetColor(0xFFFFFF, 1.0);
    c->DrawLine(0, 0, 4, 2);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}}) EXPECT_EQ(Px(*c, x, y), 0xFFFFFFFFu) << x << "," << y;
    EXPECT_EQ(Px(*c, 4, 2), 0u);
    EXPECT_EQ(CountSet(*c), 4);

    auto v = Make(6, 6);
    v->SetColor(0xFFFFFF, 1.0);
    v->DrawLine(0, 0, 0, 3);
    EXPECT_EQ(CountSet(*v), 4);

    // Far ends: only the part on the surface is drawn, and the call ends.
    auto far = Make(6, 6);
    far->SetColor(0xFFFFFF, 1.0);
    far->DrawLine(2, INT32_MIN, 2, INT32_MAX);
    far->DrawLine(INT32_MIN, 4, INT32_MAX, 4);
    EXPECT_EQ(CountSet(*far), 11);
    far->DrawLine(-1000000000, -1000000000, 1000000000, 1000000000);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Px(*far, i, i), 0xFFFFFFFFu) << i;

    auto r = Make(6, 6);
    r->SetColor(0x0000FF, 1.0);
    r->DrawRect(2, 0, 2, 5, FALSE);
    EXPECT_EQ(CountSet(*r), 0);
    r->DrawRect(4, 4, -2, 1, FALSE);  // ordered and cut: (0, 1) to (4, 4)
    EXPECT_EQ(CountSet(*r), 14);
    r->DrawRect(1, 2, 3, 3, TRUE);
    EXPECT_EQ(Px(*r, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(CountSet(*r), 20);
}

TEST_F(CanvasObjectTest, BordersCoverTheirThicknessFromEveryEdge)
{
    struct Case {
        int w, h, thickness;
        int drawn;
    };
    const Case cases[] = {
        {6, 4, 1, 16},  {6, 4, 2, 24},    {7, 7, 3, 48},  {7, 7, 4, 49}, {1, 9, 1, 9},
        {9, 1, 2, 9},   {5, 8, 0, 0},     {5, 8, -3, 0},  {3, 3, INT32_MAX, 9}, {40, 30, 5, 40 * 30 - 30 * 20},
    };
    for (const Case& c : cases) {
        auto canvas = Make(c.w, c.h);
        canvas->DrawBorder(0x0000FF, c.thickness);
        EXPECT_EQ(CountSet(*canvas), c.drawn) << c.w << "x" << c.h << " by " << c.thickness;
        // The frame is as thick on every side: each drawn pixel lies within the thickness of an edge.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int edge = std::min(std::min(x, c.w - 1 - x), std::min(y, c.h - 1 - y));
                EXPECT_EQ(Px(*canvas, x, y) != 0, edge < c.thickness) << c.w << "x" << c.h << " at " << x << "," << y;
                if (Px(*canvas, x, y)) {
                    EXPECT_EQ(Px(*canvas, x, y), 0xFFFF0000u);
                }
            }
    }
}

TEST_F(CanvasObjectTest, ImagesSpanTheSurfaceOrKeepTheirSize)
{
    OwnedImage image;
    testimages::MakeRgba(image.get(), 2, 3, std::vector<uint32_t>(6, 0xFF00FF00u));
    ImageRefState state{};
    state.record = image.get();
    state.width = 2;
    state.height = 3;
    state.matteColor = 0xff00ff;
    auto c = Make(5, 6);
    c->DrawImage(&state, 0, 0, 0, -1, 0, 1.0);
    int covered = CountSet(*c);
    EXPECT_EQ(covered, 5 * 3);
    EXPECT_EQ(Px(*c, 4, 2), 0xFF00FF00u);
    EXPECT_EQ(Px(*c, 0, 3), 0u);

    // A key-coloured pixel drawn on the canvas turns transparent.
    OwnedImage magenta;
    testimages::MakeRgba(magenta.get(), 1, 1, {0xFFFF00FFu});
    state.record = magenta.get();
    state.width = state.height = 1;
    c->DrawImage(&state, 4, 5, 1, 1, 0, 1.0);
    EXPECT_EQ(Px(*c, 4, 5), 0x00FF00FFu);
}

TEST_F(CanvasObjectTest, ThreePartsAndStretchedFrames)
{
    // Top rows blue, bottom rows red, each 20 pixels high, on a 30-pixel canvas: 15 and 15.
    OwnedImage top, bottom, middle;
    testimages::MakeRgba(top.get(), 1, 20, std::vector<uint32_t>(20, 0xFF0000FFu));
    testimages::MakeRgba(bottom.get(), 1, 20, std::vector<uint32_t>(20, 0xFFFF0000u));
    testimages::MakeRgba(middle.get(), 1, 1, {0xFF00FF00u});
    auto state = [](ImageRecord* r) {
        ImageRefState s{};
        s.record = r;
        s.width = r->width;
        s.height = r->height;
        s.matteColor = 0xff00ff;
        return s;
    };
    ImageRefState t = state(top.get()), m = state(middle.get()), b = state(bottom.get());
    auto c = Make(2, 30);
    c->DrawVertical3(&t, &m, &b);
    EXPECT_EQ(Px(*c, 1, 14), 0xFF0000FFu);
    EXPECT_EQ(Px(*c, 1, 15), 0xFFFF0000u);
    EXPECT_EQ(Px(*c, 0, 29), 0xFFFF0000u);

    auto tall = Make(2, 50);
    tall->DrawVertical3(&t, &m, &b);
    EXPECT_EQ(Px(*tall, 0, 19), 0xFF0000FFu);
    EXPECT_EQ(Px(*tall, 0, 20), 0xFF00FF00u);
    EXPECT_EQ(Px(*tall, 0, 29), 0xFF00FF00u);
    EXPECT_EQ(Px(*tall, 0, 30), 0xFFFF0000u);

    // One 1 x 5 image in three parts: caps of 3 rows ((5 + 1) / 2), stretched to 10 rows.
    OwnedImage strip;
    testimages::MakeRgba(strip.get(), 1, 5, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u});
    auto s = Make(1, 5);
    s->Resize(1, 5);
    s->DrawStretchedVertical(state(strip.get()));
    // Not taller than two caps: top 3 rows, bottom 2 rows below them, none left out.
    EXPECT_EQ(Px(*s, 0, 2), 0xFF000003u);
    EXPECT_EQ(Px(*s, 0, 3), 0xFF000004u);
    EXPECT_EQ(Px(*s, 0, 4), 0xFF000005u);

    // Along the width, a state 4 wide of a 9-wide image: caps of 2 columns from the state, the middle from
    // column 2 to the image's width less both caps.
    OwnedImage row;
    testimages::MakeRgba(row.get(), 9, 1,
                         {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u, 0xFF000007u,
                          0xFF000008u, 0xFF000009u});
    ImageRefState narrow = state(row.get());
    narrow.width = 4;
    auto wide = Make(12, 1);
    wide->DrawStretchedHorizontal(narrow);
    const uint32_t across[] = {1, 2, 3, 4, 4, 5, 5, 6, 6, 7, 3, 4};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(Px(*wide, x, 0), 0xFF000000u | across[x]) << x;
    auto small = Make(3, 1);
    small->DrawStretchedHorizontal(narrow);
    EXPECT_EQ(Px(*small, 0, 0), 0xFF000001u);
    EXPECT_EQ(Px(*small, 1, 0), 0xFF000002u);
    EXPECT_EQ(Px(*small, 2, 0), 0xFF000004u);
}

TEST_F(CanvasObjectTest, SurfaceResizeScalesThePictureAndResetsTheKey)
{
    auto c = Make(2, 1, 0x000000);
    c->SetPixel(1, 0, 0xFFFFFF);
    c->SetColorKey(0x000000);
    EXPECT_EQ(c->GetColorKey(), 0u);
    EXPECT_EQ(Px(*c, 0, 0), 0u);  // black became transparent
    c->ResizeSurface(0, 10);
    EXPECT_EQ(c->GetSurfaceWidth(), 2);
    c->ResizeSurface(4, 2);
    EXPECT_EQ(c->GetSurfaceWidth(), 4);
    EXPECT_EQ(c->GetSurfaceHeight(), 2);
    EXPECT_EQ(c->GetWidth(), 2.0);  // the object keeps its size
    EXPECT_EQ(c->GetColorKey(), 0xff00ffu);
    EXPECT_EQ(Px(*c, 3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Px(*c, 0, 0), 0u);

    // The size it has already: the same pixels, and the key reset as by any other size.
    c->SetColorKey(0xFFFFFF);
    const std::vector<uint32_t> before(c->GetPixels(), c->GetPixels() + 8);
    c->ResizeSurface(4, 2);
    EXPECT_EQ(c->GetColorKey(), 0xff00ffu);
    EXPECT_EQ(std::vector<uint32_t>(c->GetPixels(), c->GetPixels() + 8), before);
}

TEST_F(CanvasObjectTest, PixelEffects)
{
    auto c = Make(2, 1, 0x808080);
    c->SetPixel(1, 0, 0xff00ff);  // transparent: left alone by the effects
    c->Darken();
    EXPECT_EQ(Px(*c, 0, 0), 0xFF404040u);
    EXPECT_EQ(Px(*c, 1, 0), 0x00FF00FFu);
    c->BlendColor(0xFFFFFF, 0.5);  // (0x40 x 128 + 255 x 127) >> 8
    EXPECT_EQ(Px(*c, 0, 0), 0xFF9E9E9Eu);
    c->InvertRect(0, 0, 1, 0);
    EXPECT_EQ(Px(*c, 0, 0), 0xFF616161u);
    EXPECT_EQ(Px(*c, 1, 0), 0x00FF00FFu);

    OwnedImage mask;
    testimages::MakeRgba(mask.get(), 2, 1, {0x00000000u, 0xFF000000u});
    ImageRefState m{};
    m.record = mask.get();
    c->MaskAlpha(&m);
    EXPECT_EQ(Px(*c, 0, 0) >> 24, 0u);
}

TEST_F(CanvasObjectTest, FaceNamesAreCutWholeCharacters)
{
    auto c = Make(2, 2);
    // 16 two-byte characters (32 bytes): only 15 fit the 31 bytes.
    std::string face;
    for (int i = 0; i < 16; ++i) face += "\xCB\xCE";
    c->SetFont(12, 700, face.c_str());
    TextStyle style;
    c->GetTextStyle(&style);
    EXPECT_EQ(std::strlen(style.face), 30u);
    EXPECT_EQ(style.weight, 700);
}

TEST_F(CanvasObjectTest, TextLinesStopAtTheBottomAndShowTheCutWithoutHalfCharacters)
{
    // Size 10: single bytes 5 wide, double-byte 10. Width 40: four double-byte characters a line. Height 25:
    // lines centred at 5 and 15 fit (15 - 5 <= 25 - 10), the one at 25 does not.
    auto c = Make(40, 25);
    c->SetFont(10, 400, "");
    drawn.clear();
    c->DrawTextLines("\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7\xB0\xA8\xB0\xA9", 0);
    // The second line loses its last character to two dots (three would split it).
    EXPECT_EQ(drawn, "\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7..");
    drawn.clear();
    c->Clear();
    c->DrawTextLines("abcdefghABCDEFGHxyz", 0);
    EXPECT_EQ(drawn, "abcdefghABCDE...");
}

TEST_F(CanvasObjectTest, FittingTheHeightToTextResizesObjectAndSurface)
{
    auto c = Make(40, 10);
    c->SetFont(10, 400, "");
    int32_t one = c->MeasureText("ab", 40);
    int32_t three = c->MeasureText("abcdefghABCDEFGHxyz", 40);
    EXPECT_GT(three, one);
    c->FitHeightToText("abcdefghABCDEFGHxyz", 40);
    EXPECT_EQ(c->GetHeight(), static_cast<double>(three));
    EXPECT_EQ(c->GetSurfaceHeight(), three);
    EXPECT_EQ(c->GetSurfaceWidth(), 40);
    // The renderer's own style is put back after every use.
    TextStyle after;
    renderer.GetStyle(&after);
    EXPECT_NE(after.size, 10);
}

TEST_F(CanvasObjectTest, FitTextDrawsTheFittedCaption)
{
    auto c = Make(80, 30);
    drawn.clear();
    c->FitText("\xC8\xB7\xB6\xA8", 0, 0, 0);
    EXPECT_EQ(drawn, "\xC8\xB7\xB6\xA8");
    TextStyle style;
    c->GetTextStyle(&style);
    EXPECT_GT(style.size, 0);
    EXPECT_GT(CountSet(*c), 0);
}

// The stored picture: ASCII PPM (P3) of what reaches the window.
std::string FixturePath() { return std::string(VESK_FIXTURES_DIR) + "/engine/canvas_expected.ppm"; }

void WritePpm(const std::string& path, const GdiSurface& s)
{
    std::ofstream out(path);
    out << "P3\n" << s.GetWidth() << " " << s.GetHeight() << "\n255\n";
    for (int y = 0; y < s.GetHeight(); ++y) {
        for (int x = 0; x < s.GetWidth(); ++x) {
            uint32_t p = s.GetPixel(x, y);
            out << ((p >> 16) & 0xFF) << " " << ((p >> 8) & 0xFF) << " " << (p & 0xFF) << (x + 1 < s.GetWidth() ? " " : "");
        }
        out << "\n";
    }
}

bool ReadPpm(const std::string& path, int* w, int* h, std::vector<uint32_t>* px)
{
    std::ifstream in(path);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> *w >> *h >> max) || magic != "P3") return false;
    px->clear();
    for (int i = 0; i < *w * *h; ++i) {
        int r, g, b;
        if (!(in >> r >> g >> b)) return false;
        px->push_back(static_cast<uint32_t>(r << 16 | g << 8 | b));
    }
    return true;
}

TEST_F(CanvasObjectTest, CanvasDrawnHeadlessMatchesTheStoredPicture)
{
    HeadlessPaint h(48, 32);
    h.Paint().FillBackground(0x404040);
    auto c = Make(40, 24, 0xff00ff);
    c->SetColor(0x00C0FF, 1.0);  // orange
    c->DrawRect(0, 0, 39, 23, TRUE);
    c->DrawBorder(0x000080, 2);
    c->SetColor(0xFFFFFF, 1.0);
    c->DrawLine(2, 21, 37, 3);
    c->DrawDottedRect(4, 4, 12, 12);
    OwnedImage icon;
    std::vector<uint32_t> px;
    for (int i = 0; i < 36; ++i) px.push_back((i % 7 == 0) ? 0x00000000u : (0xFF000000u | uint32_t(i * 7) << 8));
    testimages::MakeRgba(icon.get(), 6, 6, px, IMAGE_FLAG_ALPHA);
    ImageRefState state{};
    state.record = icon.get();
    state.width = state.height = 6;
    state.matteColor = 0xff00ff;
    c->DrawImage(&state, 28, 2, 9, 9, 0, 1.0);
    c->DrawImage(&state, 16, 4, 6, 6, 90, 0.75);
    c->SetFont(8, 400, "");
    c->SetColor(0xFFFF00, 1.0);
    c->DrawText(3, 14, "Ab\xD6\xD0");
    c->SetPixel(20, 20, 0xff00ff);  // a hole: the background shows through

    CImageRef* ref = static_cast<CImageRef*>(c->GetImage());
    h.Render(h.MakeBatch({RECT{0, 0, 48, 32}}, {{Geometry(24, 16, 40, 24), ref}}, 24, 16));
    h.Bench().Core().SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_PRESENT, 0, 0);
    GdiSurface shown;
    ASSERT_TRUE(platform::ReadWindowPixels(h.Window(), &shown));

    if (std::getenv("VESK_UPDATE_FIXTURES")) WritePpm(FixturePath(), shown);
    int w = 0, hgt = 0;
    std::vector<uint32_t> expected;
    ASSERT_TRUE(ReadPpm(FixturePath(), &w, &hgt, &expected)) << FixturePath();
    ASSERT_EQ(w, shown.GetWidth());
    ASSERT_EQ(hgt, shown.GetHeight());
    int differ = 0;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x)
            if (shown.GetPixel(x, y) != expected[static_cast<size_t>(y) * w + x]) {
                if (differ++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " 0x" << shown.GetPixel(x, y);
            }
    EXPECT_EQ(differ, 0);
}

}  // namespace

// A headless engine's canvases may keep no pixels: every call is still taken and the surface keeps its size, but
// pictures, fills and effects leave the pixels as they were.
TEST_F(CanvasObjectTest, CanvasesWithoutPixelsTakeEveryCallAndDrawNothing)
{
    OwnedImage image;
    testimages::MakeRgba(image.get(), 2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
    ImageRefState state{};
    state.record = image.get();
    state.width = state.height = 2;
    state.matteColor = 0xff00ff;
    auto c = Make(4, 3, 0x808080);
    const std::vector<uint32_t> before(c->GetPixels(), c->GetPixels() + 12);
    CCanvasObject::SetPixelsDrawn(false);
    c->SetBackColor(0x102030);
    c->Clear();
    c->ClearRect(0, 0, 4, 3);
    c->SetColor(0x0000ff, 1.0);
    c->DrawRect(0, 0, 3, 2, TRUE);
    c->DrawImage(&state, 0, 0, 0, 0, 0, 1.0);
    c->DrawImage(&state, 1, 1, 2, 2, 0.5, 1.0);
    c->DrawStretchedHorizontal(state);
    c->Darken();
    c->BlendColor(0xffffff, 0.5);
    c->InvertRect(0, 0, 3, 2);
    c->DrawBorder(0x00ff00, 1);
    c->SetColorKey(0x808080);
    c->MaskAlpha(&state);
    c->DrawLine(0, 0, 3, 2);
    c->DrawLine(0, 1, 3, 1);
    c->DrawDottedBorder(0x00ff00);
    c->SetPixel(1, 1, 0x00ff00);
    c->SetPixelAlpha(1, 1, 0.5);
    const std::vector<uint32_t> after(c->GetPixels(), c->GetPixels() + 12);
    c->ResizeSurface(8, 6);
    CCanvasObject::SetPixelsDrawn(true);
    EXPECT_EQ(after, before);
    EXPECT_EQ(c->GetSurfaceWidth(), 8);
    EXPECT_EQ(c->GetSurfaceHeight(), 6);
    // Drawn again once they are back.
    c->DrawImage(&state, 0, 0, 2, 2, 0, 1.0);
    EXPECT_EQ(Px(*c, 1, 1), 0xFF00FF00u);
}

// Without pixels a surface resized within the block it has keeps that block (a bar laid out between two heights
// took a fresh one each time) and is as a freshly resized one: its record, its size and every pixel zero, also
// after the rich text box's glyphs, which reach the pixels themselves.
TEST_F(CanvasObjectTest, SurfaceWithoutPixelsKeepsItsBlockAsAFreshOne)
{
    const auto record = [](CCanvasObject& c) {
        ImageRecord r = *c.GetRecord();
        r.pixels = nullptr;
        r.flags &= ~IMAGE_FLAG_CHANGED;
        return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof(r));
    };
    CCanvasObject::SetPixelsDrawn(false);
    auto kept = Make(40, 30, 0x808080);
    std::fill_n(kept->GetPixels(), 40 * 30, 0x12345678u);
    const struct {
        int w, h;
        bool sameBlock;
    } steps[] = {{40, 20, true}, {10, 10, true}, {40, 30, true}, {30, 40, true}, {41, 30, false}, {40, 30, true}};
    for (const auto& k : steps) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
        const uint32_t* was = kept->GetPixels();
        kept->ResizeSurface(k.w, k.h);
        auto fresh = Make(2, 2, 0x808080);
        fresh->ResizeSurface(k.w, k.h);
        EXPECT_EQ(kept->GetPixels() == was, k.sameBlock);
        EXPECT_EQ(kept->GetSurfaceWidth(), k.w);
        EXPECT_EQ(kept->GetSurfaceHeight(), k.h);
        EXPECT_EQ(record(*kept), record(*fresh));
        EXPECT_EQ(CountSet(*kept), 0);
        EXPECT_EQ(CountSet(*fresh), 0);
        std::fill_n(kept->GetPixels(), k.w * k.h, 0x9abcdef0u);
    }
    CCanvasObject::SetPixelsDrawn(true);
    // Drawn again, a resize scales the pixels into a block of its own.
    const uint32_t* was = kept->GetPixels();
    kept->ResizeSurface(20, 15);
    EXPECT_NE(kept->GetPixels(), was);
    EXPECT_EQ(Px(*kept, 19, 14), 0x9abcdef0u);
}

// Without pixels, text is laid out as when drawn (the renderer's extents, a fitted caption's style, the lines that
// fit) but no glyph is rendered and no pixel written.
TEST_F(CanvasObjectTest, TextWithoutPixelsIsLaidOutAsDrawnAndWritesNothing)
{
    struct Layout {
        int widest, bottom, measured;
        TextStyle style;
        bool written;
        std::string glyphs;
    };
    const auto draw = [this](bool pixels, const char* text, int how) {
        auto c = Make(60, 40, 0x808080);
        c->SetFont(10, 400, "");
        const std::vector<uint32_t> before(c->GetPixels(), c->GetPixels() + 60 * 40);
        drawn.clear();
        CCanvasObject::SetPixelsDrawn(pixels);
        if (how == 0) c->DrawText(3, 2, text);
        if (how == 1) c->DrawTextLines(text, 0);
        if (how == 2) c->FitText(text, 0, 2, 2);
        CCanvasObject::SetPixelsDrawn(true);
        Layout out{renderer.GetWidestX(), renderer.GetTextBottom(), c->MeasureText(text, 60), {},
                   !std::equal(before.begin(), before.end(), c->GetPixels()), drawn};
        c->GetTextStyle(&out.style);
        return out;
    };
    const struct {
        const char* text;
        int how; // 0 DrawText, 1 DrawTextLines, 2 FitText
    } cases[] = {
        {"abc", 0},
        {"abcdefghijklmnop qrstuvwxyz\nABC", 0},
        {"<size=16>\xB0\xA1\xB0\xA2<color=255>x\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7", 0},
        {"\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7\xB0\xA8\xB0\xA9\xB0\xAA\xB0\xAB\xB0\xAC", 1},
        {"a caption far too long for the box it is fitted into", 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        const Layout on = draw(true, k.text, k.how);
        const Layout off = draw(false, k.text, k.how);
        EXPECT_EQ(off.widest, on.widest);
        EXPECT_EQ(off.bottom, on.bottom);
        EXPECT_EQ(off.measured, on.measured);
        EXPECT_EQ(std::memcmp(&off.style, &on.style, sizeof(TextStyle)), 0);
        EXPECT_FALSE(on.glyphs.empty());
        EXPECT_EQ(off.glyphs, "");
        EXPECT_TRUE(on.written);
        EXPECT_FALSE(off.written);
    }
}

// Without pixels, a block is zeroed only beyond what is known to be zero still: what was zeroed and not written
// since (through the pixels a caller took, or while pixels were drawn). Every surface reads as a fresh one,
// through steps that each leave other bytes of the block written or known zero.
TEST_F(CanvasObjectTest, SurfacesWithoutPixelsZeroWhatWasWrittenSinceTheyWereZeroed)
{
    // Read pixel by pixel: taking the pixels would make the canvas forget what it knows.
    const auto zero = [](CCanvasObject& c) {
        for (int y = 0; y < c.GetSurfaceHeight(); ++y)
            for (int x = 0; x < c.GetSurfaceWidth(); ++x)
                if (c.GetPixel(x, y) != 0 || c.GetPixelAlpha(x, y) != 0) return false;
        return true;
    };
    const auto dirty = [](CCanvasObject& c) {
        std::fill_n(c.GetPixels(), static_cast<size_t>(c.GetSurfaceWidth()) * c.GetSurfaceHeight(), 0xFFFFFFFFu);
    };
    CCanvasObject::SetPixelsDrawn(false);
    SpareSurfaces::Clear();
    auto first = Make(64, 48);
    dirty(*first);
    first.reset();
    auto c = Make(8, 8); // the dirty block, its first 256 bytes zeroed
    const struct {
        const char* step;
        void (*before)(CCanvasObject&);
        int w, h;
    } steps[] = {
        {"grown past what was zeroed", nullptr, 40, 30},
        {"shrunk", nullptr, 8, 8},
        {"grown past the largest size yet", nullptr, 63, 48},
        {"after a filled rectangle drawn while pixels were", [](CCanvasObject& k) {
             CCanvasObject::SetPixelsDrawn(true);
             k.SetColor(0x123456, 1.0);
             k.DrawRect(0, 0, 30, 30, TRUE);
             CCanvasObject::SetPixelsDrawn(false);
         }, 20, 20},
        {"grown after that", nullptr, 63, 48},
        {"after its pixels were taken and written", [](CCanvasObject& k) {
             std::fill_n(k.GetPixels(), 10, 0xFFFFFFFFu);
         }, 10, 10},
        {"grown after that", nullptr, 60, 40},
    };
    for (const auto& k : steps) {
        SCOPED_TRACE(k.step);
        if (k.before) k.before(*c);
        c->ResizeSurface(k.w, k.h);
        EXPECT_EQ(c->GetSurfaceWidth(), k.w);
        EXPECT_TRUE(zero(*c));
    }
    // Blocks given up known zero, or written, serve a surface as fresh ones.
    c.reset();
    auto clean = Make(50, 50);
    clean.reset();
    for (bool write : {false, true}) {
        SCOPED_TRACE(write);
        auto taken = Make(30, 30);
        EXPECT_TRUE(zero(*taken));
        taken->ResizeSurface(50, 50);
        EXPECT_TRUE(zero(*taken));
        if (write) dirty(*taken);
        taken.reset();
        auto next = Make(45, 45);
        EXPECT_TRUE(zero(*next));
        next->ResizeSurface(64, 48);
        EXPECT_TRUE(zero(*next));
    }
    CCanvasObject::SetPixelsDrawn(true);
    SpareSurfaces::Clear();
}

// Without pixels, the block of a canvas that goes or takes another size serves the next surface it holds. Such a
// surface is as a fresh one (its record, its state and every pixel zero, whatever the block held), and the address
// checker holds the block poisoned while it is spare and beyond the surface while it serves one.
TEST_F(CanvasObjectTest, SurfacesWithoutPixelsFromSpareBlocksAreAsFreshOnes)
{
    struct Surface {
        std::vector<int64_t> fields;
        std::vector<uint32_t> pixels;
        bool operator==(const Surface&) const = default;
    };
    const auto look = [](CCanvasObject& c) {
        ImageRefState s;
        c.GetImageState(&s);
        const ImageRecord& r = *c.GetRecord();
        const size_t n = static_cast<size_t>(c.GetSurfaceWidth()) * c.GetSurfaceHeight();
        return Surface{{c.GetSurfaceWidth(), c.GetSurfaceHeight(), r.imageId, r.width, r.height, r.pixelBytes,
                        r.colorKey, r.frameCount, r.flags, r.framesPerRow, r.palette != nullptr, s.imageId,
                        s.record == &r, s.srcX, s.srcY, s.width, s.height, s.frame, s.matteColor},
                       std::vector<uint32_t>(c.GetPixels(), c.GetPixels() + n)};
    };
    const auto dirty = [](CCanvasObject& c) {
        std::fill_n(c.GetPixels(), static_cast<size_t>(c.GetSurfaceWidth()) * c.GetSurfaceHeight(), 0xFFFFFFFFu);
    };
    const auto poisonedFrom = [](const CCanvasObject& c, size_t bytes) {
        (void)c;
        (void)bytes;
#if defined(__SANITIZE_ADDRESS__)
        const auto* block = reinterpret_cast<const uint8_t*>(const_cast<CCanvasObject&>(c).GetPixels());
        EXPECT_FALSE(__asan_address_is_poisoned(block + bytes - 1));
        EXPECT_TRUE(__asan_address_is_poisoned(block + bytes));
#endif
    };
    const struct {
        int w, h;
        bool fits; // in the 64 x 48 block
    } sizes[] = {{40, 30, true}, {8, 8, true}, {63, 48, true}, {20, 60, true}, {1, 1, true}, {100, 100, false}};

    CCanvasObject::SetPixelsDrawn(false);
    SpareSurfaces::Clear();
    std::vector<std::unique_ptr<CCanvasObject>> fresh;
    for (const auto& k : sizes)
        fresh.push_back(Make(k.w, k.h));
    ASSERT_EQ(SpareSurfaces::Count(), 0u);

    auto first = Make(64, 48);
    const uint32_t* block = first->GetPixels();
    dirty(*first);
    first.reset();
    EXPECT_EQ(SpareSurfaces::Count(), 1u);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(block));
#endif
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(testing::Message() << "made " << sizes[i].w << "x" << sizes[i].h);
        auto c = Make(sizes[i].w, sizes[i].h);
        EXPECT_EQ(c->GetPixels() == block, sizes[i].fits);
        EXPECT_EQ(look(*c), look(*fresh[i]));
        if (sizes[i].fits) poisonedFrom(*c, static_cast<size_t>(sizes[i].w) * sizes[i].h * 4);
        dirty(*c);
    }
    EXPECT_EQ(SpareSurfaces::Count(), 2u);

    // Resized: in its own block while the surface fits in it, else in a spare one or a fresh one.
    auto resized = Make(64, 48);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(testing::Message() << "resized to " << sizes[i].w << "x" << sizes[i].h);
        dirty(*resized);
        resized->ResizeSurface(sizes[i].w, sizes[i].h);
        EXPECT_EQ(look(*resized), look(*fresh[i]));
        poisonedFrom(*resized, static_cast<size_t>(sizes[i].w) * sizes[i].h * 4);
    }

    // Where pixels are drawn, surfaces take no spare block and give none.
    CCanvasObject::SetPixelsDrawn(true);
    const size_t spares = SpareSurfaces::Count();
    auto drawn = Make(8, 8);
    drawn.reset();
    EXPECT_EQ(SpareSurfaces::Count(), spares);

    // A few blocks at most are kept.
    CCanvasObject::SetPixelsDrawn(false);
    std::vector<std::unique_ptr<CCanvasObject>> many;
    for (size_t i = 0; i < SpareSurfaces::MAX_SPARES + 3; ++i)
        many.push_back(Make(10, 10 + static_cast<int>(i)));
    many.clear();
    EXPECT_EQ(SpareSurfaces::Count(), SpareSurfaces::MAX_SPARES);
    fresh.clear();
    resized.reset();
    CCanvasObject::SetPixelsDrawn(true);
    SpareSurfaces::Clear();
    EXPECT_EQ(SpareSurfaces::Count(), 0u);
}
