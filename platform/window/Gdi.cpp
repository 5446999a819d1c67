/*
 * Draws with bitmaps, brushes and device contexts, and tracks which parts of a window need
 * painting. Drawing calls check the handle against a table of live objects, resolve the context to
 * a pixel view, an origin and a clip, and write pixels there. Drawing on a window gathers dirty
 * rectangles, which go to the display when EndPaint or ReleaseDC frees the context. Window records
 * are read under the window system's mutex, which is released before messages are sent or the
 * display is called.
 */
#include "platform/window/Gdi.h"

#include "platform/base/File.h"
#include "platform/base/LargeBuffer.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

enum class GdiKind { Bitmap, Brush, Dc };

// The kind must stay the first member here and in the brush and the device context: AsBitmap and
// AsBrushObject read it through the bare handle before they know the type.
struct HBITMAP__ {
    GdiKind kind = GdiKind::Bitmap;
    int nWidth = 0;
    int nHeight = 0;
    int nBpp = 32;
    bool bTopDown = true;
    int nStride = 0;
    LargeBuffer bytes;
    // How many times the bitmap is selected into device contexts; DeleteObject refuses it while
    // this is above 0.
    int nSelected = 0;
};

struct HBRUSH__ {
    GdiKind kind = GdiKind::Brush;
    COLORREF color = 0;
    bool bNull = false;
    bool bStock = false;
};

enum class DcKind { Window, Memory, Screen };

// One struct serves all three kinds of context. A window context shares ownership of the surface,
// so its pixels stay alive until the context is freed even if the window lets go of them; a memory
// context draws into hBitmap.
struct HDC__ {
    GdiKind kind = GdiKind::Dc;
    DcKind dcKind = DcKind::Memory;
    HWND hWnd = nullptr;
    HWND hTop = nullptr;
    std::shared_ptr<GdiSurface> pSurface; // window DCs
    POINT ptOrigin{};                     // of the window's client area in the surface
    RECT rcClip{};                        // surface coordinates
    platform::DirtyRegion dirty;          // surface coordinates
    HBITMAP hBitmap = nullptr;            // memory DCs
    // Owned by the context: DeleteDC deletes it, even when another bitmap is selected by then.
    HBITMAP hDefaultBitmap = nullptr;
    HBRUSH hBrush = nullptr;
    int nBkMode = OPAQUE;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF textColor = 0;
    int nGraphicsMode = GM_COMPATIBLE;
    bool bPaint = false;
};

namespace {

using namespace platform;

// Never destroyed: a thread still painting while statics are torn down at exit finds the table intact.
std::mutex g_gdiMutex;
std::unordered_set<const void*>& g_objects = *new std::unordered_set<const void*>;

void Track(const void* p)
{
    std::lock_guard<std::mutex> lock(g_gdiMutex);
    g_objects.insert(p);
}
void Untrack(const void* p)
{
    std::lock_guard<std::mutex> lock(g_gdiMutex);
    g_objects.erase(p);
}
// Looks the address up without reading through it, so odd values such as the small numbers from
// GetSysColorBrush can be tested.
bool Live(const void* p)
{
    std::lock_guard<std::mutex> lock(g_gdiMutex);
    return p && g_objects.count(p);
}

HBITMAP AsBitmap(HGDIOBJ h) { return Live(h) && *static_cast<GdiKind*>(h) == GdiKind::Bitmap ? static_cast<HBITMAP>(h) : nullptr; }
HBRUSH AsBrushObject(HGDIOBJ h) { return Live(h) && *static_cast<GdiKind*>(h) == GdiKind::Brush ? static_cast<HBRUSH>(h) : nullptr; }
HDC AsDc(HDC h) { return Live(h) && h->kind == GdiKind::Dc ? h : nullptr; }

// A COLORREF has red in its low byte, a pixel has blue there: RGB(1, 2, 3) is 0x030201 and becomes
// 0xFF010203, with the alpha set to opaque.
uint32_t ColorToPixel(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
COLORREF PixelToColor(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// A rectangle of pixels of any of the layer's formats, addressed top-down.
struct PixelView {
    // The first byte in memory, which belongs to the bottom row when bTopDown is false.
    uint8_t* pBase = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    int nStride = 0;
    int nBpp = 32;
    bool bTopDown = true;

    // Checks no bounds, so callers clip first. In a bottom-up view of height 10, y = 0 is found at
    // memory row 9.
    uint8_t* At(int x, int y) const
    {
        const int row = bTopDown ? y : nHeight - 1 - y;
        return pBase + static_cast<ptrdiff_t>(row) * nStride + static_cast<ptrdiff_t>(x) * (nBpp / 8);
    }
    uint32_t Get(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        switch (nBpp) {
        // The alpha byte comes back as stored, while the other two formats have none and answer
        // opaque.
        case 32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case 24:
            return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
        default: {
            const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
            // Each channel has five bits; repeating its top three at the bottom stretches the
            // range to 0..255. 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
            const uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
            return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
        }
        }
    }
    void Set(int x, int y, uint32_t v) const
    {
        uint8_t* p = At(x, y);
        switch (nBpp) {
        case 32:
            std::memcpy(p, &v, 4);
            break;
        case 24:
            p[0] = v & 0xFF;
            p[1] = (v >> 8) & 0xFF;
            p[2] = (v >> 16) & 0xFF;
            break;
        default: {
            // Keeps the top five bits of each channel and leaves bit 15 clear. 132 goes back to
            // 16, so a pixel read by Get and written again does not drift.
            const uint16_t w = static_cast<uint16_t>((((v >> 19) & 0x1F) << 10) | (((v >> 11) & 0x1F) << 5) |
                                                     ((v >> 3) & 0x1F));
            p[0] = w & 0xFF;
            p[1] = w >> 8;
            break;
        }
        }
    }
};

// Rows are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes.
int StrideOf(int nWidth, int nBpp) { return ((nWidth * nBpp + 31) / 32) * 4; }

PixelView ViewOf(HBITMAP hbm)
{
    return PixelView{hbm->bytes.Data(), hbm->nWidth, hbm->nHeight, hbm->nStride, hbm->nBpp, hbm->bTopDown};
}

// The view borrows the surface's bytes and must not outlive it. Rows are taken as packed, four
// bytes a pixel with no padding.
PixelView ViewOf(GdiSurface& s)
{
    return PixelView{s.Bytes(), s.GetWidth(), s.GetHeight(), s.GetWidth() * 4,
                     32, true};
}

// Where a DC's drawing lands: a view, the DC's origin in it and the clip in view coordinates.
struct Target {
    PixelView view;
    POINT ptOrigin{};
    RECT rcClip{};
    // For a screen read the view points into this surface, so the view is good only as long as
    // this Target lives.
    GdiSurface captured; // the screen, when read
};

// Memory and screen contexts keep the origin at 0, 0. The screen can be read but not drawn on, and
// each read captures it afresh, so reading it pixel by pixel is costly.
bool TargetOf(HDC hdc, Target* pOut, bool bForReading)
{
    switch (hdc->dcKind) {
    case DcKind::Memory:
        if (!hdc->hBitmap) return false;
        pOut->view = ViewOf(hdc->hBitmap);
        pOut->rcClip = RECT{0, 0, hdc->hBitmap->nWidth, hdc->hBitmap->nHeight};
        return true;
    case DcKind::Window:
        if (!hdc->pSurface) return false;
        pOut->view = ViewOf(*hdc->pSurface);
        pOut->ptOrigin = hdc->ptOrigin;
        pOut->rcClip = hdc->rcClip;
        return true;
    case DcKind::Screen:
        if (!bForReading) return false;
        if (!WindowSystem::Get().Backend()->CaptureScreen(&pOut->captured)) return false;
        pOut->view = ViewOf(pOut->captured);
        pOut->rcClip = RECT{0, 0, pOut->captured.GetWidth(), pOut->captured.GetHeight()};
        return true;
    }
    return false;
}

// Takes surface coordinates already cut to the clip. Memory and screen contexts have nothing to
// present, so nothing is recorded for them.
void MarkDirty(HDC hdc, const RECT& rc)
{
    if (hdc->dcKind == DcKind::Window) hdc->dirty.Add(rc);
}

// A child window draws into the surface of its top-level window, at its own offset. The clip
// starts as the part of the window visible there and is narrowed to the paint rectangle, if one is
// given; an empty paint rectangle leaves an empty clip, so drawing has no effect. Null when there
// is no surface.
HDC NewWindowDc(HWND hWnd, const RECT* prcPaintClient)
{
    WindowSystem& ws = WindowSystem::Get();
    auto* pDc = new HDC__();
    pDc->dcKind = DcKind::Window;
    pDc->hWnd = hWnd;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        HWND hTop = ws.TopLevelOf(hWnd);
        WindowRecord* pTop = ws.Find(hTop);
        if (!pTop || !pTop->pSurface) {
            delete pDc;
            return nullptr;
        }
        pDc->hTop = hTop;
        pDc->pSurface = pTop->pSurface;
        pDc->ptOrigin = ws.OriginInTop(hWnd);
        pDc->rcClip = ws.VisibleInTop(hWnd);
        if (prcPaintClient) {
            RECT rc = *prcPaintClient;
            OffsetRect(&rc, pDc->ptOrigin.x, pDc->ptOrigin.y);
            IntersectRect(&pDc->rcClip, &pDc->rcClip, &rc);
        }
        RECT rcSurface{0, 0, pDc->pSurface->GetWidth(), pDc->pSurface->GetHeight()};
        // Pixel writes check no bounds, so this last cut is what keeps drawing within the
        // surface's memory.
        IntersectRect(&pDc->rcClip, &pDc->rcClip, &rcSurface);
    }
    Track(pDc);
    return pDc;
}

// Window drawing reaches the display here and not before. Call it without the window mutex, which
// PresentWindow takes. Lowering the count lets the bitmap be deleted once no context holds it.
void FreeDc(HDC hdc)
{
    if (hdc->dcKind == DcKind::Window && !hdc->dirty.IsEmpty()) PresentWindow(hdc->hTop, hdc->dirty);
    if (hdc->hBitmap) --hdc->hBitmap->nSelected;
    Untrack(hdc);
    delete hdc;
}

HBRUSH StockBrush(int i)
{
    static HBRUSH__ s_brushes[6];
    static const COLORREF s_colors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                         RGB(64, 64, 64),    RGB(0, 0, 0),       0};
    // A static initialiser runs once even when several threads arrive together, so the brushes are
    // filled and tracked before any caller gets one.
    static bool s_bInit = [] {
        for (int n = 0; n < 6; ++n) {
            s_brushes[n].color = s_colors[n];
            s_brushes[n].bNull = n == NULL_BRUSH;
            s_brushes[n].bStock = true;
            Track(&s_brushes[n]);
        }
        return true;
    }();
    (void)s_bInit;
    return (i >= 0 && i < 6) ? &s_brushes[i] : nullptr;
}

// A brush handle may be a small system-colour number plus one.
bool BrushColor(HBRUSH hbr, COLORREF* pColor)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(hbr);
    // Small values are decoded before the object table is asked: 6 means system colour 5.
    if (v > 0 && v <= 31) {
        *pColor = GetSysColor(static_cast<int>(v - 1));
        return true;
    }
    HBRUSH p = AsBrushObject(hbr);
    // A null brush has no colour to give, so FillRect with it draws nothing and answers 0.
    if (!p || p->bNull) return false;
    *pColor = p->color;
    return true;
}

// Takes rc in the context's coordinates and shifts its own copy into the view's; cutting it to the
// clip before the loops is what permits the unchecked Set calls.
void FillView(Target& t, RECT rc, uint32_t pixel)
{
    OffsetRect(&rc, t.ptOrigin.x, t.ptOrigin.y);
    if (!IntersectRect(&rc, &rc, &t.rcClip)) return;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) t.view.Set(x, y, pixel);
    }
}

HBITMAP NewBitmap(int w, int h, int nBpp, bool bTopDown)
{
    // The limit also keeps StrideOf within an int: at most 32768 * 32 = 1048576 bits a row.
    if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return nullptr;
    auto* p = new HBITMAP__();
    p->nWidth = w;
    p->nHeight = h;
    p->nBpp = nBpp;
    p->bTopDown = bTopDown;
    p->nStride = StrideOf(w, nBpp);
    p->bytes = LargeBuffer(static_cast<size_t>(p->nStride) * static_cast<size_t>(h));
    // Empty after asking for at least one row means that the memory could not be had.
    if (p->bytes.Empty()) {
        delete p;
        return nullptr;
    }
    Track(p);
    return p;
}

} // namespace

namespace platform {

// Takes its own share of the surface under the mutex and calls the display after releasing it,
// since display calls must be made with no window lock held. The share keeps the pixels alive if
// the window goes away meanwhile.
void PresentWindow(HWND hTop, const DirtyRegion& dirty)
{
    WindowSystem& ws = WindowSystem::Get();
    std::shared_ptr<GdiSurface> pSurface;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hTop);
        if (!p || !p->pSurface || !p->bCreated) return;
        pSurface = p->pSurface;
    }
    DirtyRegion rgn = dirty;
    // The surface is looked up anew and need not be the one that was drawn on, so the rectangles
    // are cut to its present size: the display expects them inside.
    rgn.Clip(RECT{0, 0, pSurface->GetWidth(), pSurface->GetHeight()});
    if (rgn.IsEmpty()) return;
    ws.Backend()->Present(hTop, *pSurface, rgn.Rects().data(), static_cast<int>(rgn.Rects().size()));
}

// Keeps the two forms of the update in step: rcUpdate is the bounding box, rgnUpdate the separate
// rectangles. Call it with the window mutex held, and change neither form alone.
void AddUpdate(WindowRecord* p, const RECT& rc)
{
    if (IsRectEmpty(&rc)) return;
    UnionRect(&p->rcUpdate, &p->rcUpdate, &rc);
    p->rgnUpdate.Add(rc);
}

void ClearUpdate(WindowRecord* p)
{
    p->rcUpdate = RECT{0, 0, 0, 0};
    p->rgnUpdate.Clear();
}

// Copies the window's rectangle out of its top-level surface as it stands there, so children drawn
// into the same area are included. The alpha is forced to opaque, and pOut is resized to the
// window.
bool ReadWindowPixels(HWND hWnd, GdiSurface* pOut)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    WindowRecord* pTop = ws.Find(ws.TopLevelOf(hWnd));
    if (!p || !pTop || !pTop->pSurface || !pOut) return false;
    POINT org = ws.OriginInTop(hWnd);
    const int w = p->rcWindow.right - p->rcWindow.left;
    const int h = p->rcWindow.bottom - p->rcWindow.top;
    pOut->Resize(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) pOut->Row(y)[x] = pTop->pSurface->GetPixel(org.x + x, org.y + y) | 0xFF000000u;
    }
    return true;
}

} // namespace platform

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return FALSE;
    RECT rcClient{0, 0, p->rcWindow.right - p->rcWindow.left, p->rcWindow.bottom - p->rcWindow.top};
    RECT rc = lpRect ? *lpRect : rcClient;
    // A rectangle wholly outside the window is a success that changes nothing and wakes nobody.
    if (!IntersectRect(&rc, &rc, &rcClient)) return TRUE;
    AddUpdate(p, rc);
    // Only ever raised here, so a later call without bErase does not cancel an erase already asked
    // for.
    if (bErase) p->bErase = true;
    // Nothing is painted in this call: waking the window's queue lets its thread find the update.
    p->pQueue->Wake();
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return FALSE;
    // The update region is kept as its bounding box: only a rectangle that covers it empties it.
    RECT rcUnion;
    // The union equals lpRect only when lpRect contains the whole update. Validating 0,0,50,50
    // against an update of 40,40,60,60 gives a union of 0,0,60,60, so the update stays in full.
    if (!lpRect || (UnionRect(&rcUnion, lpRect, &p->rcUpdate) && EqualRect(&rcUnion, lpRect))) {
        ClearUpdate(p);
        p->bErase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL /*bErase*/)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return FALSE;
    if (lpRect) *lpRect = p->rcUpdate;
    // Asking leaves the update pending; BeginPaint or ValidateRect clears it.
    return !IsRectEmpty(&p->rcUpdate);
}

// Answers the full count even when nMax is smaller or prcOut is null, so a caller can ask for the
// number first. Call it before BeginPaint, which empties the list.
int GetUpdateRects(HWND hWnd, RECT* prcOut, int nMax)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return 0;
    const std::vector<RECT>& rects = p->rgnUpdate.Rects();
    for (int i = 0; prcOut && i < nMax && i < static_cast<int>(rects.size()); ++i) prcOut[i] = rects[i];
    return static_cast<int>(rects.size());
}

namespace {

// Copies what it needs under the mutex and sends WM_PAINT after releasing it, because a handler
// that calls BeginPaint takes the same mutex and would deadlock. The child list is a snapshot: a
// child destroyed meanwhile is not found and is passed over.
void PaintNow(HWND hWnd, bool bChildren)
{
    WindowSystem& ws = WindowSystem::Get();
    bool bNeeds = false;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p || !ws.IsShown(hWnd)) return;
        bNeeds = !IsRectEmpty(&p->rcUpdate);
        if (bChildren) kids = p->children;
    }
    if (bNeeds) SendMessage(hWnd, WM_PAINT, 0, 0);
    // Each child's update is read after the parent has painted, so children that the parent's
    // BeginPaint invalidated are painted in this same pass.
    for (HWND c : kids) PaintNow(c, true);
}

} // namespace

BOOL UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd)) return FALSE;
    // Children composed into this window paint after it, so the pixels it shows are whole.
    PaintNow(hWnd, true);
    return TRUE;
}

// The steps run in a fixed order, so RDW_VALIDATE in the same call can take back what
// RDW_INVALIDATE added before the paint step looks at it.
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void* /*hrgnUpdate*/, UINT flags)
{
    if (!IsWindow(hWnd)) return FALSE;
    if (flags & RDW_INVALIDATE) {
        InvalidateRect(hWnd, lprcUpdate, (flags & RDW_ERASE) ? TRUE : FALSE);
        if (flags & RDW_ALLCHILDREN) {
            WindowSystem& ws = WindowSystem::Get();
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            // Uses the window's whole pending box, which may be larger than the rectangle passed
            // in. The lock is taken only now because InvalidateRect above takes it too.
            if (WindowRecord* p = ws.Find(hWnd)) InvalidateChildrenOver(hWnd, p->rcUpdate);
        }
    }
    if (flags & RDW_VALIDATE) ValidateRect(hWnd, lprcUpdate);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(hWnd, (flags & RDW_ALLCHILDREN) != 0);
    return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint)
{
    if (!lpPaint) return nullptr;
    // Clearing first leaves a null hdc on the failing returns, and EndPaint then answers FALSE
    // without freeing anything.
    std::memset(lpPaint, 0, sizeof(*lpPaint));
    WindowSystem& ws = WindowSystem::Get();
    RECT rcPaint{};
    bool bErase = false;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        WindowRecord* p = ws.Find(hWnd);
        if (!p) return nullptr;
        rcPaint = p->rcUpdate;
        bErase = p->bErase;
        // Read and cleared under one lock, so an InvalidateRect that arrives during the painting
        // starts a new update instead of being wiped at the end.
        ClearUpdate(p);
        p->bErase = false;
        // What this window paints may cover its children: they paint again after it.
        if (!IsRectEmpty(&rcPaint)) InvalidateChildrenOver(hWnd, rcPaint);
    }
    // Called after the block above has released the mutex, which it takes itself. The context can
    // draw only inside rcPaint.
    HDC hdc = NewWindowDc(hWnd, &rcPaint);
    if (!hdc) return nullptr;
    hdc->bPaint = true;
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = rcPaint;
    lpPaint->fErase = FALSE;
    // The handler erases through the new context, so it must exist first. fErase is TRUE only when
    // an erase was asked for and the handler answered 0, which leaves the background to the
    // painter.
    if (bErase) lpPaint->fErase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND /*hWnd*/, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint) return FALSE;
    HDC hdc = AsDc(lpPaint->hdc);
    if (!hdc) return FALSE;
    FreeDc(hdc);
    return TRUE;
}

HDC GetDC(HWND hWnd)
{
    if (!hWnd) {
        auto* pDc = new HDC__();
        pDc->dcKind = DcKind::Screen;
        Track(pDc);
        return pDc;
    }
    return NewWindowDc(hWnd, nullptr);
}

int ReleaseDC(HWND /*hWnd*/, HDC hDC)
{
    HDC hdc = AsDc(hDC);
    // Memory contexts are turned away because DeleteDC must also delete their one-pixel bitmap.
    if (!hdc || hdc->dcKind == DcKind::Memory) return 0;
    FreeDc(hdc);
    return 1;
}

HDC CreateCompatibleDC(HDC /*hdc*/)
{
    auto* pDc = new HDC__();
    pDc->dcKind = DcKind::Memory;
    // A memory DC starts with a one-pixel bitmap, as on the desktop.
    pDc->hDefaultBitmap = NewBitmap(1, 1, 32, true);
    pDc->hBitmap = pDc->hDefaultBitmap;
    ++pDc->hBitmap->nSelected;
    Track(pDc);
    return pDc;
}

BOOL DeleteDC(HDC hDC)
{
    HDC hdc = AsDc(hDC);
    if (!hdc || hdc->dcKind != DcKind::Memory) return FALSE;
    // Fetched before FreeDc deletes the context, and deleted only after it: FreeDc still lowers
    // the count of the selected bitmap, which may be this very one.
    HBITMAP hDefault = hdc->hDefaultBitmap;
    FreeDc(hdc);
    if (hDefault) {
        Untrack(hDefault);
        delete hDefault;
    }
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int nIndex)
{
    HDC p = AsDc(hdc);
    switch (nIndex) {
    case BITSPIXEL:
        // Only a memory context reports its bitmap's depth; other contexts, and handles that are
        // not live, answer 32.
        if (p && p->dcKind == DcKind::Memory && p->hBitmap) return p->hBitmap->nBpp;
        return 32;
    case PLANES:
        return 1;
    case HORZRES: {
        RECT rc = WindowSystem::Get().Backend()->GetScreenRect();
        return rc.right - rc.left;
    }
    case VERTRES: {
        RECT rc = WindowSystem::Get().Backend()->GetScreenRect();
        return rc.bottom - rc.top;
    }
    default:
        return 0;
    }
}

HBITMAP CreateCompatibleBitmap(HDC /*hdc*/, int cx, int cy) { return NewBitmap(cx, cy, 32, true); }

HBITMAP CreateDIBSection(HDC /*hdc*/, const BITMAPINFO* pbmi, UINT /*usage*/, void** ppvBits, void* /*hSection*/,
                         DWORD /*offset*/)
{
    // Cleared first so that every refusal below leaves the caller with null bits.
    if (ppvBits) *ppvBits = nullptr;
    if (!pbmi) return nullptr;
    const BITMAPINFOHEADER& bih = pbmi->bmiHeader;
    if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biPlanes != 1) return nullptr;
    if (bih.biBitCount != 32 && bih.biBitCount != 24 && bih.biBitCount != 16) return nullptr;
    if (bih.biCompression != BI_RGB) return nullptr;
    // This value has no positive counterpart in an int, so negating it below would overflow.
    if (bih.biHeight == INT32_MIN) return nullptr;
    // The sign of the height carries the row order: -480 means 480 rows with the top one first in
    // memory.
    const bool bTopDown = bih.biHeight < 0;
    HBITMAP hbm = NewBitmap(bih.biWidth, bTopDown ? -bih.biHeight : bih.biHeight, bih.biBitCount, bTopDown);
    // A DIB section is its owner's to write in place, whole: its pages are made ready meanwhile.
    if (hbm) hbm->bytes.Prefault();
    // The pointer leads into the bitmap's own memory and ends with it in DeleteObject.
    if (hbm && ppvBits) *ppvBits = hbm->bytes.Data();
    return hbm;
}

LONG SetBitmapBits(HBITMAP hBitmap, DWORD cb, const void* pvBits)
{
    HBITMAP hbm = AsBitmap(hBitmap);
    if (!hbm || !pvBits) return 0;
    // Rows are packed as the bitmap's format holds them, top first, padded to two bytes.
    const int nRow = ((hbm->nWidth * hbm->nBpp + 15) / 16) * 2;
    const auto* pSrc = static_cast<const uint8_t*>(pvBits);
    DWORD nDone = 0;
    // Only whole rows are taken. A bitmap 3 pixels wide at 24 bits reads 10 bytes a row, though it
    // stores 12; with cb = 25 two rows are copied and 20 is returned.
    for (int y = 0; y < hbm->nHeight && nDone + static_cast<DWORD>(nRow) <= cb; ++y) {
        const int row = hbm->bTopDown ? y : hbm->nHeight - 1 - y;
        std::memcpy(hbm->bytes.Data() + static_cast<size_t>(row) * hbm->nStride, pSrc + nDone, nRow);
        nDone += nRow;
    }
    return static_cast<LONG>(nDone);
}

int GetDIBits(HDC /*hdc*/, HBITMAP hBitmap, UINT start, UINT cLines, void* lpvBits, BITMAPINFO* lpbmi, UINT /*usage*/)
{
    HBITMAP hbm = AsBitmap(hBitmap);
    if (!hbm || !lpbmi) return 0;
    BITMAPINFOHEADER& bih = lpbmi->bmiHeader;
    if (bih.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    // A bit count of 0 asks for the description alone: the header is filled in and no pixels are
    // copied, even when lpvBits is given.
    if (bih.biBitCount == 0) {
        bih.biWidth = hbm->nWidth;
        bih.biHeight = hbm->bTopDown ? -hbm->nHeight : hbm->nHeight;
        bih.biPlanes = 1;
        bih.biBitCount = static_cast<WORD>(hbm->nBpp);
        bih.biCompression = BI_RGB;
        bih.biSizeImage = static_cast<DWORD>(hbm->nStride * hbm->nHeight);
        return hbm->nHeight;
    }
    if (bih.biBitCount != 32 && bih.biBitCount != 24 && bih.biBitCount != 16) return 0;
    if (bih.biWidth != hbm->nWidth) return 0;
    const bool bTopDown = bih.biHeight < 0;
    const int nStride = StrideOf(hbm->nWidth, bih.biBitCount);
    // The size of the whole bitmap in the requested format, not of the lines asked for. A call
    // with null lpvBits stops after it, so a caller can learn how much to allocate.
    bih.biSizeImage = static_cast<DWORD>(nStride * hbm->nHeight);
    if (!lpvBits) return hbm->nHeight;
    if (start >= static_cast<UINT>(hbm->nHeight)) return 0;
    const UINT nLines = std::min<UINT>(cLines, hbm->nHeight - start);
    // Scan lines count from the bottom of a bottom-up result, from the top of a top-down one.
    PixelView dst{static_cast<uint8_t*>(lpvBits), hbm->nWidth, static_cast<int>(nLines), nStride, bih.biBitCount,
                  bTopDown};
    PixelView src = ViewOf(hbm);
    for (UINT i = 0; i < nLines; ++i) {
        // With height 10, start 2 and 3 lines, a bottom-up result reads source row 7 first and
        // writes it to view row 2, which is the first row in memory; a top-down result reads
        // source row 2 into view row 0.
        const int ySrc = bTopDown ? static_cast<int>(start + i) : hbm->nHeight - 1 - static_cast<int>(start + i);
        const int yDst = bTopDown ? static_cast<int>(i) : static_cast<int>(nLines) - 1 - static_cast<int>(i);
        for (int x = 0; x < hbm->nWidth; ++x) dst.Set(x, yDst, src.Get(x, ySrc));
    }
    return static_cast<int>(nLines);
}

// Answers for bitmaps only. A null pv asks for the size needed, and the address filled in points
// at the live pixels, not at a copy.
int GetObject(HGDIOBJ h, int c, void* pv)
{
    HBITMAP hbm = AsBitmap(h);
    if (!hbm) return 0;
    if (!pv) return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{0, hbm->nWidth, hbm->nHeight, hbm->nStride, 1, static_cast<WORD>(hbm->nBpp), hbm->bytes.Data()};
    std::memcpy(pv, &bm, sizeof(bm));
    return sizeof(BITMAP);
}

// Turns an uncompressed BMP file of 8, 24 or 32 bits into a top-down 32-bit bitmap at the file's
// own size, ignoring the size asked for. A header that fails a check gives null before any bitmap
// is made.
HGDIOBJ LoadImage(HINSTANCE /*hInst*/, LPCSTR name, UINT type, int /*cx*/, int /*cy*/, UINT fuLoad)
{
    if (type != IMAGE_BITMAP || !(fuLoad & LR_LOADFROMFILE) || !name) return nullptr;
    // The name is a Windows-form path, as the program builds it from its folders.
    std::vector<uint8_t> data;
    if (!ReadAllBytes(name, data, 64u << 20)) return nullptr;
    // Joins bytes in little-endian order, so the offset needs no alignment. It checks no bounds:
    // the offset must already be known to lie inside the data.
    auto u16 = [&](size_t o) { return static_cast<uint32_t>(data[o] | (data[o + 1] << 8)); };
    auto u32 = [&](size_t o) { return u16(o) | (u16(o + 2) << 16); };
    // 54 bytes hold the file header of 14 and the info header of 40, so the fixed reads below, the
    // last of which ends at byte 50, stay inside.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return nullptr;
    const uint32_t nOffset = u32(10);
    const uint32_t nHeader = u32(14);
    const auto w = static_cast<int32_t>(u32(18));
    const auto h = static_cast<int32_t>(u32(22));
    const uint32_t nBpp = u16(28);
    const uint32_t nCompression = u32(30);
    // These limits come before the arithmetic: they keep the row size within an int and make
    // negating the height possible.
    if (nHeader < 40 || w <= 0 || w > 16384 || h == 0 || h < -16384 || h > 16384) return nullptr;
    if (nCompression != BI_RGB || (nBpp != 8 && nBpp != 24 && nBpp != 32)) return nullptr;
    const int nHeight = h < 0 ? -h : h;
    const size_t nStride = static_cast<size_t>(((w * static_cast<int>(nBpp) + 31) / 32) * 4);
    // The offset is checked first so that the subtraction cannot wrap below zero; comparing what
    // is left then proves that every row is present.
    if (nOffset > data.size() || data.size() - nOffset < nStride * static_cast<size_t>(nHeight)) return nullptr;
    // Sized for every value of a byte, so a pixel index beyond the file's colours reads a zero
    // entry and stays in the table.
    uint32_t palette[256] = {};
    if (nBpp == 8) {
        uint32_t nColors = u32(46);
        // A count of 0 stands for the full 256 colours of an 8-bit image.
        if (nColors == 0 || nColors > 256) nColors = 256;
        const size_t nPal = 14 + static_cast<size_t>(nHeader);
        // The palette must end before the pixels start; as nOffset lies within the data, this also
        // bounds the palette reads.
        if (nPal + nColors * 4 > nOffset) return nullptr;
        // Entries are stored blue, green, red and a fourth byte. Read as a little-endian number
        // they already have the pixel's layout, and the fourth byte gives way to opaque alpha.
        for (uint32_t i = 0; i < nColors; ++i) palette[i] = 0xFF000000u | (u32(nPal + i * 4) & 0xFFFFFF);
    }
    HBITMAP hbm = NewBitmap(w, nHeight, 32, true);
    if (!hbm) return nullptr;
    PixelView dst = ViewOf(hbm);
    for (int y = 0; y < nHeight; ++y) {
        // A positive height means that the bottom row is stored first: of 10 rows, y = 0 reads
        // file row 9.
        const uint8_t* row = data.data() + nOffset + nStride * static_cast<size_t>(h < 0 ? y : nHeight - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            if (nBpp == 8) {
                v = palette[row[x]];
            } else if (nBpp == 24) {
                v = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
            } else {
                // Copied as it is, so the alpha is the file's own, unlike the opaque pixels of the
                // other two depths.
                std::memcpy(&v, row + x * 4, 4);
            }
            dst.Set(x, y, v);
        }
    }
    return hbm;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* p = new HBRUSH__();
    p->color = color & 0xFFFFFF;
    Track(p);
    return p;
}

HGDIOBJ GetStockObject(int i) { return StockBrush(i); }

// Gives a number, not an object: BrushColor takes the one off again. It is not in the object
// table, so SelectObject answers null for it and DeleteObject FALSE.
HBRUSH GetSysColorBrush(int nIndex) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(nIndex + 1)); }

DWORD GetSysColor(int nIndex)
{
    switch (nIndex) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNFACE:
        return RGB(236, 233, 216);
    default:
        return RGB(192, 192, 192);
    }
}

HGDIOBJ SelectObject(HDC hDC, HGDIOBJ h)
{
    HDC hdc = AsDc(hDC);
    if (!hdc) return nullptr;
    if (HBITMAP hbm = AsBitmap(h)) {
        // Only a memory context draws into a bitmap; a window context is tied to its surface.
        if (hdc->dcKind != DcKind::Memory) return nullptr;
        HBITMAP hOld = hdc->hBitmap;
        // The count moves from the old bitmap to the new one, which is what allows the old one to
        // be deleted afterwards.
        if (hOld) --hOld->nSelected;
        hdc->hBitmap = hbm;
        ++hbm->nSelected;
        return hOld;
    }
    if (HBRUSH hbr = AsBrushObject(h)) {
        HBRUSH hOld = hdc->hBrush;
        hdc->hBrush = hbr;
        // A first selection answers the white stock brush, so the caller has a real object to
        // select back.
        return hOld ? static_cast<HGDIOBJ>(hOld) : GetStockObject(WHITE_BRUSH);
    }
    // Fonts and other objects belong to other parts of the layer: selecting them changes nothing here.
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ ho)
{
    if (HBITMAP hbm = AsBitmap(ho)) {
        // A context still points at the bitmap. Select another into it, or delete the context,
        // before trying again.
        if (hbm->nSelected > 0) return FALSE;
        Untrack(hbm);
        delete hbm;
        return TRUE;
    }
    if (HBRUSH hbr = AsBrushObject(ho)) {
        // Stock brushes are static storage shared by all callers: deleting one reports success and
        // does nothing.
        if (hbr->bStock) return TRUE;
        Untrack(hbr);
        delete hbr;
        return TRUE;
    }
    return FALSE;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    HDC hdc = AsDc(hDC);
    COLORREF color;
    if (!hdc || !lprc || !BrushColor(hbr, &color)) return 0;
    Target t;
    if (!TargetOf(hdc, &t, false)) return 0;
    FillView(t, *lprc, ColorToPixel(color));
    // FillView shifted and cut its own copy, so the same steps are repeated here to record only
    // what was painted.
    RECT rc = *lprc;
    OffsetRect(&rc, t.ptOrigin.x, t.ptOrigin.y);
    if (IntersectRect(&rc, &rc, &t.rcClip)) MarkDirty(hdc, rc);
    return 1;
}

// Scales by picking one source pixel for each destination pixel, with no blending. Destination
// pixels whose source falls outside the source clip keep their old value.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    HDC pDst = AsDc(hdcDest);
    if (!pDst || wDest <= 0 || hDest <= 0) return FALSE;
    Target dst;
    if (!TargetOf(pDst, &dst, false)) return FALSE;
    // These two need no source, so hdcSrc may be null.
    if (rop == BLACKNESS || rop == WHITENESS) {
        FillView(dst, RECT{xDest, yDest, xDest + wDest, yDest + hDest}, rop == BLACKNESS ? 0xFF000000u : 0xFFFFFFFFu);
    } else {
        if (rop != SRCCOPY) return FALSE;
        HDC pSrc = AsDc(hdcSrc);
        if (!pSrc || wSrc <= 0 || hSrc <= 0) return FALSE;
        Target src;
        if (!TargetOf(pSrc, &src, true)) return FALSE;
        RECT rcDst{xDest + dst.ptOrigin.x, yDest + dst.ptOrigin.y, xDest + dst.ptOrigin.x + wDest,
                   yDest + dst.ptOrigin.y + hDest};
        RECT rcDo;
        // Being fully clipped away is a success with nothing to draw.
        if (!IntersectRect(&rcDo, &rcDst, &dst.rcClip)) return TRUE;
        const bool b1to1 = wDest == wSrc && hDest == hSrc;
        const bool bFast = b1to1 && dst.view.nBpp == 32 && src.view.nBpp == 32;
        for (int y = rcDo.top; y < rcDo.bottom; ++y) {
            // Measured from the unclipped top, so clipping does not shift the picture. Stretching
            // 2 rows to 4 reads rows 0, 0, 1, 1. The product is made in 64 bits so that large
            // sizes do not overflow.
            const int sy = ySrc + src.ptOrigin.y +
                           static_cast<int>(static_cast<int64_t>(y - rcDst.top) * hSrc / hDest);
            const bool bRowIn = sy >= src.rcClip.top && sy < src.rcClip.bottom;
            if (bFast && bRowIn) {
                // Straight rows: copy the part that lies inside the source.
                int x0 = rcDo.left;
                int x1 = rcDo.right;
                // Turns a destination column into its source column. With the destination starting
                // at 100 and the source at 20 it is -80, so a source clip of 0..50 limits the copy
                // to columns 80..130.
                const int dx = xSrc + src.ptOrigin.x - rcDst.left;
                x0 = std::max(x0, src.rcClip.left - dx);
                x1 = std::min(x1, src.rcClip.right - dx);
                if (x1 > x0) std::memcpy(dst.view.At(x0, y), src.view.At(x0 + dx, sy), static_cast<size_t>(x1 - x0) * 4);
                continue;
            }
            if (!bRowIn) continue;
            for (int x = rcDo.left; x < rcDo.right; ++x) {
                const int sx = xSrc + src.ptOrigin.x +
                               static_cast<int>(static_cast<int64_t>(x - rcDst.left) * wSrc / wDest);
                if (sx < src.rcClip.left || sx >= src.rcClip.right) continue;
                dst.view.Set(x, y, src.view.Get(sx, sy));
            }
        }
    }
    // The whole clipped destination is marked, including pixels skipped for want of a source.
    RECT rc{xDest + dst.ptOrigin.x, yDest + dst.ptOrigin.y, xDest + dst.ptOrigin.x + wDest,
            yDest + dst.ptOrigin.y + hDest};
    if (IntersectRect(&rc, &rc, &dst.rcClip)) MarkDirty(pDst, rc);
    return TRUE;
}

// Equal sizes on both sides make StretchBlt copy whole row pieces when both ends have 32 bits.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

COLORREF GetPixel(HDC hDC, int x, int y)
{
    HDC hdc = AsDc(hDC);
    Target t;
    // The failure value cannot be mistaken for a colour, since PixelToColor leaves the top byte 0.
    if (!hdc || !TargetOf(hdc, &t, true)) return 0xFFFFFFFF;
    POINT pt{x + t.ptOrigin.x, y + t.ptOrigin.y};
    if (!PtInRect(&t.rcClip, pt)) return 0xFFFFFFFF;
    return PixelToColor(t.view.Get(pt.x, pt.y));
}

COLORREF SetPixel(HDC hDC, int x, int y, COLORREF color)
{
    HDC hdc = AsDc(hDC);
    Target t;
    if (!hdc || !TargetOf(hdc, &t, false)) return 0xFFFFFFFF;
    POINT pt{x + t.ptOrigin.x, y + t.ptOrigin.y};
    if (!PtInRect(&t.rcClip, pt)) return 0xFFFFFFFF;
    t.view.Set(pt.x, pt.y, ColorToPixel(color));
    MarkDirty(hdc, RECT{pt.x, pt.y, pt.x + 1, pt.y + 1});
    // The top byte is dropped, as ColorToPixel ignores it too, which keeps the answer distinct
    // from the failure value.
    return color & 0xFFFFFF;
}

int SetBkMode(HDC hDC, int mode)
{
    HDC hdc = AsDc(hDC);
    if (!hdc) return 0;
    // The swap leaves the former mode in the parameter, which becomes the answer; the colour and
    // graphics mode setters below work the same way.
    std::swap(hdc->nBkMode, mode);
    return mode;
}

COLORREF SetBkColor(HDC hDC, COLORREF color)
{
    HDC hdc = AsDc(hDC);
    if (!hdc) return 0xFFFFFFFF;
    std::swap(hdc->bkColor, color);
    return color;
}

COLORREF SetTextColor(HDC hDC, COLORREF color)
{
    HDC hdc = AsDc(hDC);
    if (!hdc) return 0xFFFFFFFF;
    std::swap(hdc->textColor, color);
    return color;
}

int SetGraphicsMode(HDC hDC, int iMode)
{
    HDC hdc = AsDc(hDC);
    if (!hdc) return 0;
    // Stores any mode as given, without checking it; 0 is the answer for a handle that is not a
    // live context.
    std::swap(hdc->nGraphicsMode, iMode);
    return iMode;
}
