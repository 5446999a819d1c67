/*
 * Keeps a background, a composition and a finished frame in step, and shows the last one through a
 * bitmap in a memory device context. Init reads the screen's depth first, because SetViewSize
 * picks the bitmap's format and the extra buffers by it. A frame then runs through RenderFrame:
 * background pixels are restored inside the dirty rectangles, the records are drawn over them, and
 * the result goes to the output, is converted and is invalidated. Present only copies the bitmap
 * and composes nothing. Pictures drawn to the background show once a later frame covers their
 * place.
 */
#include "engine/paint/GdiPaintModule.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/GameCore.h"
#include "engine/core/RunLog.h"
#include "engine/image/DeferredPixels.h"
#include "engine/image/ResourceModule.h"
#include "engine/scene/DrawList.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/window/DirtyRegion.h"
#include "platform/window/Gdi.h"

namespace {

// Clamps the rectangle into the view in place (right and bottom exclusive).
void ClampRect(RECT* r, int32_t width, int32_t height)
{
    // The far edges are cut before the near ones are compared with them, so a rectangle wholly
    // outside comes out empty: 900 to 950 in a view 800 wide becomes 800 to 800. One wholly to the
    // left, -50 to -10, becomes -10 to -10, still negative, so callers must test for emptiness
    // before they index pixels.
    if (r->left < 0) r->left = 0;
    if (r->top < 0) r->top = 0;
    if (r->right > width) r->right = width;
    if (r->bottom > height) r->bottom = height;
    if (r->left > r->right) r->left = r->right;
    if (r->top > r->bottom) r->top = r->bottom;
}

// Both buffers share one layout, so a single offset serves source and target. The stride counts
// pixels, not bytes, and the rectangle must already be clamped, since only missing buffers and
// empty widths are caught here.
void CopyRect(uint32_t* to, const uint32_t* from, const RECT& r, uint32_t stride)
{
    if (!to || !from || r.right <= r.left) return;
    size_t bytes = static_cast<size_t>(r.right - r.left) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        size_t at = static_cast<size_t>(y) * stride + r.left;
        std::memcpy(to + at, from + at, bytes);
    }
}

}  // namespace

GdiPaintModule::GdiPaintModule() = default;

// Also right after Release: ReleaseBuffers nulls each handle it frees, so a second run finds
// nothing left to free.
GdiPaintModule::~GdiPaintModule() { ReleaseBuffers(); }

HWND GdiPaintModule::MainWindow() const
{
    // The MFC main window counts only once it has a handle; until then the core's window stands
    // in. The answer may be null, and GetDC then gives the device context of the whole screen.
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd()) return main->GetSafeHwnd();
    return GetCore() ? GetCore()->GetMainWnd() : nullptr;
}

RasterTarget GdiPaintModule::Target(uint32_t* pixels) const
{
    // The background and the composition are drawn with the same box cache. It is mutable, which
    // lets this const method hand out a writable pointer to it.
    return {pixels, static_cast<int32_t>(m_nViewWidth), static_cast<int32_t>(m_nViewHeight), 0, &m_boxes};
}

BOOL GdiPaintModule::Init()
{
    HWND main = MainWindow();
    if (HDC dc = GetDC(main)) {
        // A depth of 0 or less is ignored and the member keeps its earlier value.
        int bits = GetDeviceCaps(dc, BITSPIXEL);
        if (bits > 0) m_nBitsPerPixel = static_cast<uint32_t>(bits);
        ReleaseDC(main, dc);
    }
    BOOL ok = PaintModule::Init();
    if (ok) RunLog("%s", "GDI PaintModule Load!");
    if (GetCore()) GetCore()->SetInt(LUMADEX_SETTING_RENDERER, 1);
    return ok;
}

void GdiPaintModule::ReleaseBuffers()
{
    m_pBackground.reset();
    m_pComposition.reset();
    m_pOutput.reset();
    // May point into the bitmap's own rows, so it is dropped together with the buffers, before the
    // bitmap goes.
    m_pOutputPixels = nullptr;
    m_pScreen.Reset();
    if (m_hMemDC) {
        // A bitmap cannot be deleted while a device context holds it. The old one is selected back
        // and the context deleted first, and only then is the bitmap freed.
        SelectObject(m_hMemDC, m_hOldBitmap);
        DeleteDC(m_hMemDC);
        m_hMemDC = nullptr;
        m_hOldBitmap = nullptr;
    }
    if (m_hBitmap) {
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    m_pBitmapBits = nullptr;
    m_nBitmapStride = 0;
}

BOOL GdiPaintModule::Release()
{
    ReleaseBuffers();
    // With the size at 0, a later SetViewSize of the same size builds the buffers again instead of
    // returning early.
    m_nViewWidth = m_nViewHeight = 0;
    return PaintModule::Release();
}

int32_t GdiPaintModule::HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2)
{
    if (cmd == LUMADEX_CMD_PRESENT) {
        // A param1 of 0 becomes a null device context, which makes Present choose the engine
        // window itself.
        Present(reinterpret_cast<HDC>(param1));
        return 0;
    }
    return PaintModule::HandleCommand(cmd, param1, param2);
}

void GdiPaintModule::SetViewSize(uint32_t width, uint32_t height)
{
    if (width == m_nViewWidth && height == m_nViewHeight) return;
    // The new size is stored before the old buffers go; ReleaseBuffers leaves the size alone.
    m_nViewWidth = width;
    m_nViewHeight = height;
    ReleaseBuffers();
    // Widened before multiplying, so the product is not cut to 32 bits where size_t is wider. A
    // view without area ends here, with its size stored and no buffers.
    size_t pixels = static_cast<size_t>(width) * height;
    if (pixels == 0) return;
    m_pBackground = FrameBuffer(pixels);
    m_pComposition = FrameBuffer(pixels);
    // Both are written whole, the background when the scene is first drawn and the composition by the first frame:
    // their pages are made ready meanwhile.
    m_pBackground.Prefault();
    m_pComposition.Prefault();
    // Packed rows in the screen's format: 1024 x 768 at 16 bits takes 1,572,864 bytes.
    if (m_nBitsPerPixel != 32) m_pScreen = LargeBuffer(pixels * m_nBitsPerPixel / 8);
    HWND main = MainWindow();
    HDC window = GetDC(main);
    m_hMemDC = CreateCompatibleDC(window);
    if (m_hMemDC) {
        SetGraphicsMode(m_hMemDC, GM_ADVANCED);
        // A top-down DIB section: a frame writes its rectangles straight into the bitmap's rows.
        const int nBits = m_nBitsPerPixel == 16 || m_nBitsPerPixel == 24 ? static_cast<int>(m_nBitsPerPixel) : 32;
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = static_cast<LONG>(width);
        // The negative height puts row 0 at the top, so y times the stride finds a row directly.
        bmi.bmiHeader.biHeight = -static_cast<LONG>(height);
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = static_cast<WORD>(nBits);
        bmi.bmiHeader.biCompression = BI_RGB;
        void* pBits = nullptr;
        m_hBitmap = CreateDIBSection(window, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
        m_pBitmapBits = static_cast<uint8_t*>(pBits);
        // DIB rows are padded to four bytes. A width of 101 at 24 bits is 2424 bits, which rounds
        // up to 76 words or 304 bytes, while the packed row has 303.
        m_nBitmapStride = (static_cast<size_t>(width) * static_cast<size_t>(nBits) + 31) / 32 * 4;
        // The bitmap selected before is kept, because ReleaseBuffers must put it back before
        // deleting the context.
        m_hOldBitmap = SelectObject(m_hMemDC, m_hBitmap);
        SetBkMode(m_hMemDC, TRANSPARENT);
    }
    if (window) ReleaseDC(main, window);
    // On a 32-bit screen the bitmap's rows are the output buffer's very layout: the finished rectangles are
    // copied into the bitmap itself, and a second frame-sized buffer would only hold the same pixels.
    if (m_nBitsPerPixel == 32 && m_pBitmapBits) {
        m_pOutputPixels = reinterpret_cast<uint32_t*>(m_pBitmapBits);
    } else {
        m_pOutput = FrameBuffer(pixels);
        m_pOutputPixels = m_pOutput.get();
    }
    // All or nothing: if a needed buffer is missing, the rest is released too. The size returns to
    // 0 so that the next call with the same size tries again.
    if (!m_pBackground || !m_pOutputPixels || !m_pComposition || (m_nBitsPerPixel != 32 && m_pScreen.Empty())) {
        ReleaseBuffers();
        m_nViewWidth = m_nViewHeight = 0;
    }
}

// Takes over the batch: its rectangles are clamped in place and it is freed at the end, so the
// caller must not touch it afterwards.
void GdiPaintModule::RenderFrame(DrawBatch* batch)
{
    if (!batch) return;
    m_nViewCentreX = batch->viewCentreX;
    m_nViewCentreY = batch->viewCentreY;
    // Without a view both are 0, so the clamping below leaves no rectangle with any area.
    int32_t w = static_cast<int32_t>(m_nViewWidth), h = static_cast<int32_t>(m_nViewHeight);
    RECT bounds{0, 0, 0, 0};
    int64_t area = 0;
    for (uint32_t i = 0; i < batch->rectCount; ++i) {
        ClampRect(&batch->rects[i], w, h);
        const RECT& r = batch->rects[i];
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // UnionRect ignores an empty rectangle, so the zero box at the start does not pull the
        // bounds towards the corner.
        UnionRect(&bounds, &bounds, &r);
        area += static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
    }
    const int64_t boundsArea = static_cast<int64_t>(bounds.right - bounds.left) * (bounds.bottom - bounds.top);
    // Two 100 x 100 rectangles at x 0 and x 900 have bounds of 100,000 pixels against an area of
    // 20,000, more than twice as much, so they are composed apart. Side by side, bounds and area
    // are both 20,000 and one pass does for both. Overlapping parts count twice in the area, which
    // favours the single pass.
    if (batch->rectCount > 1 && boundsArea > 2 * area) {
        // Rectangles far apart (pulsing signs at three seats): each is composed on its own, so that a picture
        // behind all of them (the table) is drawn where they are, not across the box between them. Each
        // starts from the background again: where two overlap, the later one draws the records once more.
        for (uint32_t i = 0; i < batch->rectCount; ++i) {
            const RECT& r = batch->rects[i];
            if (r.right <= r.left || r.bottom <= r.top) continue;
            // The background must be restored before the records are drawn, or blended pictures
            // would build up on the pixels of the previous frame.
            CopyRect(m_pComposition.get(), m_pBackground.get(), r, m_nViewWidth);
            m_rcFrameBounds = r;
            m_bClipToFrame = true;
            for (struct DrawRecord* d = batch->first; d; d = d->next) DrawRecord(d, d->image);
        }
    } else {
        for (uint32_t i = 0; i < batch->rectCount; ++i)
            CopyRect(m_pComposition.get(), m_pBackground.get(), batch->rects[i], m_nViewWidth);
        m_rcFrameBounds = bounds;
        // A batch without rectangles reaches no output; its records are drawn as they are.
        m_bClipToFrame = bounds.right > bounds.left;
        // The list runs from first to last, so a later record lies over an earlier one. All
        // backgrounds are restored by now; restoring one after this would wipe out finished
        // pictures.
        for (struct DrawRecord* d = batch->first; d; d = d->next) DrawRecord(d, d->image);
    }
    // Switched off again so that a DrawRecord or DrawImage call outside a frame is not cut to this
    // frame's box.
    m_bClipToFrame = false;
    // The output is touched only once composing is over, so Present never finds a half-drawn frame
    // in it.
    for (uint32_t i = 0; i < batch->rectCount; ++i)
        CopyRect(m_pOutputPixels, m_pComposition.get(), batch->rects[i], m_nViewWidth);
    ConvertOutput(batch->rects, batch->rectCount);
    HWND engine = GetCore() ? GetCore()->GetMainWnd() : nullptr;
    // Comes after the conversion, because painting copies from the bitmap. FALSE leaves the
    // window's background unerased, which would otherwise flicker.
    for (uint32_t i = 0; i < batch->rectCount; ++i) InvalidateRect(engine, &batch->rects[i], FALSE);
    FreeDrawBatch(batch);
}

void GdiPaintModule::DrawRecord(struct DrawRecord* record, CImageRefBase* reference)
{
    if (!record || !reference) return;
    if (!reference->IsValid()) {
        // Only a CImageRef can be refreshed. If the reference is of another type or the refresh
        // fails, the record is skipped for this frame.
        CImageRef* ref = dynamic_cast<CImageRef*>(reference);
        if (!ref || !RefreshRef(ref)) return;
    }
    if (reference->IsHidden()) return;
    DrawImage(record, reference);
}

DrawParams GdiPaintModule::MakeDrawParams(const struct DrawRecord& record) const
{
    const GeometryBlock& g = record.geometry;
    DrawParams p{};
    p.angle = g.angle;
    p.width = static_cast<int32_t>(g.width);
    p.height = static_cast<int32_t>(g.height);
    p.sceneX = static_cast<int32_t>(g.x);
    p.sceneY = static_cast<int32_t>(g.y);
    // Scene to window: the view's centre lands in the middle of the view. With a width of 1024 and
    // the centre at 600, scene x 100 gives 100 - 600 + 512 = 12. The clip rectangle further down
    // is passed on in scene coordinates.
    p.screenX = static_cast<int32_t>(g.x - m_nViewCentreX + static_cast<int32_t>(m_nViewWidth / 2));
    p.screenY = static_cast<int32_t>(g.y - m_nViewCentreY + static_cast<int32_t>(m_nViewHeight / 2));
    p.radius = SpriteRadius(p.width, p.height);
    p.flags = g.flags;
    p.clipLeft = g.clipLeft;
    p.clipTop = g.clipTop;
    p.clipRight = g.clipRight;
    p.clipBottom = g.clipBottom;
    return p;
}

void GdiPaintModule::DrawImage(struct DrawRecord* record, CImageRefBase* reference)
{
    CImageRef* ref = dynamic_cast<CImageRef*>(reference);
    if (!record || !ref || !m_pComposition) return;
    ImageRefState state = ref->GetState();
    // A picture decoded beside the main thread is whole before it is drawn, and a damaged one is not drawn.
    if (!state.record || !ImagePixelsReady(state.record->pixels)) return;
    DrawParams p = MakeDrawParams(*record);
    if (m_bClipToFrame) {
        // The frame's box, in the coordinates of the record's clip rectangle.
        const int32_t dx = p.screenX - p.sceneX, dy = p.screenY - p.sceneY;
        // Taking the offset away turns window pixels into scene ones. A record at scene x 100
        // shown at 12 has dx -88, so a box starting at window x 0 starts at scene x 88.
        RECT box{m_rcFrameBounds.left - dx, m_rcFrameBounds.top - dy, m_rcFrameBounds.right - dx,
                 m_rcFrameBounds.bottom - dy};
        // A record with a clip of its own is cut to the overlap of both boxes, and is not drawn
        // when they do not meet. Only the local parameters change, so the same record can be drawn
        // again for the next rectangle.
        if (p.flags & OBJECT_FLAG_CLIP) {
            box.left = std::max<LONG>(box.left, p.clipLeft);
            box.top = std::max<LONG>(box.top, p.clipTop);
            box.right = std::min<LONG>(box.right, p.clipRight);
            box.bottom = std::min<LONG>(box.bottom, p.clipBottom);
            if (box.right <= box.left || box.bottom <= box.top) return;
        }
        p.flags |= OBJECT_FLAG_CLIP;
        p.clipLeft = box.left;
        p.clipTop = box.top;
        p.clipRight = box.right;
        p.clipBottom = box.bottom;
    }
    // The frames of a picture lie below one another, and the record's height is that of one frame:
    // height 64, frame 3 and srcY 10 start at row 202. The sum is made in 64 bits, and a row
    // beyond the int32_t range is refused rather than wrapped.
    int64_t srcY = static_cast<int64_t>(state.record->height) * state.frame + state.srcY;
    if (srcY > INT32_MAX) return;
    RasterizeSprite(Target(m_pComposition.get()), &p, *state.record, state.srcX, static_cast<int32_t>(srcY),
                    state.width, state.height, record->geometry.alpha, state.matteColor);
}

BOOL GdiPaintModule::LoadImage(const NameKey& key)
{
    ResourceModule* resources = static_cast<ResourceModule*>(m_pResources);
    if (!resources || !resources->HasEntry(key)) return FALSE;
    ResourceEntry* entry = resources->ReadEntry(key);
    if (!entry) return FALSE;
    ImageRecord record{};
    // The decoded image replaces the bytes; a later load reads them again.
    uint8_t* data = entry->data;
    // The entry gives up its pointer before decoding, so it no longer refers to bytes that the
    // decoder has taken.
    entry->data = nullptr;
    if (!DecodeImageBlock(data, entry->size, entry->typeHash, &record, m_pszLoadingName)) return FALSE;
    record.imageId = 0;
    record.framesPerRow = 1;
    record.registeredAt = 0;
    // Reached only after a successful decode, so a picture that fails to decode is never
    // registered.
    RegisterImage(key.rs, key.js, key.h31, &record);
    return TRUE;
}

void GdiPaintModule::DrawToBackground(const ImageRefState* state, int32_t x, int32_t y, int32_t width,
                                      int32_t height, double angle)
{
    if (!state || !state->record || !m_pBackground || !ImagePixelsReady(state->record->pixels)) return;
    DrawParams p{};
    p.angle = angle;
    // The parameters hold the picture's middle, so half the size is added to x and y: x 10 and
    // width 51 give 35. Scene and window positions are equal because the view's centre plays no
    // part here, and with no flags set no clip applies.
    p.screenX = p.sceneX = x + width / 2;
    p.screenY = p.sceneY = y + height / 2;
    p.width = width;
    p.height = height;
    int64_t srcY = static_cast<int64_t>(state->record->height) * state->frame + state->srcY;
    if (srcY > INT32_MAX) return;
    RasterizeSprite(Target(m_pBackground.get()), &p, *state->record, state->srcX, static_cast<int32_t>(srcY),
                    state->width, state->height, 1.0, state->matteColor);
}

uint32_t GdiPaintModule::FillBackground(COLORREF color)
{
    // A COLORREF keeps red in the low byte, the buffers keep blue there, so the two change places:
    // 0x00336699 becomes 0xFF996633. The pixel is answered even when there is no background to
    // fill.
    uint32_t pixel = 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    if (m_pBackground) std::fill_n(m_pBackground.get(), static_cast<size_t>(m_nViewWidth) * m_nViewHeight, pixel);
    return pixel;
}

// Hands out the live buffer, not a copy. The pointer is null before a view exists and goes stale
// when SetViewSize rebuilds the buffers or Release frees them.
void GdiPaintModule::GetBackgroundSurface(BackgroundSurface* out)
{
    if (!out) return;
    *out = {m_pBackground.get(), m_nViewWidth, m_nViewHeight, m_nBitsPerPixel, IMAGE_DEFAULT_COLOR_KEY};
}

void GdiPaintModule::CopyImageRecord(ImageRecord* destination, const ImageRecord* source)
{
    ::CopyImageRecord(source, destination, true);
}

void GdiPaintModule::FreeImageRecord(ImageRecord* record)
{
    // Another record may get the same pixels' address; none of the kept boxes may be taken for it.
    m_boxes.Clear();
    ::FreeImageRecord(record);
}

void GdiPaintModule::Present(HDC hdc)
{
    if (!m_hMemDC) return;
    const int w = static_cast<int>(m_nViewWidth), h = static_cast<int>(m_nViewHeight);
    // A given device context gets the whole view, whatever part of the window is invalid.
    if (hdc) {
        BitBlt(hdc, 0, 0, w, h, m_hMemDC, 0, 0, SRCCOPY);
        m_nPresentedPixels += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        return;
    }
    HWND engine = GetCore() ? GetCore()->GetMainWnd() : nullptr;
    RECT update[platform::DirtyRegion::MAX_RECTS];
    // The count is held to the array's size, so the loop below cannot read past its end.
    int n = std::min(GetUpdateRects(engine, update, static_cast<int>(platform::DirtyRegion::MAX_RECTS)),
                     static_cast<int>(platform::DirtyRegion::MAX_RECTS));
    if (n == 0) {
        update[0] = RECT{0, 0, w, h};
        n = 1;
    }
    HDC window = GetDC(engine);
    if (!window) return;
    for (int i = 0; i < n; ++i) {
        RECT r = update[i];
        // The window may be larger than the view, and the bitmap has nothing to copy beyond it.
        ClampRect(&r, w, h);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        BitBlt(window, r.left, r.top, r.right - r.left, r.bottom - r.top, m_hMemDC, r.left, r.top, SRCCOPY);
        m_nPresentedPixels += static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top);
    }
    ReleaseDC(engine, window);
}

void GdiPaintModule::ConvertOutput()
{
    const RECT whole{0, 0, static_cast<LONG>(m_nViewWidth), static_cast<LONG>(m_nViewHeight)};
    ConvertOutput(&whole, 1);
}

void GdiPaintModule::ConvertOutput(const RECT* prcRects, uint32_t nRects)
{
    if (!m_pOutputPixels) return;
    // At any other depth the report is sent and nothing is converted or counted.
    if (m_nBitsPerPixel != 32 && m_nBitsPerPixel != 24 && m_nBitsPerPixel != 16) {
        SendCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_SCREEN_DEPTH, 0, 0);
        return;
    }
    const int32_t w = static_cast<int32_t>(m_nViewWidth), h = static_cast<int32_t>(m_nViewHeight);
    const size_t nBytes = m_nBitsPerPixel / 8;
    for (uint32_t i = 0; i < nRects; ++i) {
        RECT r = prcRects[i];
        ClampRect(&r, w, h);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        const size_t n = static_cast<size_t>(r.right - r.left);
        // On a 32-bit screen the output is the bitmap: the composed rectangles are there already.
        for (int32_t y = r.top; m_nBitsPerPixel != 32 && y < r.bottom; ++y) {
            // The output has view-wide rows without padding, so its offsets count pixels; the
            // screen buffer uses the same offsets times the bytes of a pixel.
            const uint32_t* out = m_pOutputPixels + static_cast<size_t>(y) * m_nViewWidth + r.left;
            // The screen buffer keeps the packed rows; the bitmap's rows are padded to four bytes.
            uint8_t* screen = m_pScreen.Data() + (static_cast<size_t>(y) * m_nViewWidth + r.left) * nBytes;
            for (size_t x = 0; x < n; ++x) {
                const uint32_t p = out[x];
                if (m_nBitsPerPixel == 24) {
                    // Blue, green, red is the byte order of a 24-bit DIB: 0xFF996633 is stored as
                    // 33, 66, 99, and the alpha is dropped.
                    screen[x * 3] = static_cast<uint8_t>(p);
                    screen[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
                    screen[x * 3 + 2] = static_cast<uint8_t>(p >> 16);
                } else {
                    const uint16_t v = static_cast<uint16_t>((((p >> 16) & 0xFF) >> 3) << 11 |
                                                             (((p >> 8) & 0xFF) >> 2) << 5 | ((p & 0xFF) >> 3));
                    std::memcpy(screen + x * 2, &v, 2);
                }
            }
            // The screen buffer is filled even when there is no bitmap; only this last copy
            // depends on it.
            if (m_pBitmapBits)
                std::memcpy(m_pBitmapBits + static_cast<size_t>(y) * m_nBitmapStride + r.left * nBytes, screen, n * nBytes);
        }
        // Counted at 32 bits too, where the row loop does not run because RenderFrame has already
        // copied the pixels: 100 x 50 adds 20,000 bytes. Overlapping rectangles count once each.
        m_nConvertedBytes += n * static_cast<size_t>(r.bottom - r.top) * nBytes;
    }
}
