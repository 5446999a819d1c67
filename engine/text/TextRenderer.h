#pragma once
// GBK text onto the engine's 32-bit surfaces (bytes blue, green, red, alpha). One renderer per engine, shared by
// every canvas: it lays text out with fixed advances (a double-byte character is one size wide, a single byte
// half a size), wraps at the right edge, breaks at '\n', puts the glyphs of one line on a common bottom line by
// measuring each line before drawing it, and obeys its own tags in angle brackets ("<color=255;size=16>").
// Glyph coverage comes from a GlyphSource (fonts through FreeType and fontconfig unless one is installed).
//
// UI thread. Canvases hold Lock ... Unlock around each drawing call; measuring and fitting run without it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/base/Types.h"

class GlyphSource;

struct TextStyle {
    char face[32]; // GBK face name, NUL-terminated (at most 31 bytes)
    COLORREF color;
    int32_t size;    // character height in pixels
    int32_t advance; // advance of a double-byte character; equals size whenever a font is selected
    int32_t weight;  // 400 normal, 700 bold
    int32_t pitch;   // extra pixels before each character but a line's first (doubled for double-byte ones)
    int32_t rowspace;
    int32_t leftMargin;  // left edge of every line
    int32_t rightMargin; // distance of the wrap edge from the right side of the target
    int32_t wrap;        // non-zero: continue on a new line at the wrap edge; zero: stop there
    int32_t underline;
    int32_t italic;
    int32_t alpha; // 0-255, multiplied into the coverage
};
static_assert(sizeof(TextStyle) == 80);

// A style copied field by field, its face eight bytes at a time. A renderer's style is copied several times around
// every text a canvas draws (saved, set, put back); as one block each copy was a checked range call of its own in
// the sanitizers' builds, where these loads and stores are checked inline.
inline void CopyStyle(TextStyle& to, const TextStyle& from)
{
    for (size_t i = 0; i < sizeof(to.face); i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, from.face + i, sizeof(word));
        std::memcpy(to.face + i, &word, sizeof(word));
    }
    to.color = from.color;
    to.size = from.size;
    to.advance = from.advance;
    to.weight = from.weight;
    to.pitch = from.pitch;
    to.rowspace = from.rowspace;
    to.leftMargin = from.leftMargin;
    to.rightMargin = from.rightMargin;
    to.wrap = from.wrap;
    to.underline = from.underline;
    to.italic = from.italic;
    to.alpha = from.alpha;
}

// How a glyph's coverage meets the target: w x h bytes of coverage (rows coverageStride apart) in one colour
// (0x00RRGGBB) over pixels (rows destStride apart). A pixel of coverage 0 is left alone; else its alpha a is the
// coverage when full, the coverage x ga >> 8 when not; over a transparent pixel the colour goes in with alpha a,
// over any other (S a + D (255 - a)) >> 8 with the larger alpha of the two.
using CoverageBlend = void (*)(const uint8_t* coverage, size_t coverageStride, uint32_t colour, uint32_t* dest,
                               size_t destStride, int32_t w, int32_t h, uint32_t ga, bool full);
// That rule a pixel at a time: the renderer's own blend.
void BlendCoveragePerPixel(const uint8_t* coverage, size_t coverageStride, uint32_t colour, uint32_t* dest,
                           size_t destStride, int32_t w, int32_t h, uint32_t ga, bool full);

// Glyphs are at most this many pixels high; a drawing call at this size or more draws nothing.
constexpr int32_t TEXT_MAX_SIZE = 300;
constexpr COLORREF TEXT_INITIAL_COLOR = 0xFF7D327D;

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Prepares the glyph bitmap and, unless SetGlyphSource gave one, the font source. A renderer whose fonts
    // cannot be found stays callable: it lays text out and draws nothing (logged once).
    void Init();
    void Release();
    // Replaces the glyph source (tests install a synthetic one); null falls back to the fonts at the next Init.
    void SetGlyphSource(std::unique_ptr<GlyphSource> source);
    // The blend of the glyphs' coverage (the rasteriser gives one in vector rows); null is the renderer's own.
    void SetCoverageBlend(CoverageBlend blend) { m_pBlend = blend ? blend : &BlendCoveragePerPixel; }

    // Not recursive: a holder must not lock again.
    void Lock();
    void Unlock();

    void GetStyle(TextStyle* out) const;
    // Selects the style's font and colour, then takes the whole style as the current one.
    void SetStyle(const TextStyle* style);
    // Returns the half advance, or 0 when size, weight, face, italic and underline are those in force.
    int SelectFont(int size, int weight, const char* face, int italic, int underline);
    int UpdateMetrics();
    void SetColor(COLORREF color);
    void SetFontSize(int size);

    // Lays the text out from (x, y) and draws it into pixels (rows of width); null pixels: laid out only, no glyph
    // rendered, with the extents a drawing gives. The last argument is unused.
    void DrawText(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t ignored);
    // A text of one character, placed by the caller: drawn as DrawText draws it when the style does not wrap (at x,
    // or at the left margin when that lies further right; nothing when it does not fit before the wrap edge), with
    // no layout. False, and nothing drawn, for a text of more characters (DrawText lays those out). For callers
    // that place their own glyphs, holding Lock and one SetStyle over a run of them.
    bool DrawGlyphAt(uint32_t* pixels, int width, int height, int x, int y, const char* text);
    // The text's height when laid out in the width; nothing is drawn.
    int Measure(int width, const char* text);
    // Applies the tag written between '<' and '>'; 1 when the tag is consumed, 0 when it is not a tag.
    int ParseTag(const char* tag, int length);
    // Chooses size, pitch, rowspace and left margin of the style for a caption in a width x height box, shortens
    // the text in place with ".." when it cannot fit, and returns where to draw it. fixedSize 0 lets it choose.
    POINT FitText(int width, int height, char* text, TextStyle* style, int marginX, int marginY, int fixedSize);

    // Extent reached by the last DrawText or Measure.
    int GetWidestX() const { return ClampToInt(m_nWidestX); }
    int GetTextBottom() const { return ClampToInt(m_nTextBottom); }

private:
    static int ClampToInt(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int>(v)); }
    void DrawGlyph(const char* character, int length, int64_t y);
    // The glyph's coverage in the current colour over the target at (x, y), cut to the target.
    void RenderAndBlend(const char* character, int length, int advance, int64_t x, int64_t y);
    void EndLine();
    void RewindLine();
    bool ApplyTag(const char* key, const char* value);
    int ReadKey(const char* buffer, int length, int pos, char* out);
    int ReadValue(const char* buffer, int length, int pos, char* out);
    int ReadToken(const char* buffer, int length, int pos, char separator, char* out);
    void RestoreEntryStyle();
    // The face as CopyGbkField fits it into the style's field. Canvases set their style and the one they found
    // around every text they draw, so the last two faces fitted are kept with what they were asked as.
    void FitFace(const char* face, char (&out)[sizeof(TextStyle::face)]);
    GlyphSource* Source();

    int m_nHalfAdvance;
    TextStyle m_style;
    TextStyle m_entryStyle;
    TextStyle m_lineStartStyle;

    std::shared_ptr<GlyphSource> m_pSource; // the process's fonts, shared by every renderer, unless a test set one
    bool m_bSourceFailed;
    bool m_bFontSelected;
    std::unique_ptr<uint8_t[]> m_pCell; // TEXT_MAX_SIZE x TEXT_MAX_SIZE coverage of the glyph being drawn
    CoverageBlend m_pBlend = &BlendCoveragePerPixel;
    struct FittedFace {
        char asked[sizeof(TextStyle::face)]; // shorter than the field
        char fitted[sizeof(TextStyle::face)];
        bool known;
    };
    FittedFace m_faces[2] = {}; // the last two faces fitted
    size_t m_nOlderFace = 0;    // the one a new face replaces

    uint8_t m_colorBlue;
    uint8_t m_colorGreen;
    uint8_t m_colorRed;
    uint8_t m_colorAlpha;

    uint32_t* m_pTarget;
    int m_nTargetWidth;
    int m_nTargetHeight;

    // The layout runs in 64 bits: styles come from markup and callers, and any 32-bit sum of them can overflow.
    int64_t m_nPenX;
    int64_t m_nLineTop;
    int64_t m_nLineHeight;
    int64_t m_nLineBottom;
    size_t m_nIndex;
    size_t m_nLineStartIndex;
    int64_t m_nLineStartX;
    bool m_bLineWrapped; // the line began at the left margin after an earlier one
    bool m_bDrawingPass;
    bool m_bMeasureOnly;

    int64_t m_nWidestX;
    int64_t m_nTextBottom;

    std::mutex m_lock;
};
