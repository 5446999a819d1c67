/*
 * Checks glyphs drawn from the installed fonts: which file a face name resolves to, and how much
 * ink a character leaves in its cell. The tests share one glyph source. A character is drawn into
 * a zeroed coverage cell, the coverage is summed, and the sum is compared with the same character
 * drawn with spare room below, so ink lost at the cell's edge shows as a shortfall. The last test
 * sends a whole line through TextRenderer and sums the pixels' alpha instead. Cell widths follow
 * from the byte count, so the Chinese literals must be encoded as two bytes per character.
 */
#include "engine/text/FontGlyphSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/TextRenderer.h"

namespace {

std::unique_ptr<FontGlyphSource>& Source()
{
    // Created on the first call and kept for the whole run, so a null result is kept as well and
    // is not retried.
    static std::unique_ptr<FontGlyphSource> source = FontGlyphSource::Create();
    return source;
}

struct CellInk {
    int total = 0;     // sum of coverage
    int firstRow = -1; // rows holding ink
    int lastRow = -1;
    int topRowMax = 0; // strongest coverage in the cell's first and last rows
    int bottomRowMax = 0;
};

// The width must be the one the cell was rendered with, as rows are found by y * width. A blank
// cell keeps both rows at -1.
CellInk Ink(const std::vector<uint8_t>& cell, int width, int height)
{
    CellInk ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = cell[static_cast<size_t>(y) * width + x];
            if (!v) continue;
            ink.total += v;
            if (ink.firstRow < 0) ink.firstRow = y;
            ink.lastRow = y;
            if (y == 0) ink.topRowMax = std::max(ink.topRowMax, v);
            if (y == height - 1) ink.bottomRowMax = std::max(ink.bottomRowMax, v);
        }
    return ink;
}

std::vector<uint8_t> Render(const char* face, int size, int weight, int italic, int underline, const char* ch)
{
    const int length = static_cast<int>(std::strlen(ch));
    // A single byte gets half the size, rounded up: size 15 gives 8, and size 1 gives 1 rather
    // than an empty cell.
    const int width = length == 2 ? size : (size + 1) / 2;
    std::vector<uint8_t> cell(static_cast<size_t>(width) * size, 0);
    GlyphFont font{face, size, weight, italic, underline};
    Source()->RenderGlyph(font, ch, length, cell.data(), width, size);
    return cell;
}

// The same glyph in a cell with room below it: the em box sits in the same place, so nothing is cut there.
int UncutInk(const char* face, int size, int weight, const char* ch)
{
    const int length = static_cast<int>(std::strlen(ch));
    const int width = length == 2 ? size : (size + 1) / 2;
    const int height = size * 2;
    std::vector<uint8_t> cell(static_cast<size_t>(width) * height, 0);
    GlyphFont font{face, size, weight, 0, 0};
    Source()->RenderGlyph(font, ch, length, cell.data(), width, height);
    return Ink(cell, width, height).total;
}

TEST(FontGlyphSourceTest, GameFacesMapToInstalledChineseFaces)
{
    ASSERT_TRUE(Source()) << "no Chinese face found through fontconfig";
    const std::string song = Source()->FontFileFor("宋体", 400);
    const std::string hei = Source()->FontFileFor("黑体", 400);
    // Without these two checks, a lookup that found no file for any face would still pass the
    // equalities below.
    EXPECT_FALSE(song.empty());
    EXPECT_FALSE(hei.empty());
    EXPECT_EQ(Source()->FontFileFor("幼圆", 400), hei);
    EXPECT_EQ(Source()->FontFileFor("", 400), song);
    EXPECT_EQ(Source()->FontFileFor("NoSuchFaceAnywhere", 400), song);
    // With the Noto faces installed the Song face is the serif one and the Hei face the sans one.
    if (song.find("NotoSerifCJK") != std::string::npos) {
        EXPECT_NE(hei.find("Sans"), std::string::npos) << hei;
    }
}

TEST(FontGlyphSourceTest, GlyphsFitTheirCellWholeAtEverySize)
{
    ASSERT_TRUE(Source());
    const char* chars[] = {"国", "中", "【", "）", "，", "g", "W", "y", "Q", "m"};
    for (const char* face : {"宋体", "黑体"})
        for (int size : {1, 5, 12, 15, 24, 48, 299}) {
            for (const char* c : chars) {
                const int width = std::strlen(c) == 2 ? size : (size + 1) / 2;
                const CellInk ink = Ink(Render(face, size, 400, 0, 0, c), width, size);
                if (size < 12) continue; // only that nothing breaks
                EXPECT_GT(ink.total, 0) << face << " " << size << " " << c;
                const int whole = UncutInk(face, size, 400, c);
                // Allows 2 percent plus one fully covered pixel: a whole of 10000 may differ by
                // 200 + 255 = 455. The fixed part keeps sparse glyphs such as the comma from
                // failing on rounding.
                EXPECT_NEAR(ink.total, whole, whole / 50 + 255) << face << " " << size << " " << c;
            }
            // A bar taller than the em is scaled into the cell rather than cut.
            if (size < 12) continue;
            const CellInk bar = Ink(Render(face, size, 400, 0, 0, "|"), (size + 1) / 2, size);
            // Ink must reach both the first and the last row: at size 24, 23 - 0 = 23. A blank
            // cell gives -1 - -1 = 0 and fails.
            EXPECT_EQ(bar.lastRow - bar.firstRow, size - 1) << face << " " << size;
        }
}

TEST(FontGlyphSourceTest, BoldItalicAndUnderline)
{
    ASSERT_TRUE(Source());
    for (const char* face : {"宋体", "黑体", "幼圆"}) {
        const int regular = Ink(Render(face, 24, 400, 0, 0, "国"), 24, 24).total;
        const int bold = Ink(Render(face, 24, 700, 0, 0, "国"), 24, 24).total;
        EXPECT_GT(bold, regular * 11 / 10) << face;
        EXPECT_NE(Render(face, 24, 400, 1, 0, "H"), Render(face, 24, 400, 0, 0, "H")) << face;
        // An underlined space is a bar across the cell near the bottom, inside it.
        const std::vector<uint8_t> space = Render(face, 24, 400, 0, 1, " ");
        const CellInk bar = Ink(space, 12, 24);
        EXPECT_GE(bar.firstRow, 18) << face;
        EXPECT_LE(bar.lastRow, 23) << face;
        // Solid rows 12 pixels wide add up to multiples of 3060. A blank cell would pass this too,
        // but its firstRow of -1 fails the check above.
        EXPECT_EQ(bar.total % (255 * 12), 0) << face;
        EXPECT_EQ(Ink(Render(face, 24, 400, 0, 0, " "), 12, 24).total, 0) << face;
    }
}

TEST(FontGlyphSourceTest, ControlBytesAndBrokenCharactersDrawNothing)
{
    ASSERT_TRUE(Source());
    // In GBK 0x7F is not a valid trail byte and 0xFF is not a lead byte, so both pairs are broken,
    // yet they still get a full-width cell.
    for (const char* c : {"\r", "\t", "\x7f", "\x81\x7f", "\xff\xff"})
        EXPECT_EQ(Ink(Render("宋体", 16, 400, 0, 0, c), std::strlen(c) == 2 ? 16 : 8, 16).total, 0);
    // A GBK extension character, outside GB2312.
    EXPECT_GT(Ink(Render("宋体", 16, 400, 0, 0, "\x81\x40"), 16, 16).total, 0);
}

TEST(FontGlyphSourceTest, AChineseLineIsDrawnVisibleAndUncut)
{
    // 17 characters of 20 pixels take 340 of the 400 columns, so the line never wraps.
    const char* line = "牌局开始，请出牌！宋体黑体测试国画";
    TextRenderer renderer;
    renderer.Init();
    for (const char* face : {"宋体", "黑体"}) {
        // Zeroed pitch and margins make each advance exactly 20 pixels, which the column count
        // below relies on.
        TextStyle style{};
        std::strcpy(style.face, face);
        style.size = 20;
        style.weight = 400;
        style.color = RGB(255, 255, 255);
        style.wrap = 1;
        style.alpha = 255;
        const int width = 400, height = 40, top = 10;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
        // The renderer keeps the style between calls, so setting it and drawing with it share one
        // lock.
        renderer.Lock();
        renderer.SetStyle(&style);
        renderer.DrawText(pixels.data(), width, height, 0, top, line, 0);
        renderer.Unlock();
        // No ink outside the line's box.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (y < top || y >= top + 20) {
                    ASSERT_EQ(pixels[static_cast<size_t>(y) * width + x] >> 24, 0u) << y;
                }
        // Each character shows in its cell with all the ink it has when nothing can cut it.
        int column = 0;
        for (const char* p = line; *p; p += 2, column += 20) {
            // Copied out to get a terminated string, since UncutInk takes the length with strlen.
            const std::string ch(p, 2);
            int total = 0;
            for (int y = top; y < top + 20; ++y)
                for (int x = column; x < column + 20; ++x)
                    total += pixels[static_cast<size_t>(y) * width + x] >> 24;
            const int whole = UncutInk(face, 20, 400, ch.c_str());
            // Needed beside the next check, which two blank drawings would pass.
            EXPECT_GT(total, 5 * 255) << face << " " << column;
            EXPECT_NEAR(total, whole, whole / 50 + 255) << face << " " << column;
        }
    }
}

} // namespace
