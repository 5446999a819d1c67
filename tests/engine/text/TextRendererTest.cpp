#include "engine/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/GlyphSource.h"
#include "platform/base/CodePage.h"

namespace {

// Paints every cell solid (or, ramped, with coverage that varies over the cell and with the character, so blends
// and misplaced cells show) and records what it was asked for, so layout is checked without fonts.
struct DrawnGlyph {
    std::string character;
    int size;
    int weight;
    int italic;
    int underline;
    int cellWidth;
    std::string face;
};

class BoxGlyphSource : public GlyphSource {
public:
    explicit BoxGlyphSource(std::vector<DrawnGlyph>* log, bool ramped = false) : m_pLog(log), m_bRamped(ramped) {}
    void RenderGlyph(const GlyphFont& font, const char* character, int length, uint8_t* cell, int cellWidth,
                     int cellHeight) override
    {
        m_pLog->push_back({std::string(character, static_cast<size_t>(length)), font.size, font.weight, font.italic,
                           font.underline, cellWidth, font.face});
        if (!m_bRamped) {
            std::memset(cell, 255, static_cast<size_t>(cellWidth) * cellHeight);
            return;
        }
        const unsigned seed =
            static_cast<uint8_t>(character[0]) + (length == 2 ? static_cast<uint8_t>(character[1]) : 0u);
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                cell[y * cellWidth + x] = static_cast<uint8_t>((x * 37 + y * 91 + seed * 13) % 7 * 51 % 256);
    }

private:
    std::vector<DrawnGlyph>* m_pLog;
    bool m_bRamped;
};

class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_renderer.SetGlyphSource(std::make_unique<BoxGlyphSource>(&m_glyphs));
        m_renderer.Init();
        TextStyle style = BaseStyle(12);
        m_renderer.SetStyle(&style);
    }

    static TextStyle BaseStyle(int size)
    {
        TextStyle style{};
        style.size = size;
        style.weight = 400;
        style.wrap = 1;
        style.alpha = 255;
        return style;
    }

    std::string DrawnText() const
    {
        std::string text;
        for (const DrawnGlyph& g : m_glyphs)
            text += g.character;
        return text;
    }

    // Rows [first, last] holding ink in the column, or {-1, -1}.
    std::pair<int, int> InkRows(const std::vector<uint32_t>& pixels, int width, int column) const
    {
        int first = -1, last = -1;
        for (int y = 0; y < static_cast<int>(pixels.size()) / width; ++y) {
            if (pixels[static_cast<size_t>(y) * width + column] >> 24) {
                if (first < 0) first = y;
                last = y;
            }
        }
        return {first, last};
    }

    std::vector<DrawnGlyph> m_glyphs;
    TextRenderer m_renderer;
};

TEST_F(TextRendererTest, AdvancesAreOneSizeForDoubleByteAndHalfForSingleByte)
{
    std::vector<uint32_t> pixels(60 * 20, 0);
    m_renderer.DrawText(pixels.data(), 60, 20, 0, 0, "a中b", 0);
    ASSERT_EQ(m_glyphs.size(), 3u);
    EXPECT_EQ(m_glyphs[0].cellWidth, 6);
    EXPECT_EQ(m_glyphs[1].cellWidth, 12);
    EXPECT_EQ(m_glyphs[2].cellWidth, 6);
    EXPECT_EQ(m_renderer.GetWidestX(), 24);
    EXPECT_NE(pixels[0], 0u);
    EXPECT_NE(pixels[23], 0u);
    EXPECT_EQ(pixels[24], 0u);
}

TEST_F(TextRendererTest, MixedSizesShareTheBottomLine)
{
    std::vector<uint32_t> pixels(40 * 30, 0);
    m_renderer.DrawText(pixels.data(), 40, 30, 0, 0, "a<size=24>b", 0);
    EXPECT_EQ(m_renderer.GetTextBottom(), 24);
    EXPECT_EQ(InkRows(pixels, 40, 0), std::make_pair(12, 23)); // 'a', 12 high
    EXPECT_EQ(InkRows(pixels, 40, 6), std::make_pair(0, 23));  // 'b', 24 high
    EXPECT_EQ(m_renderer.Measure(40, "a<size=24>b"), 24);
}

TEST_F(TextRendererTest, MeasureCountsAnEmptyLineAsOnePixelAndTheRowSpacing)
{
    EXPECT_EQ(m_renderer.Measure(100, "a\n\nb"), 12 + 1 + 12);
    TextStyle style = BaseStyle(12);
    style.rowspace = 3;
    m_renderer.SetStyle(&style);
    EXPECT_EQ(m_renderer.Measure(100, "a\n\nb"), 12 + 3 + 1 + 3 + 12);
    EXPECT_TRUE(m_glyphs.empty()); // measuring draws nothing
}

TEST_F(TextRendererTest, WrapsAtTheRightMarginWithPitchBetweenCharacters)
{
    struct Case {
        int width;
        int pitch;
        int rightMargin;
        int height; // of "中中中中" at size 10
    } cases[] = {
        {30, 0, 0, 20}, // three on the first line, one on the second
        {40, 0, 0, 10}, // exactly four fit
        {30, 1, 0, 20}, // pitch 1 counts twice for a double-byte character: 0, 12, 24 -> two per line
        {30, 0, 5, 20}, // wrap edge at 25: two per line
        {20, 0, 0, 20}, // two per line
        {10, 0, 0, 40}, // one per line
    };
    for (const Case& c : cases) {
        TextStyle style = BaseStyle(10);
        style.pitch = c.pitch;
        style.rightMargin = c.rightMargin;
        m_renderer.SetStyle(&style);
        EXPECT_EQ(m_renderer.Measure(c.width, "中中中中"), c.height) << c.width << " " << c.pitch;
    }

    // The first character of a line gets no pitch.
    TextStyle style = BaseStyle(10);
    style.pitch = 2;
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(40 * 10, 0);
    m_renderer.DrawText(pixels.data(), 40, 10, 0, 0, "ab", 0);
    EXPECT_NE(pixels[0], 0u);
    EXPECT_EQ(pixels[5], 0u); // the gap of the pitch
    EXPECT_NE(pixels[7], 0u);
}

TEST_F(TextRendererTest, StopsBeforeALineThatDoesNotFitTheHeight)
{
    TextStyle style = BaseStyle(10);
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(20 * 15, 0);
    m_renderer.DrawText(pixels.data(), 20, 15, 0, 0, "中中中中中中", 0);
    EXPECT_EQ(DrawnText(), "中中");
    TextStyle now{};
    m_renderer.GetStyle(&now);
    EXPECT_EQ(now.size, 10);
}

TEST_F(TextRendererTest, WrapOffEndsTheCallAtTheFirstOverflow)
{
    TextStyle style = BaseStyle(10);
    style.wrap = 0;
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(30 * 40, 0);
    m_renderer.DrawText(pixels.data(), 30, 40, 0, 0, "a\n中中中中", 0);
    EXPECT_EQ(DrawnText(), "a"); // the second line overflowed while it was being measured
}

TEST_F(TextRendererTest, ACharacterWiderThanTheLineEndsTheLayout)
{
    struct Case {
        int width;
        int rightMargin;
        int pitch;
        const char* text;
    } cases[] = {
        {12, 5, 0, "中"},       // fits the width but not the wrap edge
        {12, 5, 0, "a\n中\nb"}, // on a later line
        {100, 0, 200, "中中"},  // a pitch wider than the line
        {5, 0, 0, "中"},        // wider than the whole target
        {-10, 0, 0, "ab"},
    };
    for (const Case& c : cases) {
        TextStyle style = BaseStyle(10);
        style.rightMargin = c.rightMargin;
        style.pitch = c.pitch;
        m_renderer.SetStyle(&style);
        EXPECT_LT(m_renderer.Measure(c.width, c.text), 1000) << c.text;
        std::vector<uint32_t> pixels(64 * 64, 0);
        m_renderer.DrawText(pixels.data(), std::max(c.width, 1), 64, 0, 0, c.text, 0);
    }

    // A tag moves the start of the measured line past room for its first character, and lines move up.
    TextStyle style = BaseStyle(10);
    style.rowspace = -30;
    m_renderer.SetStyle(&style);
    m_glyphs.clear();
    std::vector<uint32_t> pixels(38 * 64, 0);
    m_renderer.DrawText(pixels.data(), 38, 64, 0, 0, "中<leftmargin=50>", 0);
    EXPECT_TRUE(m_glyphs.empty());
}

TEST_F(TextRendererTest, BoldAndItalicAndUnderlineTags)
{
    std::vector<uint32_t> pixels(200 * 20, 0);
    m_renderer.DrawText(pixels.data(), 200, 20, 0, 0, "<bold>a</bold>b<BOLD=600>c<italic>d</italic>e<underline>f", 0);
    ASSERT_EQ(m_glyphs.size(), 6u);
    EXPECT_EQ(m_glyphs[0].weight, 700);
    EXPECT_EQ(m_glyphs[1].weight, 400); // back to the weight the call started with
    EXPECT_EQ(m_glyphs[2].weight, 600);
    EXPECT_EQ(m_glyphs[3].italic, 1);
    EXPECT_EQ(m_glyphs[4].italic, 0);
    EXPECT_EQ(m_glyphs[5].underline, 1);
}

TEST_F(TextRendererTest, ColourTagsRememberOneLevel)
{
    TextStyle style = BaseStyle(10);
    style.color = RGB(0, 255, 0);
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(40 * 10, 0);
    m_renderer.DrawText(pixels.data(), 40, 10, 0, 0, "<color=255>r</color>g<rgb=0,0,255>b", 0);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);  // COLORREF 255 is pure red
    EXPECT_EQ(pixels[5], 0xFF00FF00u);  // back to the colour the call started with
    EXPECT_EQ(pixels[10], 0xFF0000FFu); // rgb: red, green, blue
}

TEST_F(TextRendererTest, TagsThatAreNotTagsAreDrawnAsText)
{
    struct Case {
        const char* text;
        const char* drawn;
    } cases[] = {
        {"<rgb=1,2>x", "<rgb=1,2>x"}, // two pieces
        {"<q>x", "<q>x"},             // unknown key
        {"<color:255>x", "<color:255>x"},
        {"<>x", "<>x"},
        {"<size=12", "<size=12"}, // no closing bracket
        {"<//:a note>x", "x"},
        {"<script:run()>x", "x"},
        {"<size=12;q=1>x", "x"}, // an earlier pair was applied
        {"<COLOR=255;Size=12>x", "x"},
        {"a b", "ab"}, // a space is not drawn without underline
        {"<underline>a b", "a b"},
    };
    for (const Case& c : cases) {
        m_glyphs.clear();
        TextStyle style = BaseStyle(10);
        m_renderer.SetStyle(&style);
        std::vector<uint32_t> pixels(300 * 10, 0);
        m_renderer.DrawText(pixels.data(), 300, 10, 0, 0, c.text, 0);
        EXPECT_EQ(DrawnText(), c.drawn) << c.text;
    }
}

TEST_F(TextRendererTest, CoverageBlendsWithTheStyleAlphaAndTheTarget)
{
    TextStyle style = BaseStyle(4);
    style.color = RGB(200, 100, 0);
    style.alpha = 128;
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(4 * 4, 0);
    pixels[1] = 0xFF0000FFu; // opaque blue
    m_renderer.DrawText(pixels.data(), 4, 4, 0, 0, "a", 0);
    const uint32_t v = 255 * 128 >> 8; // 127
    // Onto a transparent pixel: the colour with the coverage as alpha.
    EXPECT_EQ(pixels[0], (v << 24) | (200u << 16) | (100u << 8) | 0u);
    // Onto an opaque one: a blend, alpha the larger.
    const uint32_t b = (0 * v + 0xFF * (255 - v)) >> 8, g = (100 * v) >> 8, r = (200 * v) >> 8;
    EXPECT_EQ(pixels[1], (0xFFu << 24) | (r << 16) | (g << 8) | b);
}

TEST_F(TextRendererTest, SizesOfThreeHundredOrMoreDrawNothing)
{
    TextStyle style = BaseStyle(300);
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(10 * 10, 0);
    m_renderer.DrawText(pixels.data(), 10, 10, 0, 0, "中", 0);
    EXPECT_TRUE(m_glyphs.empty());
    EXPECT_EQ(m_renderer.SelectFont(400, 400, "", 0, 0), 150); // clamped to 300
    TextStyle now{};
    m_renderer.GetStyle(&now);
    EXPECT_EQ(now.size, 300);
}

TEST_F(TextRendererTest, SelectFontChangesOnlyOnADifference)
{
    EXPECT_EQ(m_renderer.SelectFont(12, 400, "", 0, 0), 0);
    EXPECT_EQ(m_renderer.SelectFont(13, 400, "", 0, 0), 7);
    EXPECT_EQ(m_renderer.SelectFont(13, 400, "宋体", 0, 0), 7);
    // A long face name is cut at 31 bytes on a character boundary.
    const std::string longFace = std::string("x") + "宋体宋体宋体宋体宋体宋体宋体宋体";
    m_renderer.SelectFont(13, 400, longFace.c_str(), 0, 0);
    TextStyle now{};
    m_renderer.GetStyle(&now);
    EXPECT_EQ(std::string(now.face), longFace.substr(0, 31));
}

// The renderer keeps the last faces it fitted. Faces set in turns, again, as prefixes and past the field's length
// must leave the style as a fresh renderer given the same call leaves it, byte for byte.
TEST_F(TextRendererTest, FacesSetInTurnsFitAsInAFreshRenderer)
{
    const std::string x31(31, 'x');
    const std::vector<std::string> faces = {
        "宋体", "宋体", "黑体", "宋体", "", "", "宋", "宋体", "Arial", x31, x31 + "y", x31, x31 + "yz", x31 + "y",
        x31.substr(0, 30) + "\xCB", "宋\xCB", "宋\xCB", std::string("x") + "宋体宋体宋体宋体宋体宋体宋体宋体", "宋体",
        std::string("x") + "宋体宋体宋体宋体宋体宋体宋体宋体", x31.substr(0, 30), "黑体", "宋体", "黑体", "宋体", "Arial",
        "黑体", "宋体", "Arial", "宋", "宋体", "宋",
    };
    // Each face through SetStyle (its field full of other bytes past the name) and through SelectFont.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        for (size_t i = 0; i < faces.size(); ++i) {
            SCOPED_TRACE(i);
            TextStyle style = BaseStyle(12 + static_cast<int>(i % 3));
            std::memset(style.face, 0x7E, sizeof(style.face));
            std::memcpy(style.face, faces[i].c_str(), std::min(faces[i].size() + 1, sizeof(style.face)));
            std::vector<DrawnGlyph> freshGlyphs;
            TextRenderer fresh;
            fresh.SetGlyphSource(std::make_unique<BoxGlyphSource>(&freshGlyphs));
            fresh.Init();
            TextStyle before{};
            m_renderer.GetStyle(&before);
            int answer = 0;
            if (way == 0) {
                m_renderer.SetStyle(&style);
                fresh.SetStyle(&style);
            } else {
                // Through a face longer than the field too, as a tag gives it.
                answer = m_renderer.SelectFont(style.size, 400, faces[i].c_str(), 0, 0);
                fresh.SetStyle(&before);
                fresh.SelectFont(style.size, 400, faces[i].c_str(), 0, 0);
            }
            TextStyle kept{}, whole{};
            m_renderer.GetStyle(&kept);
            fresh.GetStyle(&whole);
            EXPECT_EQ(std::memcmp(&kept, &whole, sizeof(kept)), 0);
            char fitted[sizeof(style.face)];
            CopyGbkField(fitted, faces[i].c_str());
            EXPECT_STREQ(kept.face, fitted);
            if (way == 1) {
                const bool same = before.size == style.size && std::strcmp(before.face, fitted) == 0;
                EXPECT_EQ(answer, same ? 0 : (style.size + 1) / 2);
            }
        }
    }
}

// A style is copied field by field: every byte of random styles, the face's bytes past its name too, lands as a
// block copy puts it. And a style set comes back as given but for its face, whose fitted name (with its end) lies
// over the given bytes, the rest of the field as given: the block copies' answer, made here with memcpy.
TEST_F(TextRendererTest, StylesCopyAndSetAsBlockCopiesDo)
{
    const std::string x31(31, 'x');
    const std::vector<std::string> faces = {"宋体", "", "Arial", x31, x31 + "y", "宋\xCB", "黑体", "宋体"};
    uint32_t seed = 2024;
    const auto randomStyle = [&seed] {
        TextStyle style;
        auto* bytes = reinterpret_cast<uint8_t*>(&style);
        for (size_t i = 0; i < sizeof(style); ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = static_cast<uint8_t>(seed >> 16);
        }
        return style;
    };
    for (size_t i = 0; i < faces.size() * 4; ++i) {
        SCOPED_TRACE(i);
        const TextStyle from = randomStyle();
        TextStyle to = randomStyle();
        CopyStyle(to, from);
        EXPECT_EQ(std::memcmp(&to, &from, sizeof(to)), 0);

        const std::string& face = faces[i % faces.size()];
        TextStyle style = randomStyle();
        std::memcpy(style.face, face.c_str(), std::min(face.size() + 1, sizeof(style.face)));
        TextStyle expected;
        std::memcpy(&expected, &style, sizeof(expected));
        expected.face[sizeof(expected.face) - 1] = '\0';
        char fitted[sizeof(style.face)];
        CopyGbkField(fitted, expected.face);
        std::memcpy(expected.face, fitted, ::strnlen(fitted, sizeof(fitted) - 1) + 1);
        m_renderer.SetStyle(&style);
        TextStyle now;
        m_renderer.GetStyle(&now);
        EXPECT_EQ(std::memcmp(&now, &expected, sizeof(now)), 0);
    }
}

TEST_F(TextRendererTest, FitTextCases)
{
    struct Case {
        int width, height;
        const char* text;
        int fixed;
        int size, pitch, rowspace, x, y;
        const char* fitted;
    } cases[] = {
        {80, 30, "确定", 0, 20, 10, 0, 10, 5, "确定"},
        {40, 100, "确定取消", 0, 12, 2, 26, 6, 25, "确定取消"},
    };
    for (const Case& c : cases) {
        char text[260];
        std::strcpy(text, c.text);
        TextStyle style = BaseStyle(12);
        POINT at = m_renderer.FitText(c.width, c.height, text, &style, 0, 0, c.fixed);
        EXPECT_EQ(style.size, c.size) << c.text;
        EXPECT_EQ(style.pitch, c.pitch) << c.text;
        EXPECT_EQ(style.rowspace, c.rowspace) << c.text;
        EXPECT_EQ(at.x, c.x) << c.text;
        EXPECT_EQ(at.y, c.y) << c.text;
        EXPECT_EQ(style.leftMargin, c.x) << c.text;
        EXPECT_STREQ(text, c.fitted);
    }
}

TEST_F(TextRendererTest, FitTextShortensWithDotsAndNeverSplitsACharacter)
{
    char text[260] = "开始新的游戏吧";
    TextStyle style = BaseStyle(12);
    m_renderer.FitText(60, 30, text, &style, 4, 4, 16);
    const std::string fitted = text;
    ASSERT_GE(fitted.size(), 2u);
    EXPECT_EQ(fitted.substr(fitted.size() - 2), "..");
    EXPECT_LE(static_cast<int>(fitted.size()) * 16 / 2, 60 - 2 * 4);
    EXPECT_EQ(fitted.size() % 2, 0u); // whole double-byte characters and two dots

    // A trail byte below 0x80 makes the tail irregular: the cut still lands between characters.
    char irregular[260] = "ab\x81\x41\x81\x41z";
    TextStyle other = BaseStyle(12);
    m_renderer.FitText(20, 30, irregular, &other, 2, 2, 12);
    const std::string cut = irregular;
    for (size_t i = 0; i + 2 < cut.size(); ++i)
        if (static_cast<unsigned char>(cut[i]) == 0x81) {
            EXPECT_NE(cut[i + 1], '.') << i;
            ++i;
        }

    // Too small a box without a fixed size shortens long texts; a text of 2 bytes or less with a fixed size
    // that cannot fit becomes empty.
    char small[260] = "ab";
    TextStyle tiny = BaseStyle(12);
    m_renderer.FitText(10, 10, small, &tiny, 2, 2, 40);
    EXPECT_STREQ(small, "");
}

TEST_F(TextRendererTest, FitTextInABoxTooSmallForItsMarginsIsEmpty)
{
    struct Case {
        int width, height, marginX, marginY, fixed;
        const char* text;
    } cases[] = {
        {10, 30, 8, 0, 0, "确定"},     // narrower than its side margins
        {100, 10, 0, 8, 0, "确定"},    // lower than its top and bottom margins
        {-5, 30, 0, 0, 0, "abcdef"},  // a negative width
        {30, -5, 0, 0, 0, "abc"},     // a negative height
        {60, 30, 0, 0, -8, "确定"},    // a negative fixed size
        {10, 30, 8, 2, 16, "确定取消"}, // a fixed size in a box narrower than its margins
    };
    for (const Case& c : cases) {
        char text[260];
        std::strcpy(text, c.text);
        TextStyle style = BaseStyle(12);
        POINT at = m_renderer.FitText(c.width, c.height, text, &style, c.marginX, c.marginY, c.fixed);
        EXPECT_STREQ(text, "") << c.text << " in " << c.width << "x" << c.height;
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, 0);
        EXPECT_EQ(style.leftMargin, 0);
        EXPECT_EQ(style.pitch, 0);
        std::vector<uint32_t> pixels(40 * 30, 0);
        m_renderer.SetStyle(&style);
        m_renderer.DrawText(pixels.data(), 40, 30, at.x, at.y, text, 0);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0; }));
    }
}

TEST_F(TextRendererTest, ExtremeStylesNeitherOverflowNorDrawOutside)
{
    TextStyle style = BaseStyle(12);
    style.leftMargin = INT32_MAX;
    style.pitch = INT32_MAX;
    style.rowspace = INT32_MAX;
    style.rightMargin = INT32_MIN;
    const char* texts[] = {"a中b\nc", "<leftmargin=0><pitch=2147483647>a中b<rowspace=2147483647>\nxy",
                           "<leftmargin=0><rightmargin=-2147483648>abc<leftmargin=2147483647>\nq",
                           "<leftmargin=-2147483648><pitch=-2147483648>ab中<rowspace=-2147483648>\ncd",
                           "<leftmargin=99999999999999>a<pitch=-99999999999999>bc"};
    for (const char* text : texts) {
        m_renderer.SetStyle(&style);
        std::vector<uint32_t> pixels(40 * 30 + 40, 0);
        m_renderer.DrawText(pixels.data(), 40, 30, 0, 0, text, 0);
        m_renderer.Measure(40, text);
        // The row past the target stays untouched.
        EXPECT_TRUE(std::all_of(pixels.begin() + 40 * 30, pixels.end(), [](uint32_t p) { return p == 0; })) << text;
    }
}

TEST_F(TextRendererTest, SpacingAndMarginTags)
{
    EXPECT_EQ(m_renderer.Measure(100, "a<break>b"), 24); // the line ends right after the tag
    EXPECT_EQ(m_renderer.Measure(100, "<rowspace=5>a\nb"), 12 + 5 + 12);
    m_renderer.Measure(100, "<pitch=3>ab");
    EXPECT_EQ(m_renderer.GetWidestX(), 6 + 3 + 6);
    // Before a double-byte character the pitch counts twice.
    m_renderer.Measure(100, "<pitch=3>a中b");
    EXPECT_EQ(m_renderer.GetWidestX(), 6 + 2 * 3 + 12 + 3 + 6);

    TextStyle style = BaseStyle(12);
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(40 * 30, 0);
    m_renderer.DrawText(pixels.data(), 40, 30, 0, 0, "<leftmargin=10>a\nb", 0);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_NE(pixels[10], 0u);           // the current line moves to the new margin
    EXPECT_NE(pixels[12 * 40 + 10], 0u); // and so does the next one
}

TEST_F(TextRendererTest, FaceTagsSelectAndRestoreTheFace)
{
    TextStyle style = BaseStyle(12);
    std::strcpy(style.face, "宋体");
    m_renderer.SetStyle(&style);
    std::vector<uint32_t> pixels(100 * 12, 0);
    m_renderer.DrawText(pixels.data(), 100, 12, 0, 0, "<fontname=\"黑体\">a</fontname>b", 0);
    ASSERT_EQ(m_glyphs.size(), 2u);
    EXPECT_EQ(m_glyphs[0].face, "黑体");
    EXPECT_EQ(m_glyphs[1].face, "宋体");
}

} // namespace

namespace {

// Random markup in random boxes: every layout ends, and no glyph is written outside the target.
TEST_F(TextRendererTest, RandomMarkupAlwaysEndsAndStaysInsideTheTarget)
{
    static const char* const PIECES[] = {
        "中",
        "a",
        " ",
        "\n",
        "<bold>",
        "</bold>",
        "<color=255>",
        "</color>",
        "<size=1>",
        "<size=40>",
        "<size=299>",
        "<size=0>",
        "<size=-5>",
        "<pitch=30>",
        "<pitch=-7>",
        "</pitch>",
        "<rowspace=-20>",
        "<rowspace=9>",
        "<leftmargin=50>",
        "<leftmargin=-50>",
        "</leftmargin>",
        "<rightmargin=60>",
        "<rightmargin=-9>",
        "<underline>",
        "<italic>",
        "<break>",
        "<rgb=1,2,3>",
        "<",
        ">",
        "<script:x>",
        "\x81",
        "\xFF\x40",
    };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (uint32_t i = 0, n = 1 + next(24); i < n; ++i)
            text += PIECES[next(sizeof(PIECES) / sizeof(PIECES[0]))];
        const int width = static_cast<int>(next(80)) - 5, height = static_cast<int>(next(60)) + 1;
        TextStyle style = BaseStyle(static_cast<int>(next(30)));
        style.wrap = static_cast<int>(next(2));
        style.pitch = static_cast<int>(next(5));
        m_renderer.SetStyle(&style);
        SCOPED_TRACE(text);
        EXPECT_LT(m_renderer.Measure(width, text.c_str()), 1000000);
        // The target is exactly width x height: a write outside it is a heap overflow.
        const int w = std::max(width, 1);
        std::unique_ptr<uint32_t[]> pixels(new uint32_t[static_cast<size_t>(w) * height]());
        m_renderer.DrawText(pixels.get(), w, height, static_cast<int>(next(20)) - 10, static_cast<int>(next(20)) - 10,
                            text.c_str(), 0);
    }
}

} // namespace

namespace {

// DrawGlyphAt against DrawText of the same character alone, over a target with ink of its own: every style a box
// may give its glyphs (sizes at and past the limits, partial alpha, spacing, margins), characters of one and two
// bytes and those that draw nothing, at places inside, across and beyond every edge.
TEST(TextRendererGlyphAt, DrawsWhatDrawTextDrawsForTheCharacterAlone)
{
    struct StyleCase {
        int size, weight, alpha, pitch, leftMargin, rightMargin, underline, italic;
    };
    const StyleCase styles[] = {
        {12, 400, 255, 0, 0, -TEXT_MAX_SIZE, 0, 0}, {13, 700, 255, 0, 0, -TEXT_MAX_SIZE, 1, 1},
        {1, 400, 128, 0, 0, 0, 0, 0},               {0, 400, 255, 0, 0, 0, 1, 0},
        {-4, 400, 255, 0, 0, 0, 0, 0},              {299, 400, 255, 0, 0, -TEXT_MAX_SIZE, 0, 0},
        {300, 400, 255, 0, 0, -TEXT_MAX_SIZE, 0, 0}, {16, 400, 300, 3, 0, 0, 0, 0},
        {16, 400, 64, -5, 0, 8, 1, 0},              {10, 400, 255, 2, 7, 0, 0, 1},
    };
    const char* const characters[] = {"a", " ", "中", "\x81", "\x81" "a", "<", "\n", "\t", "\xFF\x40", ""};
    const POINT places[] = {{0, 0}, {5, 3}, {-4, -6}, {30, 20}, {38, 28}, {-40, 0}, {0, -40}, {41, 0}, {0, 31},
                            {-400, -400}, {400, 400}};
    constexpr int W = 41, H = 31;
    std::vector<uint32_t> ground(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < ground.size(); ++i)
        ground[i] = (i % 3 == 0) ? 0u : static_cast<uint32_t>(i * 2654435761u);

    std::vector<DrawnGlyph> asText, asGlyph;
    TextRenderer byText, byGlyph;
    byText.SetGlyphSource(std::make_unique<BoxGlyphSource>(&asText, true));
    byGlyph.SetGlyphSource(std::make_unique<BoxGlyphSource>(&asGlyph, true));
    byText.Init();
    byGlyph.Init();
    for (const StyleCase& s : styles) {
        TextStyle style{};
        std::strcpy(style.face, "黑体");
        style.color = RGB(200, 40, 90);
        style.size = s.size;
        style.weight = s.weight;
        style.alpha = s.alpha;
        style.pitch = s.pitch;
        style.leftMargin = s.leftMargin;
        style.rightMargin = s.rightMargin;
        style.underline = s.underline;
        style.italic = s.italic;
        style.wrap = 0;
        byText.SetStyle(&style);
        byGlyph.SetStyle(&style);
        for (const char* character : characters) {
            for (const POINT& at : places) {
                SCOPED_TRACE(::testing::Message() << "size " << s.size << " alpha " << s.alpha << " pitch " << s.pitch
                                                  << " margins " << s.leftMargin << "," << s.rightMargin << " text \""
                                                  << character << "\" at " << at.x << "," << at.y);
                std::vector<uint32_t> expected = ground, got = ground;
                asText.clear();
                asGlyph.clear();
                byText.DrawText(expected.data(), W, H, at.x, at.y, character, 0);
                EXPECT_TRUE(byGlyph.DrawGlyphAt(got.data(), W, H, at.x, at.y, character));
                ASSERT_EQ(got, expected);
                ASSERT_EQ(asGlyph.size(), asText.size());
                for (size_t i = 0; i < asText.size(); ++i) {
                    EXPECT_EQ(asGlyph[i].character, asText[i].character);
                    EXPECT_EQ(asGlyph[i].cellWidth, asText[i].cellWidth);
                    EXPECT_EQ(asGlyph[i].size, asText[i].size);
                    EXPECT_EQ(asGlyph[i].face, asText[i].face);
                }
                TextStyle after{}, before{};
                byGlyph.GetStyle(&after);
                byText.GetStyle(&before);
                EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0);
            }
        }
    }
    // Texts of more than one character are left to DrawText, untouched.
    for (const char* text : {"ab", "中a", "a中", "\n\n", "\x81\x40\x81"}) {
        std::vector<uint32_t> got = ground;
        asGlyph.clear();
        EXPECT_FALSE(byGlyph.DrawGlyphAt(got.data(), W, H, 0, 0, text)) << text;
        EXPECT_EQ(got, ground) << text;
        EXPECT_TRUE(asGlyph.empty()) << text;
    }
}

} // namespace
