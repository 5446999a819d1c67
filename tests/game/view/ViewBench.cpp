/*
 * Reads surfaces pixel by pixel for tests: a screen goes out as a PNG, and a canvas is copied row
 * by row so that a later pass can bound what changed.
 */
#include "tests/game/view/ViewBench.h"

#include <cairo.h>

#include <algorithm>

#include "engine/paint/CCanvasObject.h"

namespace viewbench {

bool SavePng(const GdiSurface& screen, const std::string& path)
{
    const int w = screen.GetWidth(), h = screen.GetHeight();
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    uint8_t* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    // The stride is in bytes and may exceed 4 * w, so the row offset is added before the cast.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] = screen.GetPixel(x, y);
    // Cairo must be told of pixels written past its drawing calls before it reads them.
    cairo_surface_mark_dirty(png);
    const bool ok = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    return ok;
}

std::vector<COLORREF> CanvasPixels(CCanvasObject* pCanvas)
{
    std::vector<COLORREF> pixels;
    for (int y = 0; y < pCanvas->GetSurfaceHeight(); ++y)
        for (int x = 0; x < pCanvas->GetSurfaceWidth(); ++x) pixels.push_back(pCanvas->GetPixel(x, y));
    return pixels;
}

RECT ChangedBox(CCanvasObject* pCanvas, const std::vector<COLORREF>& before,
                const std::function<bool(int x, int y)>& counted)
{
    const int w = pCanvas->GetSurfaceWidth(), h = pCanvas->GetSurfaceHeight();
    // Starts inside out so the first counted pixel sets all four sides: (5,7) alone gives {5, 7,
    // 6, 8}, right and bottom exclusive.
    RECT box{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Matches the order of CanvasPixels only while the canvas keeps its width; pixels past
            // the snapshot's end are skipped.
            const size_t i = static_cast<size_t>(y) * w + x;
            if (i >= before.size() || pCanvas->GetPixel(x, y) == before[i] || (counted && !counted(x, y))) continue;
            box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                   std::max<LONG>(box.bottom, y + 1)};
        }
    return box;
}

} // namespace viewbench
