/*
 * Lays out GBK text with inline tags and blends it into 32-bit pixels. DrawText takes a line twice
 * unless it only measures: the first pass finds the line's height and end, then EndLine rewinds
 * and the second pass draws through the glyph source. ParseTag and ApplyTag change the current
 * style as tags are met, and the entry style holds the values that closing tags bring back. Pen,
 * line and pass are member state that DrawText resets; Init must first have made the cell buffer.
 * FitText stands apart, fitting a caption to a box.
 */
#include "engine/text/TextRenderer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/core/EngineStrings.h"
#include "engine/core/RunLog.h"
#include "engine/text/FontGlyphSource.h"
#include "engine/text/GlyphSource.h"
#include "platform/base/CodePage.h"

namespace {

constexpr int TAG_SEARCH = 256; // bytes after '<' searched for '>'
// Keys and values are read into buffers of this size from a tag cut to 255 bytes, so they and
// their terminators fit.
constexpr int TAG_BUFFER = 256;

bool IsDoubleByteLead(unsigned char b)
{
    return b > 0x80;
}

// Unsigned division as the fitting rules state it: a negative dividend wraps.
// Byte offsets at which the characters of the text start (lead bytes of 0x80 or more take two).
std::vector<size_t> CharStarts(const char* text, size_t length)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < length;) {
        starts.push_back(i);
        // A lead byte at the very end counts as one byte, so i never passes length.
        i += (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < length) ? 2 : 1;
    }
    return starts;
}

// Cuts the text back to the last character boundary at or before cut.
size_t BoundaryAtOrBefore(const char* text, size_t length, size_t cut)
{
    size_t boundary = 0;
    for (size_t start : CharStarts(text, length)) {
        if (start > cut) break;
        boundary = start;
    }
    return cut >= length ? length : boundary;
}

// Shortens a caption: one character is kept of 3 or 4 bytes, longer texts end in "..".
void ShortenCaption(char* text)
{
    size_t length = std::strlen(text);
    if (length <= 2) {
        text[0] = '\0';
        return;
    }
    if (length <= 4) {
        size_t first = (static_cast<unsigned char>(text[0]) >= 0x80) ? 2 : 1;
        text[first] = '\0';
        return;
    }
    int high = 0;
    for (size_t i = length - 4; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) ++high;
    // An odd count means the last four bytes begin inside a character: two double-byte characters
    // and one letter have 3 high bytes there, so the cut is 5 - 3 = 2, after the first character.
    size_t cut = (high % 2) ? length - 3 : length - 4;
    // An irregular tail (a trail byte below 0x80) could put the cut inside a character.
    cut = BoundaryAtOrBefore(text, length, cut);
    // The cut is at most length - 3, so the dots and the terminator stay within the old text.
    text[cut] = '.';
    text[cut + 1] = '.';
    text[cut + 2] = '\0';
}

} // namespace

void BlendCoveragePerPixel(const uint8_t* coverage, size_t coverageStride, uint32_t colour, uint32_t* dest,
                           size_t destStride, int32_t w, int32_t h, uint32_t ga, bool full)
{
    const uint8_t blue = static_cast<uint8_t>(colour), green = static_cast<uint8_t>(colour >> 8),
                  red = static_cast<uint8_t>(colour >> 16);
    for (int32_t r = 0; r < h; ++r, coverage += coverageStride, dest += destStride) {
        for (int32_t j = 0; j < w; ++j) {
            uint32_t v = coverage[j];
            if (!v) continue;
            // Full alpha skips this, as 255 * 255 >> 8 would dim it to 254.
            if (!full) v = (v * ga) >> 8;
            uint8_t* p = reinterpret_cast<uint8_t*>(dest + j);
            // An empty pixel takes the plain colour with the coverage as alpha, so whatever colour
            // it held is not mixed in.
            if (p[3] == 0) {
                p[0] = blue;
                p[1] = green;
                p[2] = red;
                p[3] = static_cast<uint8_t>(v);
            } else {
                p[0] = static_cast<uint8_t>((blue * v + p[0] * (255 - v)) >> 8);
                p[1] = static_cast<uint8_t>((green * v + p[1] * (255 - v)) >> 8);
                p[2] = static_cast<uint8_t>((red * v + p[2] * (255 - v)) >> 8);
                // Alpha keeps the larger value, so text never makes a pixel more transparent.
                p[3] = std::max<uint8_t>(p[3], static_cast<uint8_t>(v));
            }
        }
    }
}

TextRenderer::TextRenderer()
    : m_nHalfAdvance(0), m_style{}, m_entryStyle{}, m_lineStartStyle{}, m_bSourceFailed(false), m_bFontSelected(false),
      m_colorBlue(0), m_colorGreen(0), m_colorRed(0), m_colorAlpha(0), m_pTarget(nullptr), m_nTargetWidth(0),
      m_nTargetHeight(0), m_nPenX(0), m_nLineTop(0), m_nLineHeight(0), m_nLineBottom(0), m_nIndex(0),
      m_nLineStartIndex(0), m_nLineStartX(0), m_bLineWrapped(false), m_bDrawingPass(false),
      m_bMeasureOnly(false), m_nWidestX(0), m_nTextBottom(0)
{
}

TextRenderer::~TextRenderer()
{
    Release();
}

void TextRenderer::Init()
{
    m_style = TextStyle{};
    m_bFontSelected = false;
    // Room for the largest cell; RenderAndBlend refuses a size or advance of TEXT_MAX_SIZE or
    // more.
    m_pCell = std::make_unique<uint8_t[]>(static_cast<size_t>(TEXT_MAX_SIZE) * TEXT_MAX_SIZE);
    // A source given through SetGlyphSource beforehand is kept. Without any source the layout
    // still works but nothing is drawn.
    if (!m_pSource) {
        m_pSource = FontGlyphSource::Shared();
        m_bSourceFailed = !m_pSource;
        if (m_bSourceFailed) ErrorLog("%s", "字体创建错误，没有可用的中文字体");
    }
    SetColor(TEXT_INITIAL_COLOR);
    m_style.pitch = 0;
    m_style.rowspace = 0;
    m_lineStartStyle = TextStyle{};
}

void TextRenderer::Release()
{
    // Without the cell RenderAndBlend does nothing, so Init must run again before the next
    // drawing.
    m_pCell.reset();
    m_pSource.reset();
    m_bFontSelected = false;
}

void TextRenderer::SetGlyphSource(std::unique_ptr<GlyphSource> source)
{
    m_pSource = std::move(source);
    m_bSourceFailed = false;
}

GlyphSource* TextRenderer::Source()
{
    return m_pSource.get();
}

void TextRenderer::DrawGlyph(const char* character, int length, int64_t y)
{
    const int size = m_style.size;
    const int advance = (length == 2) ? m_style.advance : m_nHalfAdvance;
    // The first pass finds the tallest size on the line here, and the second pass aligns its
    // glyphs to the resulting bottom.
    if (size > m_nLineHeight) {
        m_nLineHeight = size;
        m_nLineBottom = m_nLineTop + size;
    }
    if (m_bDrawingPass && m_pTarget) RenderAndBlend(character, length, advance, m_nPenX, y);
    // The pen moves in both passes, so that the first can find the line's end without drawing.
    m_nPenX += advance;
}

void TextRenderer::RenderAndBlend(const char* character, int length, int advance, int64_t x, int64_t y)
{
    const int size = m_style.size;
    const bool visible = !(length == 1 && character[0] == ' ') || m_style.underline;
    GlyphSource* source = Source();
    if (!visible || !source || !m_pCell || size <= 0 || advance <= 0 || size >= TEXT_MAX_SIZE ||
        advance >= TEXT_MAX_SIZE)
        return;
    uint8_t* cell = m_pCell.get();
    // Glyph sources expect a zeroed cell, and this buffer still holds the previous glyph.
    std::memset(cell, 0, static_cast<size_t>(advance) * size);
    GlyphFont font{m_style.face, size, m_style.weight, m_style.italic, m_style.underline};
    source->RenderGlyph(font, character, length, cell, advance, size);
    // The rows and columns of the cell that land on the target.
    const int firstRow = static_cast<int>(std::clamp<int64_t>(-y, 0, size));
    // With y = 10 and a target of 20 rows, a glyph of size 16 keeps rows 0 to 9. The sums are
    // 64-bit, so positions far off the target do not overflow.
    const int endRow = static_cast<int>(std::clamp<int64_t>(int64_t{m_nTargetHeight} - y, 0, size));
    const int firstColumn = static_cast<int>(std::clamp<int64_t>(-x, 0, advance));
    const int endColumn = static_cast<int>(std::clamp<int64_t>(int64_t{m_nTargetWidth} - x, 0, advance));
    if (firstColumn >= endColumn || firstRow >= endRow) return;
    const uint32_t colour = uint32_t{m_colorRed} << 16 | uint32_t{m_colorGreen} << 8 | m_colorBlue;
    m_pBlend(cell + static_cast<size_t>(firstRow) * advance + firstColumn, static_cast<size_t>(advance), colour,
             m_pTarget + static_cast<size_t>(y + firstRow) * m_nTargetWidth + static_cast<size_t>(x + firstColumn),
             static_cast<size_t>(m_nTargetWidth), endColumn - firstColumn, endRow - firstRow,
             static_cast<uint32_t>(m_style.alpha & 0xFF), m_style.alpha == 255);
}

bool TextRenderer::DrawGlyphAt(uint32_t* pixels, int width, int height, int x, int y, const char* text)
{
    if (!text || text[0] == '\0') return true;
    const int length = (IsDoubleByteLead(static_cast<unsigned char>(text[0])) && text[1] != '\0') ? 2 : 1;
    // False means more than one character, with nothing drawn; a character that is skipped or does
    // not fit still returns true.
    if (text[length] != '\0') return false;
    // A line break draws nothing.
    if (!pixels || text[0] == '\n' || m_style.size >= TEXT_MAX_SIZE) return true;
    m_pTarget = pixels;
    m_nTargetWidth = width;
    m_nTargetHeight = height;
    UpdateMetrics();
    const int advance = (length == 2) ? m_style.advance : m_nHalfAdvance;
    int64_t pen = x;
    if (m_style.leftMargin > 0 && pen < m_style.leftMargin) pen = m_style.leftMargin;
    // The overflow test of a layout's first character: its spacing counts, though a line's first takes none.
    const int64_t spacing = (length == 2) ? 2 * int64_t{m_style.pitch} : m_style.pitch;
    // A character that crosses the right margin is dropped whole: at pen 90 with advance 16 it
    // needs 106 of a width of 100.
    if (pen + spacing + advance <= int64_t{width} - m_style.rightMargin) RenderAndBlend(text, length, advance, pen, y);
    return true;
}

void TextRenderer::RewindLine()
{
    m_nIndex = m_nLineStartIndex;
    m_nPenX = m_nLineStartX;
    // Undoes the tags met in the first pass, which the second pass applies again as it reaches
    // them.
    SetStyle(&m_lineStartStyle);
}

void TextRenderer::EndLine()
{
    // End of the first pass: the line is replayed from its start, with the height and bottom just
    // found.
    if (!m_bMeasureOnly && !m_bDrawingPass) {
        m_bDrawingPass = true;
        RewindLine();
        return;
    }
    const bool drawn = m_bDrawingPass;
    m_nLineTop += int64_t{m_style.rowspace} + m_nLineHeight;
    m_nPenX = m_nLineStartX = m_style.leftMargin;
    // After a drawn line the next starts at the current font size, so an empty line there still
    // takes up height; after a measured one it starts at 1.
    m_nLineHeight = drawn ? m_style.size : 1;
    m_nLineBottom = m_nLineTop + m_nLineHeight;
    m_nLineStartIndex = m_nIndex;
    m_bDrawingPass = false;
    CopyStyle(m_lineStartStyle, m_style);
    m_bLineWrapped = true;
}

void TextRenderer::RestoreEntryStyle()
{
    TextStyle entry;
    CopyStyle(entry, m_entryStyle);
    SetStyle(&entry);
}

void TextRenderer::DrawText(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t)
{
    if (m_style.size >= TEXT_MAX_SIZE || !text) {
        // Makes Measure return 0 for such a call.
        m_nLineBottom = 0;
        return;
    }
    m_pTarget = pixels;
    m_nTargetWidth = width;
    m_nTargetHeight = height;
    m_nPenX = x;
    m_nIndex = 0;
    m_nWidestX = 0;
    m_nTextBottom = 0;
    // Closing tags and the early returns bring this style back.
    CopyStyle(m_entryStyle, m_style);
    m_nLineTop = y;
    UpdateMetrics();
    if (m_style.leftMargin > 0 && m_nPenX < m_style.leftMargin) m_nPenX = m_style.leftMargin;
    m_nLineStartX = m_nPenX;
    CopyStyle(m_lineStartStyle, m_style);
    m_nLineHeight = 1;
    m_nLineBottom = m_nLineTop + 1;
    m_nLineStartIndex = 0;
    m_bLineWrapped = false;
    m_bDrawingPass = false;

    const size_t length = std::strlen(text);
    while (m_nIndex < length) {
        const unsigned char b = static_cast<unsigned char>(text[m_nIndex]);
        int charLength = 0;
        int need = 0;
        if (IsDoubleByteLead(b) && m_nIndex + 1 < length) {
            charLength = 2;
            need = m_style.advance;
        } else if (b == '\n') {
            // Stepped over before EndLine, so that after the second pass the next line starts
            // behind the break.
            ++m_nIndex;
            EndLine();
            continue;
        } else {
            if (b == '<') {
                // 0 can mean not found, since a '>' lies after the '<' and so at 1 or more.
                size_t close = 0;
                for (size_t j = m_nIndex + 1; j < length && j <= m_nIndex + TAG_SEARCH; ++j) {
                    if (text[j] == '>') {
                        close = j;
                        break;
                    }
                }
                const int n = close ? static_cast<int>(close - m_nIndex - 1) : 0;
                // A tag that ParseTag refuses falls through, and its '<' is drawn as an ordinary
                // character.
                if (n >= 1 && ParseTag(text + m_nIndex + 1, n) == 1) {
                    m_nIndex += static_cast<size_t>(n) + 2;
                    // The break tag puts the pen at this limit, so the line ends here, once the
                    // index is past the tag.
                    if (m_nPenX >= int64_t{m_nTargetWidth} - m_style.rightMargin)
                        EndLine();
                    else if (!m_bMeasureOnly && m_nIndex >= length && !m_bDrawingPass)
                        EndLine();
                    continue;
                }
            }
            charLength = 1;
            need = m_nHalfAdvance;
        }

        const int64_t spacing = (charLength == 2) ? 2 * int64_t{m_style.pitch} : m_style.pitch;
        const int64_t next = m_nPenX + spacing;
        if (next + need > int64_t{m_nTargetWidth} - m_style.rightMargin) {
            // Overflow: the character goes to the next line, or the call ends.
            if (!m_style.wrap) {
                RestoreEntryStyle();
                return;
            }
            // The line below would pass the bottom of the target. Only the second pass stops here,
            // so the current line has been drawn first.
            if (m_nLineTop + m_style.rowspace + m_style.size + m_nLineHeight > m_nTargetHeight && m_bDrawingPass) {
                RestoreEntryStyle();
                return;
            }
            // A wrapped line that cannot take the character it starts with would be followed by the same line
            // again, forever (in the drawing pass too: a leftmargin tag can move the start of a measured line).
            if (m_bLineWrapped && m_nIndex == m_nLineStartIndex) {
                RestoreEntryStyle();
                return;
            }
            EndLine();
            if (m_nPenX + need > m_nTargetWidth) {
                RestoreEntryStyle();
                return;
            }
            continue;
        }
        // Spacing goes between characters: the first on a line takes none, though the overflow
        // test above counted it.
        if (m_nPenX != m_nLineStartX) m_nPenX = next;
        // Glyphs share the line's bottom: with the bottom at 24, size 16 starts at row 8.
        DrawGlyph(text + m_nIndex, charLength, m_nLineBottom - m_style.size);
        m_nIndex += static_cast<size_t>(charLength);
        m_nWidestX = std::max(m_nWidestX, m_nPenX + m_style.rightMargin);
        // At the end of the text this sends the last line through its second pass, as EndLine
        // moves the index back.
        if (m_nIndex >= length && !m_bDrawingPass && !m_bMeasureOnly) EndLine();
    }
    m_nTextBottom = m_nLineBottom;
}

int TextRenderer::Measure(int width, const char* text)
{
    // With this set, DrawText goes over each line once and draws nothing, so null pixels are fine.
    m_bMeasureOnly = true;
    DrawText(nullptr, width, 999999, 0, 0, text, 0);
    m_bMeasureOnly = false;
    // The early returns of DrawText skip this assignment, so it is repeated here.
    m_nTextBottom = m_nLineBottom;
    return ClampToInt(m_nTextBottom);
}

int TextRenderer::ReadToken(const char* buffer, int length, int pos, char separator, char* out)
{
    int n = 0;
    while (pos < length && buffer[pos] == ' ')
        ++pos;
    while (pos < length && buffer[pos] != separator && buffer[pos] != '>' && buffer[pos] != '\0')
        out[n++] = buffer[pos++];
    out[n] = '\0';
    return pos;
}

// Stops in front of '=' or ';' without taking it; ReadValue skips the '=' and the next ReadKey the
// ';'. So "bold;size=20" yields bold with an empty value, then size with 20.
int TextRenderer::ReadKey(const char* buffer, int length, int pos, char* out)
{
    int n = 0;
    while (pos < length && (buffer[pos] == ' ' || buffer[pos] == ';'))
        ++pos;
    while (pos < length && buffer[pos] != '=' && buffer[pos] != '>' && buffer[pos] != ';' && buffer[pos] != '\0')
        out[n++] = buffer[pos++];
    out[n] = '\0';
    return pos;
}

int TextRenderer::ReadValue(const char* buffer, int length, int pos, char* out)
{
    int n = 0;
    while (pos < length && (buffer[pos] == ' ' || buffer[pos] == '='))
        ++pos;
    while (pos < length && buffer[pos] != '>' && buffer[pos] != ';' && buffer[pos] != '\0')
        out[n++] = buffer[pos++];
    out[n] = '\0';
    return pos;
}

int TextRenderer::ParseTag(const char* tag, int length)
{
    if (!tag || length <= 0) return 0;
    char buffer[TAG_BUFFER] = {};
    length = std::min(length, TAG_BUFFER - 1);
    std::memcpy(buffer, tag, static_cast<size_t>(length));
    length = static_cast<int>(std::strlen(buffer));
    GbkLower(buffer);

    char name[TAG_BUFFER];
    ReadToken(buffer, length, 0, ':', name);
    // Returning 1 makes DrawText swallow these tags with no effect.
    if (std::strcmp(name, "script") == 0 || std::strcmp(name, "//") == 0) return 1;

    int applied = 0;
    int pos = 0;
    char key[TAG_BUFFER];
    char value[TAG_BUFFER];
    while (pos < length) {
        const int before = pos;
        pos = ReadKey(buffer, length, pos, key);
        if (pos >= length) {
            value[0] = '\0';
        } else {
            pos = ReadValue(buffer, length, pos, value);
        }
        // An unknown key ends the tag; with one or more keys already applied, those stay and the
        // tag is still swallowed.
        if (!ApplyTag(key, value)) break;
        ++applied;
        if (pos == before) break;
    }
    return applied > 0 ? 1 : 0;
}

bool TextRenderer::ApplyTag(const char* key, const char* value)
{
    auto is = [key](const char* name) { return std::strcmp(key, name) == 0; };
    if (is("color") || is("c")) {
        // Remembers one level only: after red and then blue, /color returns to red, and so does a
        // second /color.
        m_entryStyle.color = m_style.color;
        SetColor(static_cast<COLORREF>(ToInt(value)));
    } else if (is("rgb")) {
        std::vector<CString> pieces;
        if (SplitComma(value, pieces) != 3) return false;
        m_entryStyle.color = m_style.color;
        const int red = ToInt(pieces[0]) & 0xFF, green = ToInt(pieces[1]) & 0xFF, blue = ToInt(pieces[2]) & 0xFF;
        // Red sits in the lowest byte: 255,128,0 gives 255 + 128 * 256 = 33023.
        SetColor(static_cast<COLORREF>(red + green * 256 + blue * 65536));
    } else if (is("/color")) {
        SetColor(m_entryStyle.color);
    } else if (is("size")) {
        SetFontSize(ToInt(value));
    } else if (is("/size")) {
        SetFontSize(m_entryStyle.size);
    } else if (is("fontname")) {
        CString face = QuotedSubstring(value);
        // Italic and underline go in as 0 here and in the bold tags, so a new face or weight
        // starts without them.
        SelectFont(m_style.size, m_style.weight, face, 0, 0);
    } else if (is("/fontname")) {
        char face[sizeof(m_entryStyle.face)];
        std::memcpy(face, m_entryStyle.face, sizeof(face));
        SelectFont(m_style.size, m_style.weight, face, 0, 0);
    } else if (is("bold")) {
        const int weight = *value ? ToInt(value) : 700;
        char face[sizeof(m_style.face)];
        std::memcpy(face, m_style.face, sizeof(face));
        SelectFont(m_style.size, weight, face, 0, 0);
    } else if (is("/bold")) {
        char face[sizeof(m_style.face)];
        std::memcpy(face, m_style.face, sizeof(face));
        SelectFont(m_style.size, m_entryStyle.weight, face, 0, 0);
    } else if (is("underline") || is("/underline") || is("italic") || is("/italic")) {
        char face[sizeof(m_style.face)];
        std::memcpy(face, m_style.face, sizeof(face));
        int italic = m_style.italic, underline = m_style.underline;
        if (is("underline")) underline = 1;
        if (is("/underline")) underline = 0;
        if (is("italic")) italic = 1;
        if (is("/italic")) italic = 0;
        SelectFont(m_style.size, m_style.weight, face, italic, underline);
    } else if (is("rowspace")) {
        m_style.rowspace = ToInt(value);
    } else if (is("/rowspace")) {
        m_style.rowspace = m_entryStyle.rowspace;
    } else if (is("pitch")) {
        m_style.pitch = ToInt(value);
    } else if (is("/pitch")) {
        m_style.pitch = m_entryStyle.pitch;
    } else if (is("rightmargin")) {
        m_style.rightMargin = ToInt(value);
    } else if (is("/rightmargin")) {
        m_style.rightMargin = m_entryStyle.rightMargin;
    } else if (is("leftmargin")) {
        m_style.leftMargin = ToInt(value);
        // The raised start takes effect when the line is rewound, so the second pass draws the
        // current line from the new margin.
        if (m_style.leftMargin > m_nLineStartX) m_nLineStartX = m_style.leftMargin;
    } else if (is("/leftmargin")) {
        m_style.leftMargin = m_entryStyle.leftMargin;
    } else if (is("break")) {
        m_nPenX = int64_t{m_nTargetWidth} - m_style.rightMargin;
    } else {
        return false;
    }
    return true;
}

// Writes size, spacing and margin to style, may shorten text in place and returns the top left
// corner. A zero mx0, my0 or fixedSize leaves that value to be worked out.
POINT TextRenderer::FitText(int W, int H, char* text, TextStyle* style, int mx0, int my0, int fixedSize)
{
    POINT at{0, 0};
    if (!text || !style) return at;
    // In 64 bits, and a division of a negative amount (a box smaller than its margins or its fixed size, a
    // negative size) is no fit at all rather than the huge quotient an unsigned division would give.
    bool degenerate = false;
    auto U = [&degenerate](int64_t a, int64_t b) -> int64_t {
        if (b == 0) return 0;
        if (a < 0 || b < 0) {
            degenerate = true;
            return 0;
        }
        return a / b;
    };
    auto EmptyFit = [&]() {
        text[0] = '\0';
        style->pitch = 0;
        style->rowspace = 0;
        style->leftMargin = 0;
        return POINT{0, 0};
    };
    if (fixedSize < 0) return EmptyFit();
    int64_t mx = 0, my = 0;
    bool shortened = false;
    for (;;) {
        int64_t len = static_cast<int64_t>(std::strlen(text));
        if (len == 0) return at;
        if (mx0 != 0) mx = mx0;
        if (my0 != 0) my = my0;
        // A byte is half an em wide. With free margins two more bytes are counted, half an em each
        // side: W = 100 and 8 bytes give 200 / 10 = 20.
        int64_t s = mx0 != 0 ? U(2 * (W - 2 * mx), len) : U(2 * int64_t{W}, len + 2);
        const int64_t t = my0 != 0 ? H - 2 * my : int64_t{H} * 2 / 3;
        if (degenerate || t < 0) return EmptyFit();
        s = std::min(s, t);
        if (mx0 == 0) mx = s / 2;
        if (my0 == 0) my = s / 4;
        int64_t size = fixedSize != 0 ? fixedSize : s;
        // Rounded down to even, so that half of it is whole.
        size = size / 2 * 2;
        const int64_t minimum = std::max<int64_t>(std::min(W, H) / 5, 12);

        if (fixedSize != 0) {
            while (W - 2 * mx - U(size * len, 2) < 0) {
                if (len <= 2) {
                    text[0] = '\0';
                    return at;
                }
                ShortenCaption(text);
                shortened = true;
                len = static_cast<int64_t>(std::strlen(text));
            }
        }

        int64_t a = 0, b = 0;
        bool hasSingle = false;
        const std::vector<size_t> starts = CharStarts(text, static_cast<size_t>(len));
        for (size_t i = 0; i < starts.size(); ++i) {
            const bool dbl = static_cast<unsigned char>(text[starts[i]]) >= 0x80;
            if (!dbl) hasSingle = true;
            if (i == 0) continue;
            (dbl ? b : a) += 1;
        }
        // Pitch units after the first character, two for a double-byte one, as DrawText spaces
        // them.
        const int64_t g = a + 2 * b;

        const int64_t w = U(size * len, 2);
        const int64_t e = std::max(mx, U(W - w, g + 2));
        int64_t y = (H - size) / 2;
        int64_t pitch = 0;
        if ((len > 2 || (len == 2 && hasSingle)) && g > 0) pitch = U(W - 2 * e - w, g);
        int64_t rowspace = 0;
        int64_t x = U(W - g * pitch - w, 2);

        if (len % 4 == 0 && !hasSingle && !shortened && fixedSize == 0) {
            int64_t s2 = mx0 != 0 ? U(4 * (W - 2 * mx), len) : U(2 * int64_t{W}, len / 2 + 2);
            const int64_t t2 = my0 != 0 ? (H - 2 * my) / 2 : H / 3;
            s2 = std::min(s2, t2);
            if (mx0 == 0) mx = s2 / 2;
            if (my0 == 0) my = s2 / 2;
            // Two rows win if the glyphs get no smaller: a 100 by 100 box with 8 bytes allows 20
            // in one row and 33, made 32, in two.
            if (s2 >= size) {
                size = s2 / 2 * 2;
                // Pitch units in one row: 8 bytes are 4 characters, so b = 3, and the single gap
                // of each row takes 2.
                const int64_t k = b - 1;
                const int64_t w2 = U(size * len, 4);
                x = std::max(mx, U(W - w2, k + 2));
                // The free height is shared above, between and below the rows: H = 100 and size 20
                // give 20 each.
                y = std::max<int64_t>(my0, (H - 2 * size) / 3);
                pitch = (len <= 4 || k <= 0) ? 0 : U(W - 2 * x - w2, k);
                rowspace = H - 2 * (size + y);
                x = U(W - k * pitch - w2, 2);
            }
        }
        if (degenerate) return EmptyFit();

        // Every value now lies within the box's own range, which is 32-bit.
        style->size = ClampToInt(size);
        style->pitch = ClampToInt(pitch);
        style->rowspace = ClampToInt(rowspace);
        // The margin equals x, so a wrapped second row starts under the first.
        style->leftMargin = ClampToInt(x);
        at.x = ClampToInt(x);
        at.y = ClampToInt(y);

        // Each round shortens the text, so the size can grow and the loop ends.
        if (fixedSize == 0 && size < minimum && len > 4) {
            ShortenCaption(text);
            shortened = true;
            continue;
        }
        return at;
    }
}
