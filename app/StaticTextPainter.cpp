/*
 * Paints a static control's text through an off-screen 32-bit bitmap: the control's background is
 * copied in, the text renderer writes onto the pixels, and the result is copied back. One renderer
 * serves every painting thread, so its creation, use and release all happen under one mutex.
 * Installing hooks the paint function into the window layer; releasing unhooks it before the
 * renderer goes.
 */
#include "app/StaticTextPainter.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "engine/text/TextRenderer.h"
#include "platform/mfc/MfcStatic.h"
#include "platform/window/Gdi.h"
#include "platform/window/Window.h"

namespace {

constexpr int TEXT_SIZE = 12; // 9 pt

std::mutex& PainterMutex()
{
    // Allocated and never deleted, so it outlives static destruction and a thread still painting
    // at exit finds it whole.
    static std::mutex* p = new std::mutex;
    return *p;
}

// Made at the first paint, let go when the painter is; guarded by the painter's mutex.
std::unique_ptr<TextRenderer>& RendererSlot()
{
    static auto* p = new std::unique_ptr<TextRenderer>;
    return *p;
}

// The caller must hold the painter's mutex, since the first call fills the slot.
TextRenderer& Renderer()
{
    std::unique_ptr<TextRenderer>& slot = RendererSlot();
    if (!slot) {
        slot = std::make_unique<TextRenderer>();
        slot->Init();
    }
    return *slot;
}

// Estimates the width from the bytes: a byte above 128 with another after it is one 12-pixel
// character, anything else takes 6. Two letters and one double-byte character give 6 + 6 + 12 =
// 24. A lone high byte at the end counts as single, so the scan can't step over the NUL.
int TextWidth(const char* text)
{
    int width = 0;
    for (const char* p = text; *p;) {
        const bool bDouble = static_cast<unsigned char>(*p) > 128 && p[1] != '\0';
        width += bDouble ? TEXT_SIZE : TEXT_SIZE / 2;
        p += bDouble ? 2 : 1;
    }
    return width;
}

void PaintStaticText(HWND /*hWnd*/, HDC hdc, const RECT& rcClient, const char* pszText, DWORD dwStyle,
                     COLORREF textColor, bool /*bTransparent*/)
{
    const int w = rcClient.right - rcClient.left;
    const int h = rcClient.bottom - rcClient.top;
    if (w <= 0 || h <= 0 || !pszText || !*pszText) return;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = w;
    // A negative height makes the rows run top down, so pBits points at the top row.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hDib = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (!hDib || !pBits) {
        if (hDib) DeleteObject(hDib);
        return;
    }
    HDC hMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hMem, hDib);
    // What lies below the text stays: the control's background first.
    BitBlt(hMem, 0, 0, w, h, hdc, rcClient.left, rcClient.top, SRCCOPY);
    {
        std::lock_guard<std::mutex> lock(PainterMutex());
        TextRenderer& renderer = Renderer();
        renderer.Lock();
        TextStyle style;
        renderer.GetStyle(&style);
        std::strcpy(style.face, "宋体");
        style.size = TEXT_SIZE;
        style.advance = TEXT_SIZE;
        style.weight = 400;
        style.color = textColor;
        style.alpha = 255;
        style.wrap = 1;
        renderer.SetStyle(&style);
        const int width = TextWidth(pszText);
        int x = 0;
        // For a width of 24 in a control of 100, centred text starts at 38 and right-aligned text
        // at 76. Text too wide starts at 0, which keeps its beginning in view.
        if (dwStyle & SS_CENTER) x = width < w ? (w - width) / 2 : 0;
        if (dwStyle & SS_RIGHT) x = width < w ? w - width : 0;
        const int y = h > TEXT_SIZE ? (h - TEXT_SIZE) / 2 : 0;
        renderer.DrawText(static_cast<uint32_t*>(pBits), w, h, x, y, pszText, 0);
        renderer.Unlock();
    }
    BitBlt(hdc, rcClient.left, rcClient.top, w, h, hMem, 0, 0, SRCCOPY);
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
    DeleteObject(hDib);
}

} // namespace

void InstallStaticTextPainter() { platform::SetStaticTextPainter(PaintStaticText); }

void ReleaseStaticTextPainter()
{
    // Unhooked first, because a paint coming after the reset would make a new renderer.
    platform::SetStaticTextPainter(nullptr);
    std::lock_guard<std::mutex> lock(PainterMutex());
    if (RendererSlot()) RendererSlot()->Release();
    RendererSlot().reset();
}
