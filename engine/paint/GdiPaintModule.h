#pragma once
// The paint module the engine loads: three 32-bit buffers of the view's size (the background behind every
// object, the frame being composed, the last finished frame), the draw lists of dirty rectangles rendered
// into them with the software rasteriser, and a bitmap in a memory device context that the host window's
// paint handler copies onto the window. Images come from the resource module.

#include <cstdint>
#include <memory>

#include "engine/paint/PaintModule.h"
#include "engine/paint/Rasteriser.h"
#include "platform/base/Handles.h"
#include "platform/base/LargeBuffer.h"

class GdiPaintModule : public PaintModule {
public:
    GdiPaintModule();
    ~GdiPaintModule() override;

    BOOL Init() override;
    BOOL Release() override;
    // 1034 presents (param1: a device context, or 0 for the engine window's); the rest as the paint module.
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) override;
    // Rebuilds every buffer and the bitmap when the size changes; the background must then be drawn again.
    void SetViewSize(uint32_t width, uint32_t height) override;
    // Composes the batch's dirty rectangles, converts them for the screen, invalidates them on the engine
    // window and frees the batch.
    void RenderFrame(DrawBatch* batch) override;
    void DrawRecord(struct DrawRecord* record, CImageRefBase* reference) override;
    BOOL LoadImage(const NameKey& key) override;
    void DrawToBackground(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height,
                          double angle) override;
    // Every background pixel becomes the colour, opaque; answers that pixel.
    uint32_t FillBackground(COLORREF color) override;
    void GetBackgroundSurface(BackgroundSurface* out) override;
    void CopyImageRecord(ImageRecord* destination, const ImageRecord* source) override;
    void FreeImageRecord(ImageRecord* record) override;
    void DrawImage(struct DrawRecord* record, CImageRefBase* reference) override;
    // Copies the bitmap onto the device context whole; with null, the engine window's update region onto the
    // window (the whole view when nothing is invalid: an explicit request).
    virtual void Present(HDC hdc);
    // The whole output buffer in the screen's format, into the bitmap; an unsupported depth is reported.
    virtual void ConvertOutput();
    // The same for the rectangles only (clamped to the view): a frame converts what it composed.
    void ConvertOutput(const RECT* prcRects, uint32_t nRects);

    // The parameters of a draw record for the rasteriser.
    DrawParams MakeDrawParams(const struct DrawRecord& record) const;
    const uint32_t* GetCompositionBuffer() const { return m_pComposition.get(); }
    const uint32_t* GetOutputBuffer() const { return m_pOutputPixels; }
    const uint8_t* GetScreenBuffer() const { return m_pScreen.Data(); }
    uint32_t GetBitsPerPixel() const { return m_nBitsPerPixel; }
    // Bytes of the screen format that reached the bitmap, and pixels copied onto the window, so far.
    uint64_t GetConvertedBytes() const { return m_nConvertedBytes; }
    uint64_t GetPresentedPixels() const { return m_nPresentedPixels; }

protected:
    void ReleaseBuffers();
    HWND MainWindow() const;
    RasterTarget Target(uint32_t* pixels) const;

    // A frame buffer is zeroed memory that starts on a cache line (a row of a 1024-pixel view then starts on one
    // too, and a sprite's rows meet the lines as its column decides); a view-sized one comes straight from the
    // system, so its pages are first touched by the first frame drawn into them, not by zeroing.
    class FrameBuffer {
    public:
        FrameBuffer() = default;
        explicit FrameBuffer(size_t pixels) : m_memory(pixels * sizeof(uint32_t)) {}
        uint32_t* get() { return m_memory.As<uint32_t>(); }
        const uint32_t* get() const { return m_memory.As<uint32_t>(); }
        void reset() { m_memory.Reset(); }
        void Prefault() { m_memory.Prefault(); }
        explicit operator bool() const { return !m_memory.Empty(); }

    private:
        LargeBuffer m_memory;
    };
    FrameBuffer m_pBackground;
    FrameBuffer m_pComposition;
    FrameBuffer m_pOutput; // only when the screen is not 32-bit
    uint32_t* m_pOutputPixels = nullptr;   // the bitmap's rows on a 32-bit screen, else m_pOutput
    LargeBuffer m_pScreen;  // only when the screen is not 32-bit
    HBITMAP m_hBitmap = nullptr;  // a DIB section of the screen's depth, written in place
    uint8_t* m_pBitmapBits = nullptr;
    size_t m_nBitmapStride = 0;
    uint64_t m_nConvertedBytes = 0;
    uint64_t m_nPresentedPixels = 0;
    HDC m_hMemDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    // While a frame is composed: the box of its dirty rectangles, or the one of them being composed when they
    // lie far apart (window pixels). Only those rectangles reach the output, so each record is drawn within it
    // rather than whole.
    RECT m_rcFrameBounds{0, 0, 0, 0};
    bool m_bClipToFrame = false;
    // Boxes of scaled pictures drawn again at every step of a small animation in front of them; cleared
    // whenever an image record is freed.
    mutable ScaledBoxCache m_boxes;
};
