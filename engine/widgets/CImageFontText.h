#pragma once
// Text drawn with glyphs cut from images instead of a font: each character maps to one frame of an image (a
// strip whose frames are the characters of a known string, such as the digits), and the text is composed on
// the object's canvas. Other pieces call LoadGlyphs "SetCharset" and DrawString "DrawTextOn".

#include <cstdint>
#include <map>
#include <string>

#include "engine/host/PanelObject.h"
#include "engine/image/CImageRef.h"

class CCanvasObject;

// Character code -> glyph: a single byte, or lead byte x 256 + trail byte of a two-byte GBK character.
using GlyphMap = std::map<uint32_t, ImageRefState>;

constexpr uint32_t IMAGE_FONT_ALIGN_LEFT = 0x1;     // the object's x is the text's left edge
constexpr uint32_t IMAGE_FONT_QUARTER_OFFSET = 0x2; // DrawString moves left by a quarter of its estimate
constexpr uint32_t IMAGE_FONT_ALIGN_RIGHT = 0x4;    // the object's x is the text's right edge (when 1 is clear)
constexpr uint32_t IMAGE_FONT_SUFFIX = 0x8;         // a number display shows its suffix
constexpr uint32_t IMAGE_FONT_PROPORTIONAL = 0x10;  // glyphs take their own width, centred in the cell's height

class CImageFontText : public CPanelObject {
public:
    CImageFontText() = default;
    ~CImageFontText() override = default;

    // The base move, then the canvas is placed by the alignment again.
    void MoveBy(double dx, double dy) override;

    // A two-byte character takes a cell, a single byte half of one (without IMAGE_FONT_PROPORTIONAL).
    virtual void Create(int cellWidth, int cellHeight, uint32_t flags);
    // Replaces any glyph of that character.
    virtual void AddGlyph(const char* character, const ImageRefState* image);
    // Character i of the text becomes frame i of the image, as far as the image has frames.
    virtual void LoadGlyphs(const char* characters, const char* imageName);
    // The text the canvas shows already (the same, with the same glyphs, spacing and flags) is not drawn again:
    // a display set to the value it shows, as the table's resets do, changes nothing.
    virtual void SetText(const char* text);
    // align bit 1: x is the left edge; otherwise x is moved left by half (bit 2: a quarter) of an estimate.
    virtual void DrawString(CCanvasObject* target, double x, double y, const char* text, uint32_t align);
    virtual void Reposition();
    // Takes effect at the next SetText.
    virtual void SetSpacing(int pixels)
    {
        m_nSpacing = pixels;
        m_bDrawn = false;
    }

    CCanvasObject* GetCanvas() const { return m_pCanvas; }
    const GlyphMap& GetGlyphs() const { return m_glyphs; }
    uint32_t GetFontFlags() const { return m_nFlags; }
    // The width SetText gives the text.
    int MeasureWidth(const char* text) const;

protected:
    uint32_t m_nFlags = 0;

private:
    const ImageRefState* FindGlyph(uint32_t code) const;

    CCanvasObject* m_pCanvas = nullptr;
    GlyphMap m_glyphs;
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    int m_nSpacing = 0;
    // What the canvas was last drawn with by SetText, while m_bDrawn.
    std::string m_strDrawn;
    uint32_t m_nDrawnFlags = 0;
    bool m_bDrawn = false;
};
