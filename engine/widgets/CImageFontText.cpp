/*
 * Draws text from glyph images kept in a map by character code. AddGlyph and LoadGlyphs fill the
 * map; SetText measures a string, fits the object's own canvas to it and draws there, whereas
 * DrawString paints on whichever canvas it is given. Loading, measuring and drawing all split the
 * bytes with NextCharacter, so they agree on where a character ends. Create has to run first,
 * since LoadGlyphs reads its flags and SetText needs its canvas.
 */
#include "engine/widgets/CImageFontText.h"

#include <cstring>
#include <string>

#include "engine/paint/CCanvasObject.h"

namespace {

// The character at p: its code and its length in bytes. A byte above 0x80 leads a two-byte character, except
// right before the end, where it stands alone rather than take the terminator for its trail byte.
int NextCharacter(const char* p, uint32_t* code)
{
    // The casts keep bytes above 0x7F from turning negative where char is signed. The bytes 0xB0
    // 0xA1 give the code 0xB0A1.
    const auto lead = static_cast<uint8_t>(p[0]);
    if (lead > 0x80 && p[1] != '\0') {
        *code = lead * 256u + static_cast<uint8_t>(p[1]);
        return 2;
    }
    *code = lead;
    return 1;
}

} // namespace

void CImageFontText::Create(int cellWidth, int cellHeight, uint32_t flags)
{
    m_nCellWidth = cellWidth;
    m_nCellHeight = cellHeight;
    m_nFlags = flags;
    m_bDrawn = false;
    m_pCanvas = CreateCanvas(cellWidth, cellHeight, IMAGE_DEFAULT_COLOR_KEY);
    if (m_pCanvas) SetBody(m_pCanvas, LINK_BODY);
}

void CImageFontText::AddGlyph(const char* character, const ImageRefState* image)
{
    if (!character || !image) return;
    const size_t length = std::strlen(character);
    // The key is built in the same way as the code from NextCharacter, otherwise FindGlyph would
    // miss it. Bytes after the second are ignored.
    const uint32_t key = length < 2 ? static_cast<uint8_t>(character[0])
                                    : static_cast<uint8_t>(character[0]) * 256u + static_cast<uint8_t>(character[1]);
    m_glyphs[key] = *image;
    // The text on the canvas may use this glyph, so the next SetText has to draw again even for
    // the same string.
    m_bDrawn = false;
}

void CImageFontText::LoadGlyphs(const char* characters, const char* imageName)
{
    if (!characters) return;
    ImageRefState state;
    FindResource(&state, imageName, 0);
    if (!state.record) return;
    const uint32_t frames = state.record->frameCount;
    uint32_t i = 0;
    // Frames are counted by character, not by byte: the third character gets frame 2 whatever the
    // lengths before it. Loading stops at whichever runs out first, characters or frames.
    for (const char* p = characters; *p && i < frames; ++i) {
        uint32_t code = 0;
        const int length = NextCharacter(p, &code);
        ImageRefState glyph = state;
        glyph.frame = i;
        // In fixed cells a one-byte character fills half a cell, so only the left half of its
        // frame is used.
        glyph.width = (length == 2 || (m_nFlags & IMAGE_FONT_PROPORTIONAL)) ? state.width : state.width / 2;
        const std::string character(p, static_cast<size_t>(length));
        AddGlyph(character.c_str(), &glyph);
        p += length;
    }
}

const ImageRefState* CImageFontText::FindGlyph(uint32_t code) const
{
    auto it = m_glyphs.find(code);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int CImageFontText::MeasureWidth(const char* text) const
{
    if (!text) return 0;
    const bool proportional = (m_nFlags & IMAGE_FONT_PROPORTIONAL) != 0;
    int width = 0;
    for (const char* p = text; *p;) {
        uint32_t code = 0;
        const int length = NextCharacter(p, &code);
        p += length;
        // p already stands on the next character here, so the end of the string shows that no
        // spacing is to follow.
        const bool last = *p == '\0';
        if (proportional) {
            const ImageRefState* glyph = FindGlyph(code);
            width += glyph ? glyph->width : (length == 2 ? m_nCellWidth : m_nCellWidth / 2);
            if (!last) width += m_nSpacing;
        } else if (length == 2) {
            // With a cell of 16 and a spacing of 2, a one-byte character followed by a two-byte
            // one measures 8 + 1 + 16 = 25.
            width += m_nCellWidth;
            if (!last) width += m_nSpacing;
        } else {
            width += m_nCellWidth / 2;
            if (!last) width += m_nSpacing / 2;
        }
    }
    return width;
}

void CImageFontText::SetText(const char* text)
{
    if (!m_pCanvas || !text) return;
    if (!m_bDrawn || m_nDrawnFlags != m_nFlags || m_strDrawn != text) {
        const int width = MeasureWidth(text);
        m_pCanvas->ResizeSurface(width, m_nCellHeight);
        m_pCanvas->Resize(width, m_nCellHeight);
        m_pCanvas->Clear();
        // Drawn from the left edge whatever the object's alignment, because the canvas is as wide
        // as the text; Reposition applies the alignment by moving the canvas.
        DrawString(m_pCanvas, 0.0, 0.0, text, IMAGE_FONT_ALIGN_LEFT);
        m_strDrawn = text;
        m_nDrawnFlags = m_nFlags;
        m_bDrawn = true;
    }
    // Done also when nothing was redrawn, since the object may have moved meanwhile.
    Reposition();
}

void CImageFontText::DrawString(CCanvasObject* target, double x, double y, const char* text, uint32_t align)
{
    if (!target || !text) return;
    if (!(align & IMAGE_FONT_ALIGN_LEFT)) {
        // Each byte counts as a full cell although it covers only half of one, so e is twice the
        // run's width in fixed cells. With a cell of 16, a spacing of 2 and 4 bytes, e is 72 and
        // the run 36 wide: e / 4 = 18 centres it on x, and e / 2 = 36 makes it end there.
        const int64_t e = static_cast<int64_t>(m_nCellWidth + m_nSpacing) * static_cast<int64_t>(std::strlen(text));
        x -= static_cast<double>((align & IMAGE_FONT_QUARTER_OFFSET) ? e / 4 : e / 2);
    }
    const bool proportional = (m_nFlags & IMAGE_FONT_PROPORTIONAL) != 0;
    const int half = m_nCellWidth / 2 + m_nSpacing / 2;
    for (const char* p = text; *p;) {
        uint32_t code = 0;
        const int length = NextCharacter(p, &code);
        p += length;
        const ImageRefState* glyph = FindGlyph(code);
        const bool wide = length == 2;
        if (proportional) {
            if (glyph) {
                // Glyphs of different heights are centred in the cell: a height of 12 in a cell of
                // 20 starts 4 below y.
                const int32_t top = static_cast<int32_t>(y + m_nCellHeight / 2 - glyph->height / 2);
                if (glyph->width > 0 && glyph->height > 0)
                    target->DrawImageOfRun(glyph, static_cast<int32_t>(x), top, glyph->width, glyph->height);
                x += glyph->width + m_nSpacing;
            } else {
                // A character without a glyph leaves a gap instead of pulling the rest of the text
                // to the left.
                x += wide ? m_nCellWidth + m_nSpacing : half;
            }
        } else {
            const int32_t w = wide ? m_nCellWidth : m_nCellWidth / 2;
            if (glyph && w > 0 && m_nCellHeight > 0)
                target->DrawImageOfRun(glyph, static_cast<int32_t>(x), static_cast<int32_t>(y), w, m_nCellHeight);
            x += wide ? m_nCellWidth + m_nSpacing : half;
        }
    }
    target->Changed();
}

void CImageFontText::Reposition()
{
    if (!m_pCanvas) return;
    // The object's own place, not its body's: the body is what gets moved.
    const double x = m_geom.x;
    const double y = m_geom.y;
    const double half = m_pCanvas->GetWidth() * 0.5;
    // MoveTo takes the centre. For a canvas 40 wide and x = 100 the centre goes to 120 with left
    // alignment, to 80 with right alignment and to 100 with neither. Left wins when both flags are
    // set.
    if (m_nFlags & IMAGE_FONT_ALIGN_LEFT)
        m_pCanvas->MoveTo(x + half, y);
    else if (m_nFlags & IMAGE_FONT_ALIGN_RIGHT)
        m_pCanvas->MoveTo(x - half, y);
    else
        m_pCanvas->MoveTo(x, y);
    m_pCanvas->Changed();
}

void CImageFontText::MoveBy(double dx, double dy)
{
    // The base call comes first, because Reposition reads the place from m_geom.
    CPanelObject::MoveBy(dx, dy);
    Reposition();
}
