#pragma once
// The scene object of kind 3: a 32-bit drawing surface of its own, shown like a picture. Widgets and panels
// draw on it at run time (rectangles, lines, pixels, images whole, in three parts and stretched, and text
// through the shared text renderer with a style of the canvas's own). The surface is an image record with
// id 1 that never enters the image cache; the paint module frees it when the canvas goes.

#include <cstdint>

#include "engine/image/CImageRef.h"
#include "engine/image/ImageRecord.h"
#include "engine/scene/EngineObject.h"
#include "engine/text/TextRenderer.h"

class CCanvasObject : public CEngineObject {
public:
    CCanvasObject();
    ~CCanvasObject() override;

    uint32_t GetKind() override { return OBJECT_KIND_CANVAS; }
    CImageRefBase* GetImage() override { return &m_ref; }

    // A width x height surface cleared to the back colour; the renderer is not owned.
    virtual BOOL Create(int32_t width, int32_t height, COLORREF backColor, TextRenderer* renderer);
    // Opaque, or with alpha 0 when the colour is the key.
    virtual uint32_t ColorToPixel(COLORREF color, COLORREF key);
    virtual void ClearRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void Clear();
    virtual void SetPixel(int32_t x, int32_t y, COLORREF color);
    virtual void SetPixelAlpha(int32_t x, int32_t y, double alpha);
    virtual void DrawBorder(COLORREF color, int32_t thickness);
    virtual void DrawDottedBorder(COLORREF color);
    // In the style's colour; the far end is not set for slanted lines.
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, BOOL filled);
    virtual void DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Width or height 0: the surface's; negative: the image's own.
    virtual void DrawImage(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height,
                           double angle, double alpha);
    // DrawImage of one of a run of pictures drawn together, unturned and opaque: the caller marks the object
    // changed once after the run, where each picture marked it again for the same draw list.
    void DrawImageOfRun(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void DrawVertical3(const ImageRefState* top, const ImageRefState* middle, const ImageRefState* bottom);
    virtual void DrawStretchedVertical(ImageRefState state);
    virtual void DrawStretchedHorizontal(ImageRefState state);
    virtual void InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void FitHeightToText(const char* text, int32_t width);
    // Scales the picture to the new size; the object's own size stays.
    virtual void ResizeSurface(int32_t width, int32_t height);
    virtual void ApplyColorKey();
    // ApplyColorKey over the rectangle alone (corners included, clamped to the surface).
    void KeyPixelsIn(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void BlendColor(COLORREF color, double amount);
    virtual void MaskAlpha(const ImageRefState* state);
    virtual void Darken();
    virtual void SetBackColor(COLORREF color) { m_crBack = color; }
    virtual void SetMatteColor(uint32_t color) { m_ref.SetMatteColor(color); }
    virtual void SetColorKey(COLORREF color);
    virtual void SetColor(COLORREF color, double alpha);
    virtual void SetFont(int32_t size, int32_t weight, const char* face);
    virtual void SetSpacing(int32_t pitch, int32_t rowSpacing);
    virtual void SetItalic(int32_t value) { m_style.italic = value; }
    virtual void SetUnderline(int32_t value) { m_style.underline = value; }
    virtual void SetMargins(int32_t left, int32_t right);
    virtual void SetTextStyle(const TextStyle* style);
    virtual void DrawText(int32_t x, int32_t y, const char* text);
    virtual void DrawTextCentred(int32_t x, int32_t y, const char* text);
    // Lines broken to fit between the margins, centred, from y down while they fit; a cut shows as dots.
    virtual void DrawTextLines(const char* text, int32_t y);
    virtual void FitText(const char* text, int32_t size, int32_t marginX, int32_t marginY);
    virtual COLORREF GetColor() { return m_style.color; }
    virtual int32_t MeasureText(const char* text, int32_t width);
    virtual COLORREF GetColorKey() { return m_pRecord ? m_pRecord->colorKey : IMAGE_DEFAULT_COLOR_KEY; }
    virtual COLORREF GetBackColor() { return m_crBack; }
    virtual uint32_t GetMatteColor() { return m_ref.GetMatteColor(); }
    // COLORREF of the pixel; 0 outside the surface.
    virtual COLORREF GetPixel(int32_t x, int32_t y);
    virtual uint32_t GetPixelAlpha(int32_t x, int32_t y);
    virtual int32_t GetSurfaceWidth() { return m_ref.GetWidth(); }
    virtual int32_t GetSurfaceHeight() { return m_ref.GetHeight(); }
    virtual void GetImageState(ImageRefState* out) { *out = m_ref.GetState(); }
    // Whoever takes the pixels may write them: the canvas no longer knows any of its block zero.
    virtual uint32_t* GetPixels()
    {
        m_nZeroBytes = 0;
        return m_pPixels;
    }
    virtual void GetTextStyle(TextStyle* out) { *out = m_style; }

    ImageRecord* GetRecord() { return m_pRecord; }

    // Off, canvases take every call, check it and mark themselves changed as before, but pictures, fills, lines,
    // borders, single pixels, keying and text write no pixel (text is still laid out and measured, so its extents
    // are as drawn; no glyph is rendered): for a headless engine whose frames nobody looks at. On at the start.
    // Off, the blocks of surfaces that go are kept for the next ones (SpareSurfaces).
    static void SetPixelsDrawn(bool bDrawn)
    {
        // Pixels drawn meanwhile may lie in any block a canvas knew zero before.
        if (bDrawn) ++s_nDrawnTurns;
        s_bPixelsDrawn = bDrawn;
    }

private:
    uint32_t* PixelPtr(int32_t x, int32_t y);
    void MarkImageChanged() { m_ref.MarkChanged(); }
    void FillCanvasRecord(int32_t width, int32_t height);
    // Caps of half the state's length (plus the hot spot) at both ends, the rest of the image stretched between.
    void DrawStretched(const ImageRefState& state, bool vertical);
    // Ordered corners cut to the surface (inclusive); false when no pixel is left.
    bool OrderAndClamp(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
    int32_t CharWidth(const char* p, int* length) const;
    // A block for a surface of bytes (of at least that capacity): unfilled where pixels are drawn, else zeroed,
    // from the spares when one is large enough.
    static uint8_t* NewSurface(size_t bytes, size_t* capacity, size_t* zeroBytes);
    // Bytes from the block's start that hold zero as it was zeroed (nothing written since, pixels not drawn).
    size_t KnownZeroBytes() const { return m_nZeroTurn == s_nDrawnTurns ? m_nZeroBytes : 0; }
    void SetKnownZeroBytes(size_t bytes)
    {
        m_nZeroBytes = bytes;
        m_nZeroTurn = s_nDrawnTurns;
    }
    // The surface's block to the spares; the record keeps no pixels.
    void GiveSurfaceToSpares();

    static inline bool s_bPixelsDrawn = true;
    static inline uint64_t s_nDrawnTurns = 0; // times pixels were turned on

    CImageRef m_ref;
    uint32_t* m_pPixels = nullptr;
    size_t m_nPixelCapacity = 0; // bytes of the block of m_pPixels
    size_t m_nZeroBytes = 0;     // see KnownZeroBytes
    uint64_t m_nZeroTurn = 0;
    TextStyle m_style{};
    TextRenderer* m_pRenderer = nullptr;
    bool m_bRunDrawing = false; // in DrawImageOfRun: the caller marks the object changed
    COLORREF m_crBack = IMAGE_DEFAULT_COLOR_KEY;
    ImageRecord* m_pRecord = nullptr;
};
